// The order names are listed in: lower case first, then the text itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corvane_ast/name_order.h"

namespace corvane::ast {
namespace name_order_test {

std::vector<std::string> sorted_names(std::vector<std::string> names) {
  std::vector<Symbol> symbols;
  for (const auto& n : names) symbols.push_back(Symbol::intern(n));
  std::stable_sort(symbols.begin(), symbols.end(), name_less);
  std::vector<std::string> out;
  for (Symbol s : symbols) out.push_back(s.to_string());
  return out;
}

TEST(NameOrder, LowerCaseFirstThenTheTextItself) {
  EXPECT_EQ(sorted_names({"b", "A", "a"}), (std::vector<std::string>{"A", "a", "b"}));
  EXPECT_EQ(sorted_names({"Z", "a"}), (std::vector<std::string>{"a", "Z"}));
  EXPECT_EQ(sorted_names({"x2", "x10"}), (std::vector<std::string>{"x10", "x2"}));
  EXPECT_EQ(sorted_names({"ab", "a", "AB"}), (std::vector<std::string>{"a", "AB", "ab"}));
  // Bytes compare unsigned: a non-ASCII name comes after every ASCII one.
  EXPECT_EQ(sorted_names({"\xC3\xA9", "z"}), (std::vector<std::string>{"z", "\xC3\xA9"}));
}

TEST(NameOrder, KeyIsTheFullLowerCaseMapping) {
  struct Case {
    const char* text;
    const char* lower;
  };
  const Case cases[] = {
      {"Flow", "flow"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                          // ÉTÉ -> été
      {"\xC4\xB0", "i\xCC\x87"},                                           // İ -> i + combining dot above
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ -> οδος (final sigma)
      {"\xCE\xA3", "\xCF\x83"},                                            // Σ alone -> σ
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                            // ΣΑ -> σα
      {"A\xFF", "a\xFF"},                                                  // a stray byte is kept
  };
  for (const Case& c : cases) {
    auto [lower, text] = name_sort_key(Symbol::intern(c.text));
    EXPECT_EQ(lower, c.lower) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace name_order_test
}  // namespace corvane::ast
