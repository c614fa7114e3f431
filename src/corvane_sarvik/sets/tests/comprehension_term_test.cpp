// The comprehension record: its reflected declaration, its engine form and
// the decoder's errors, in both universes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_sarvik/node_decoding.h"
#include "corvane_sarvik/sets/comprehension_term.h"
#include "corvane_sarvik/sets/tests/comprehension_text.h"
#include "corvane_sarvik/tests/universe_fixtures.h"
#include "corvane_sarvik/vocabulary/declarations.h"
#include "sarvik/concurrency/worker_pool.h"

namespace corvane::sarvik_sets {
namespace comprehension_term_test {

using namespace testing;
using sarvik_ast::AnalysisUniverse;
using sarvik_ast::LaTeXUniverse;

// The declaration both universes read, item by item: one documentation
// line, test_eq with an empty bound list, a public generic record of the
// term and the ordered conditions, and no engine attributes.
TEST(ComprehensionTerm, DeclarationItems) {
  const vornith::TypeDefinition d = sarvik_vocabulary::comprehension_definition().type_definition();
  ASSERT_EQ(d.attributes.size(), 2u);
  EXPECT_EQ(d.attributes[0].path, "doc");
  EXPECT_EQ(d.attributes[0].string_value(), " New comprehension structure that works with MathAst");
  EXPECT_EQ(d.attributes[1].path, "test_eq");
  EXPECT_EQ(d.attributes[1].style, vornith::Attribute::Style::List);
  std::string tokens;
  for (const vornith::Token& t : d.attributes[1].tokens) tokens += t.text;
  EXPECT_EQ(tokens, "bound()");
  EXPECT_TRUE(d.is_pub);
  EXPECT_TRUE(d.is_struct());
  EXPECT_EQ(d.name, "Comprehension");
  ASSERT_EQ(d.generics.size(), 1u);
  EXPECT_EQ(d.generics[0].name, "X");
  ASSERT_EQ(d.generics[0].bounds.size(), 1u);
  EXPECT_EQ(d.generics[0].bounds[0].to_string(), "SarvikExtension");
  const std::vector<vornith::Field>& fields = std::get<vornith::Fields>(d.data).fields;
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_TRUE(fields[0].is_pub && fields[1].is_pub);
  EXPECT_EQ(fields[0].name, "term");
  EXPECT_EQ(fields[0].type.to_string(), "CVExpr<X>");
  EXPECT_EQ(fields[1].name, "conditions");
  EXPECT_EQ(fields[1].type.to_string(), "Vec<Condition<X>>");
  EXPECT_EQ(sarvik_vocabulary::comprehension_definition().params(), vornith::DeclarationParams{});
  EXPECT_EQ(sarvik_conversion::Term<sarvik_ast::Comprehension<AnalysisUniverse>>::sort_name(), "Comprehension");
}

template <class X>
sarvik::EGraph instance() {
  if constexpr (std::is_same_v<X, LaTeXUniverse>) return sarvik_conversion::testing::latex();
  else return sarvik_conversion::testing::analysis();
}

// Without conditions the list is (NilConditions); with them the first is
// outermost. Through an instance each comes back as it went in, and the two
// orders of one pair of conditions are two classes.
template <class X>
void expect_engine_form() {
  const sarvik_ast::Comprehension<X> bare = read<X>(comp(fv("x"), {}));
  EXPECT_EQ(write(bare), "(MkComprehension (FVar \"x\") (NilConditions ))");
  const std::string a = in(v("i", 0), fv("A"), "@G");
  const std::string b = such_that(geq(v("i", 0), one()));
  const sarvik_ast::Comprehension<X> forward = read<X>(comp(v("i", 0), {a, b}));
  const sarvik_ast::Comprehension<X> backward = read<X>(comp(v("i", 0), {b, a}));
  EXPECT_EQ(write(forward), engine_text(in_universe<X>(comp(v("i", 0), {a, b}))));
  for (std::size_t threads : {1u, 15u}) {
    sarvik::ScopedThreadCount count(threads);
    sarvik::EGraph egraph = instance<X>();
    std::vector<sarvik::Value> values;
    for (const auto* c : {&bare, &forward, &backward}) {
      using Codec = sarvik_conversion::Term<sarvik_ast::Comprehension<X>>;
      auto added = egraph.eval_expr(Codec::to_expr(*c));
      ASSERT_TRUE(added.ok()) << added.error().to_string();
      auto best = egraph.extract_cheapest_term(added.value().first, added.value().second);
      ASSERT_TRUE(best.ok());
      auto back = Codec::from_term(best.value().termdag, best.value().term);
      ASSERT_TRUE(back.ok()) << back.error().message();
      EXPECT_TRUE(back.value() == *c) << write(*c);
      values.push_back(added.value().second);
    }
    EXPECT_NE(values[1], values[2]);
  }
}

TEST(ComprehensionTerm, EngineFormAnalysis) { expect_engine_form<AnalysisUniverse>(); }
TEST(ComprehensionTerm, EngineFormLaTeX) { expect_engine_form<LaTeXUniverse>(); }

// Terms that are not comprehensions: the head, then the count, then the
// decoders of the parts, whose errors come back as they are.
template <class X>
void expect_decoder_errors() {
  using Codec = sarvik_conversion::Term<sarvik_ast::Comprehension<X>>;
  auto error_of = [](const std::string& text) {
    sarvik::TermDag dag;
    auto decoded = Codec::from_term(dag, sarvik_conversion::testing::parse_term(dag, in_universe<X>(text)));
    return decoded.ok() ? std::string("ok") : decoded.error().message();
  };
  EXPECT_EQ(error_of("(NilConditions)"),
            "Internal error: unexpected term in the e-graph engine: expected Comprehension, got "
            "`(NilConditions )`.");
  EXPECT_EQ(error_of("\"text\""),
            "Internal error: unexpected term in the e-graph engine: expected Comprehension, got `\"text\"`.");
  EXPECT_EQ(error_of("(MkComprehension (FVar \"x\"))"),
            "Internal error: arity mismatch in the e-graph engine: term `Comprehension` expects 2 arguments, "
            "got 1.");
  const std::string bad_condition = "(BelongTo (FVar \"i\") (FVar \"A\"))";
  sarvik::TermDag dag;
  auto alone =
      sarvik_conversion::condition_from_term<X>(dag, sarvik_conversion::testing::parse_term(dag, bad_condition));
  ASSERT_FALSE(alone.ok());
  EXPECT_EQ(error_of(comp(fv("x"), {such_that(fv("p")), bad_condition})), alone.error().message());
  auto bad_term = sarvik_conversion::cvexpr_from_term<X>(dag, sarvik_conversion::testing::parse_term(dag, "(Var 1)"));
  ASSERT_FALSE(bad_term.ok());
  // The term is read before the conditions.
  EXPECT_EQ(error_of(comp("(Var 1)", {bad_condition})), bad_term.error().message());
}

TEST(ComprehensionTerm, DecoderErrorsAnalysis) { expect_decoder_errors<AnalysisUniverse>(); }
TEST(ComprehensionTerm, DecoderErrorsLaTeX) { expect_decoder_errors<LaTeXUniverse>(); }

}  // namespace comprehension_term_test
}  // namespace corvane::sarvik_sets
