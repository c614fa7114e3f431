// The list-term encoding: exact texts of both forms, the element order,
// code spans, and a million-element list built and dropped in loops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_sarvik/list_terms.h"

namespace corvane::sarvik_conversion {
namespace list_terms_test {

using sarvik::Expr;
using sarvik::Span;

Expr var(const char* name) { return Expr::var(Span::code(), name); }

TEST(ListTerms, BothFormsGiveTheirExactTexts) {
  const std::vector<Expr> none;
  const std::vector<Expr> ab = {var("a"), var("b")};
  const std::vector<Expr> ts = {var("t1"), var("t2"), var("t3")};
  const VecRepr& exprs = exprs_list_sort().repr;
  EXPECT_EQ(vec_to_expr("Exprs", exprs, none).to_string(), "(NilExprs )");
  EXPECT_EQ(vec_to_expr("Exprs", exprs, ab).to_string(), "(ConsExprs a (ConsExprs b (NilExprs )))");
  EXPECT_EQ(vec_to_expr("ArrayDims", VecRepr::vec(), none).to_string(), "(MkArrayDims (vec-empty ))");
  EXPECT_EQ(vec_to_expr("Types", VecRepr::vec(), ts).to_string(), "(MkTypes (vec-of t1 t2 t3))");
  // The elements are left intact.
  EXPECT_EQ(ab[0].to_string(), "a");

  // Converted elements, owned terms and names agree with each other.
  const std::vector<std::string> names = {"x", "y"};
  Expr from_names = vec_to_pattern_of_names("Exprs", exprs, names);
  Expr from_terms = vec_to_pattern("Exprs", exprs, {var("x"), var("y")});
  Expr converted = vec_to_expr("Exprs", exprs, names, [](const std::string& n) { return Expr::var(Span(), n); });
  EXPECT_EQ(from_names, from_terms);
  EXPECT_EQ(converted, from_terms);
  std::vector<int> numbers = {1, 2};
  EXPECT_EQ(vec_to_pattern("Strs", strs_list_sort().repr, numbers,
                           [](int n) { return Expr::lit(Span(), sarvik::Literal::string(std::to_string(n))); })
                .to_string(),
            "(MkStrs (vec-of \"1\" \"2\"))");
}

TEST(ListTerms, TheSevenListSorts) {
  std::vector<std::string> got;
  for (const ListSort* sort : list_sorts()) {
    got.push_back(sort->name + (sort->repr.is_list() ? " " + sort->repr.constructors().nil + " " +
                                                           sort->repr.constructors().cons
                                                     : std::string(" vec")));
  }
  EXPECT_EQ(got, (std::vector<std::string>{"Exprs NilExprs ConsExprs", "Conditions NilConditions ConsConditions",
                                           "ArrayDims vec", "Types vec", "ExprPairs vec", "Strs vec",
                                           "SubscriptStyles vec"}));
}

TEST(ListTerms, CallsCarryCodeSpansOfTheEncoder) {
  Expr list = vec_to_expr("Exprs", exprs_list_sort().repr, std::vector<Expr>{var("a")});
  const Span::CodeRecord* cons = list.span().code_record();
  const Span::CodeRecord* nil = list.as_call().args[1].span().code_record();
  ASSERT_NE(cons, nullptr);
  ASSERT_NE(nil, nullptr);
  EXPECT_TRUE(std::string_view(cons->file).ends_with("list_terms.cpp")) << cons->file;
  EXPECT_NE(cons->line, nil->line);
  Expr vec = vec_to_expr("Types", VecRepr::vec(), std::vector<Expr>{});
  ASSERT_NE(vec.span().code_record(), nullptr);
  ASSERT_NE(vec.as_call().args[0].span().code_record(), nullptr);
}

TEST(ListTerms, MillionElementListIsBuiltAndDroppedWithoutRecursion) {
  constexpr std::size_t kCount = 1'000'000;
  std::vector<std::string> names(kCount, "v");
  names.back() = "last";
  Expr list = vec_to_pattern_of_names("Exprs", exprs_list_sort().repr, names);
  const Expr* node = &list;
  std::size_t cells = 0;
  while (node->as_call().head == "ConsExprs") {
    ++cells;
    if (cells == kCount) {
      EXPECT_EQ(node->as_call().args[0].to_string(), "last");
    }
    node = &node->as_call().args[1];
  }
  EXPECT_EQ(cells, kCount);
  Expr copy = list;
  EXPECT_EQ(copy, list);
}

}  // namespace list_terms_test
}  // namespace corvane::sarvik_conversion
