// The list-term encoding: exact texts of both forms, the element order,
// code spans, a million-element list built and dropped in loops, and the
// terms and patterns meeting in an e-graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_sarvik/list_terms.h"
#include "corvane_sarvik/rule_operations.h"
#include "sarvik/driver/prelude.h"
#include "sarvik/tests/program_text.h"

namespace corvane::sarvik_conversion {
namespace list_terms_test {

using sarvik::Expr;
using sarvik::Span;

// A variable whose span records a place in the code; the tests use it as a list element that
// prints as its bare name.
Expr var(const char* name) { return Expr::var(Span::code(), name); }

TEST(ListTerms, BothFormsGiveTheirExactTexts) {
  const std::vector<Expr> none;
  const std::vector<Expr> ab = {var("a"), var("b")};
  const std::vector<Expr> ts = {var("t1"), var("t2"), var("t3")};
  const VecRepr& exprs = exprs_list_sort().repr;
  EXPECT_EQ(vec_to_expr("Exprs", exprs, none).to_string(), "(NilExprs )");
  // The cons form nests to the right: the first element is in the outermost cell and the nil call
  // closes the list.
  EXPECT_EQ(vec_to_expr("Exprs", exprs, ab).to_string(), "(ConsExprs a (ConsExprs b (NilExprs )))");
  // An empty vector is written as vec-empty, not as vec-of without arguments, so the text differs
  // in its head from that of a filled one.
  EXPECT_EQ(vec_to_expr("ArrayDims", VecRepr::vec(), none).to_string(), "(MkArrayDims (vec-empty ))");
  EXPECT_EQ(vec_to_expr("Types", VecRepr::vec(), ts).to_string(), "(MkTypes (vec-of t1 t2 t3))");
  // The elements are left intact.
  EXPECT_EQ(ab[0].to_string(), "a");

  // Converted elements, owned terms and names agree with each other.
  const std::vector<std::string> names = {"x", "y"};
  // Three ways to the same two-element list: from names, from finished terms, and from names
  // through a converter. The converter gives its variables Span() while var uses Span::code(), so
  // the equalities below also rely on comparison passing over where a term was made.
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
  // Each sort becomes one line of text: its name, then its nil and cons constructors, or "vec" for
  // the vector form. The comparison fixes the order of list_sorts() too.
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
  // Argument 1 of a cons cell is the rest of the list, which for one element is the nil call.
  const Span::CodeRecord* nil = list.as_call().args[1].span().code_record();
  ASSERT_NE(cons, nullptr);
  ASSERT_NE(nil, nullptr);
  EXPECT_TRUE(std::string_view(cons->file).ends_with("list_terms.cpp")) << cons->file;
  // The cons and nil calls are made at different places of the encoder, and each span keeps its
  // own line.
  EXPECT_NE(cons->line, nil->line);
  Expr vec = vec_to_expr("Types", VecRepr::vec(), std::vector<Expr>{});
  ASSERT_NE(vec.span().code_record(), nullptr);
  ASSERT_NE(vec.as_call().args[0].span().code_record(), nullptr);
}

TEST(ListTerms, MillionElementListIsBuiltAndDroppedWithoutRecursion) {
  constexpr std::size_t kCount = 1'000'000;
  // Only the last name differs, so finding it in the last cell shows that the order was kept over
  // the whole length.
  std::vector<std::string> names(kCount, "v");
  names.back() = "last";
  Expr list = vec_to_pattern_of_names("Exprs", exprs_list_sort().repr, names);
  const Expr* node = &list;
  std::size_t cells = 0;
  // The walk follows the tails with a pointer and uses no recursion. It ends at the nil call,
  // whose head is not ConsExprs.
  while (node->as_call().head == "ConsExprs") {
    ++cells;
    if (cells == kCount) {
      EXPECT_EQ(node->as_call().args[0].to_string(), "last");
    }
    node = &node->as_call().args[1];
  }
  EXPECT_EQ(cells, kCount);
  // The copy and the comparison must cope with the full depth as well, and so must the destruction
  // of both lists at the end of the test.
  Expr copy = list;
  EXPECT_EQ(copy, list);
}

Expr leaf(std::int64_t n) { return sarvik::prelude::call("Leaf", {sarvik::prelude::int_lit(n)}); }

std::string run(sarvik::EGraph& egraph, const char* text) { return sarvik::program_text::run(egraph, text); }

TEST(ListTermsInTheEngine, APatternOfNamesMatchesTheInsertedList) {
  sarvik::EGraph egraph = sarvik::EGraph::make_default();
  // The constructor names in this program have to match those the encoder writes for the Exprs
  // sort, or the inserted term would not be known to the engine.
  ASSERT_EQ(run(egraph, "(datatype Expr (Leaf i64)) (datatype Exprs (NilExprs) (ConsExprs Expr Exprs))"
                        "(relation Seen (Expr Expr))"),
            "");
  const ListSort& exprs = exprs_list_sort();
  std::vector<sarvik::Action> insert;
  insert.push_back(sarvik::Action::ExprNode{Span::code(), vec_to_expr(exprs.name, exprs.repr, {leaf(1), leaf(2)})});
  ASSERT_TRUE(run_commands(egraph, std::move(insert)).ok());
  // The ruleset has to exist before the rule is added to it.
  ASSERT_TRUE(ensure_ruleset(egraph, "r").ok());
  std::vector<sarvik::Action> seen;
  // The action uses the variables a and b, which the list pattern in the rule's fact binds to the
  // two elements.
  seen.push_back(sarvik::Action::ExprNode{Span::code(), sarvik::prelude::call("Seen", {var("a"), var("b")})});
  auto added = add_named_rule(egraph, "pairs", "r",
                              {sarvik::Fact::fact(vec_to_pattern_of_names(exprs.name, exprs.repr, {"a", "b"}))},
                              std::move(seen));
  ASSERT_TRUE(added.ok()) << added.error().to_string();
  // Seen gets one row. The inserted list also holds its tail, a list with Leaf 2 alone, but the
  // pattern asks for two cells followed by nil and does not match that.
  EXPECT_EQ(run(egraph, "(run-schedule (run r)) (check (Seen (Leaf 1) (Leaf 2))) (print-size Seen)"), "1\n");
}

TEST(ListTermsInTheEngine, AnInsertedVectorFormTermChecksAsItself) {
  sarvik::EGraph egraph = sarvik::EGraph::make_default();
  ASSERT_EQ(run(egraph, "(datatype Type (T1) (T2) (T3)) (sort TypeVec (Vec Type)) (datatype Types (MkTypes TypeVec))"),
            "");
  const ListSort& types = types_list_sort();
  const std::vector<Expr> elements = {sarvik::prelude::call("T1", {}), sarvik::prelude::call("T2", {}),
                                      sarvik::prelude::call("T3", {})};
  std::vector<sarvik::Action> insert;
  insert.push_back(sarvik::Action::ExprNode{Span::code(), vec_to_expr(types.name, types.repr, elements)});
  ASSERT_TRUE(run_commands(egraph, std::move(insert)).ok());
  std::vector<sarvik::Command> check;
  // The term is encoded a second time from the same elements, so the check passes only if equal
  // input leads to the same term in the engine.
  check.push_back(sarvik::Command::Check{Span::code(), {sarvik::Fact::fact(vec_to_expr(types.name, types.repr, elements))}});
  auto checked = egraph.run_program(std::move(check));
  EXPECT_TRUE(checked.ok()) << checked.error().to_string();
  // Another order is another term.
  EXPECT_EQ(run(egraph, "(fail (check (MkTypes (vec-of (T2) (T1) (T3)))))"), "");
}

}  // namespace list_terms_test
}  // namespace corvane::sarvik_conversion
