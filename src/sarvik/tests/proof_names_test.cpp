// The term encoding's names: the built-in ones in drawing order, and the
// cached per-sort and per-function names drawn on first use.
#include <gtest/gtest.h>

#include <string>

#include "sarvik/proofs/proof_names.h"

namespace proof_names_test {

using sarvik::ProofNames;
using sarvik::SymbolGen;

TEST(ProofNames, BuiltinNamesAreDrawnInOrderAndUnNumbered) {
  SymbolGen gen;
  const ProofNames names = ProofNames::builtin_names(gen);
  const auto builtin = names.builtin();
  const char* expected[] = {"@ProofList", "@Ast",     "@Proof",  "@Fiat",       "@Rule",
                            "@Merge",     "@Trans",   "@Sym",    "@Congr",      "@single_parent",
                            "@uf_function_index",     "@PCons",  "@PNil",       "@parent",
                            "@rebuilding", "@rebuilding_cleanup", "@delete_subsume_ruleset"};
  ASSERT_EQ(builtin.size(), std::size(expected));
  for (std::size_t i = 0; i < builtin.size(); ++i) EXPECT_EQ(builtin[i], expected[i]) << i;
  EXPECT_TRUE(names.uf_names.empty());
  EXPECT_TRUE(names.sort_to_ast_constructor.empty());
}

TEST(ProofNames, CachedNamesTakeTheirHintOnceAndStayTheSame) {
  using Accessor = const std::string& (ProofNames::*)(SymbolGen&, const std::string&);
  struct Case {
    Accessor accessor;
    const char* key;
    const char* name;
  };
  const Case cases[] = {
      {&ProofNames::uf_name, "Math", "@UF_Math"},
      {&ProofNames::uf_function_name, "Math", "@UF_Mathf"},
      {&ProofNames::uf_proof_name, "Math", "@MathUFProof"},
      {&ProofNames::proof_func_name, "Math", "@MathProof"},
      {&ProofNames::view_name, "f", "@fView"},
      {&ProofNames::view_proof_name, "f", "@fViewProof"},
      {&ProofNames::to_delete_name, "f", "@to_delete_f"},
      {&ProofNames::to_subsume_name, "f", "@to_subsume_f"},
  };
  SymbolGen gen;
  ProofNames names = ProofNames::builtin_names(gen);
  for (const Case& c : cases) {
    EXPECT_EQ((names.*c.accessor)(gen, c.key), c.name);
    // Asked again, the cache answers without drawing.
    EXPECT_EQ((names.*c.accessor)(gen, c.key), c.name);
  }
  // The hint "UF_" + "Math" was drawn once: the next draw is numbered.
  EXPECT_EQ(gen.fresh("UF_Math"), "@UF_Math1");
  // A second key of the same kind draws its own name.
  EXPECT_EQ(names.view_name(gen, "g"), "@gView");
  EXPECT_EQ(names.view_names.size(), 2u);
  EXPECT_EQ(names.view_names.begin()->first, "f");
}

}  // namespace proof_names_test
