// Tests of the preferred display names of pattern variable slots.
#include "corvane_ast/pattern_display_names.h"

#include <gtest/gtest.h>

namespace corvane::ast {
namespace pattern_display_names_test {

using Slot = std::optional<Located<IrrelevantName>>;

Slot named(std::string_view n) { return Located<IrrelevantName>(IrrelevantName{Symbol::intern(n)}); }

std::vector<std::string> texts(const std::vector<Symbol>& names) {
  std::vector<std::string> out;
  for (Symbol s : names) out.push_back(s.to_string());
  return out;
}

TEST(PatternVarDisplayNames, OnePerSlot) {
  struct Case {
    const char* what;
    std::vector<Slot> slots;
    std::vector<std::string> names;
  };
  // The result has one name per slot, in slot order, and names are not made unique: two slots
  // hinted i both give i, and several unnamed slots all give x.
  const std::vector<Case> cases = {
      {"no variables", {}, {}},
      {"all unnamed", {std::nullopt, std::nullopt, std::nullopt}, {"x", "x", "x"}},
      {"named and unnamed", {named("i"), std::nullopt, named("i")}, {"i", "x", "i"}},
      {"a variable named x keeps its name", {named("x"), named("j")}, {"x", "j"}},
  };
  // Comparing whole vectors also checks the length, so a dropped or extra name fails the row.
  for (const Case& c : cases) EXPECT_EQ(texts(pattern_var_display_names(c.slots)), c.names) << c.what;
}

}  // namespace pattern_display_names_test
}  // namespace corvane::ast
