// Type inference of queries and actions on the shared host: which
// constraints come first decides which value a mismatch names as expected,
// the choice between a function and primitives of one name, arity counts,
// the range, and the type errors a failed solve becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/front_end/flatten_query.h"
#include "sarvik/front_end/inference_constraints.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/tests/front_end_test_host.h"

namespace inference_constraints_test {

using sarvik::PlainAtomTerm;
using sarvik::PlainCoreAction;
using sarvik::PlainQueryAtom;
using sarvik::Span;

class Inference : public ::testing::Test {
 protected:
  Inference() {
    auto& funcs = host_.type_info().func_types();
    funcs.emplace("f", sarvik::FuncType{"f", sarvik::DeclSubtype::Custom, {sort("f64")}, sort("i64")});
    funcs.emplace("g", sarvik::FuncType{"g", sarvik::DeclSubtype::Custom, {sort("i64"), sort("i64")}, sort("i64")});
    funcs.emplace("C", sarvik::FuncType{"C", sarvik::DeclSubtype::Constructor, {sort("i64")}, sort("i64")});
    host_.type_info().global_sorts().emplace("$s", sort("String"));
  }

  sarvik::SortPtr sort(const char* name) const { return host_.sort(name); }

  // The atoms of one expression, or of both sides of a top-level (= a b).
  std::vector<PlainQueryAtom> query(std::string_view text) {
    sarvik::Parser parser;
    sarvik::Expr expr = parser.parse_expr_from_text(std::nullopt, text).value();
    std::vector<PlainQueryAtom> out;
    auto add = [&](const sarvik::Expr& e) {
      auto [atoms, annotated] = sarvik::flatten_query_expr(e, host_.type_info(), host_.symbol_gen());
      for (auto& atom : atoms) out.push_back({atom.span, atom.head, std::move(atom.args)});
      return sarvik::plain_term_for(annotated, host_.type_info());
    };
    if (expr.kind() == sarvik::Expr::Kind::Call && expr.as_call().head == "=") {
      PlainAtomTerm left = add(expr.as_call().args[0]);
      PlainAtomTerm right = add(expr.as_call().args[1]);
      out.push_back({expr.span(), sarvik::EqHead{}, {left, right}});
    } else {
      add(expr);
    }
    return out;
  }

  // The sorts of the named variables, or the first type error.
  std::string solve(sarvik::TypeProblem problem, std::vector<const char*> asked) {
    auto solved = std::move(problem).solve(sarvik::sort_key);
    if (!solved.ok()) return sarvik::to_type_error(solved.error()).to_string();
    std::string out;
    for (const char* name : asked) {
      const sarvik::SortPtr* s = solved.value().get(PlainAtomTerm::var(Span(), name));
      out += std::string(name) + ":" + (s ? (*s)->name() : "-") + " ";
    }
    return out;
  }

  std::string infer(std::string_view text, std::vector<const char*> asked = {}) {
    sarvik::TypeProblem problem;
    auto added = sarvik::add_query(problem, query(text), host_.type_info());
    if (!added.ok()) return added.error().to_string();
    return solve(std::move(problem), asked);
  }

  front_end_test_host::TestHost host_;
};

TEST_F(Inference, Queries) {
  struct Row {
    const char* text;
    std::vector<const char*> asked;
    const char* want;
  };
  const Row rows[] = {
      {"(= x 3)", {"x"}, "x:i64 "},
      {"(= x $s)", {"x"}, "x:String "},
      {"(g (g x 1) y)", {"x", "y", "@g"}, "x:i64 y:i64 @g:i64 "},
      // The literal's own sort comes before the one the call demands.
      {"(f 3)", {}, "In 1:4-4: 3\n Expect expression 3 to have type f64, but get type i64"},
      // A single primitive's failure is reported as it is.
      {"(< 1 \"a\")", {}, "In 1:6-8: \"a\"\n Expect expression \"a\" to have type i64, but get type String"},
      // Two primitives of one name, both failing, in registration order.
      {"(+ 1 \"a\")", {},
       "All alternative definitions considered failed\n"
       "  In 1:6-8: \"a\"\n Expect expression \"a\" to have type i64, but get type String\n"
       "  In 1:4-4: 1\n Expect expression 1 to have type f64, but get type i64\n"},
      {"(+ 1.5 x)", {"x"}, "x:f64 "},
      {"(foo 1)", {}, "In 1:1-7: (foo 1)\nUnbound function foo"},
      // The count excludes the result term.
      {"(g 1)", {}, "In 1:1-5: (g 1)\nArity mismatch, expected 2 args: (g 1)"},
      {"(g 1 2 3)", {}, "In 1:1-9: (g 1 2 3)\nArity mismatch, expected 2 args: (g 1 2 3)"},
      {"(= x y)", {}, "In 1:4-4: x\nFailed to infer a type for: x"},
  };
  for (const Row& row : rows) EXPECT_EQ(infer(row.text, row.asked), row.want) << row.text;
}

TEST_F(Inference, AFunctionAndPrimitivesOfOneNameCompete) {
  host_.type_info().func_types().emplace(
      "+", sarvik::FuncType{"+", sarvik::DeclSubtype::Custom, {sort("i64"), sort("i64")}, sort("i64")});
  auto constraints = sarvik::query_constraints(query("(+ 1 2)"), host_.type_info());
  ASSERT_TRUE(constraints.ok());
  // The literals' sorts, then one choice of three conjunctions, the
  // function's first.
  ASSERT_EQ(constraints.value().size(), 3u);
  std::string choice = constraints.value()[2]->pretty();
  EXPECT_EQ(choice.substr(0, 2), "((");
  std::size_t alternatives = 1;
  for (std::size_t at = 0; (at = choice.find(" \\/ ", at)) != std::string::npos; ++at) ++alternatives;
  EXPECT_EQ(alternatives, 3u);
  // Both i64 readings fit, so the result stays open.
  EXPECT_EQ(infer("(+ 1 2)"), "In 1:1-7: (+ 1 2)\nFailed to infer a type for: @+1");
}

TEST_F(Inference, Actions) {
  auto x = [](const char* name) { return PlainAtomTerm::var(Span(), name); };
  auto one = PlainAtomTerm::literal(Span(), sarvik::Literal::integer(1));
  auto run = [&](std::vector<PlainCoreAction> actions, std::vector<const char*> asked) {
    sarvik::TypeProblem problem;
    sarvik::assign_local_var_type(problem, "x", Span(), sort("i64"));
    auto added = sarvik::add_actions(problem, actions, host_.type_info(), host_.symbol_gen());
    if (!added.ok()) return added.error().to_string();
    return solve(std::move(problem), asked);
  };
  using A = PlainCoreAction;
  const Span at = Span::code_at("rule", 1, 1);
  EXPECT_EQ(run({A::Let{Span(), "v", "g", {x("x"), one}}, A::LetTerm{Span(), "w", x("v")}}, {"v", "w"}),
            "v:i64 w:i64 ");
  EXPECT_EQ(run({A::Set{at, "C", {x("x")}, one}}, {}),
            "At 1:1 of rule\nCannot set constructor C. Use `union` instead or declare C as a function.");
  EXPECT_EQ(run({A::Set{at, "nothing", {x("x")}, one}}, {}), "At 1:1 of rule\nUnbound function nothing");
  EXPECT_EQ(run({A::Union{Span(), x("x"), PlainAtomTerm::literal(Span(), sarvik::Literal::string("s"))}}, {}),
            "In <no location>: \n Expect expression x to have type i64, but get type String");
  // A bound name whose value nothing sorts.
  EXPECT_EQ(run({A::LetTerm{at, "z", x("free")}}, {}), "At 1:1 of rule\nFailed to infer a type for: z");

  // A change draws its result name, which stays out of the range.
  sarvik::TypeProblem problem;
  ASSERT_TRUE(sarvik::add_actions(problem, {A::Change{Span(), sarvik::Change::Delete, "g", {x("x"), x("y")}}},
                                  host_.type_info(), host_.symbol_gen())
                  .ok());
  EXPECT_TRUE(problem.range.empty());
  EXPECT_EQ(host_.symbol_gen().fresh("g"), "@g1");
}

}  // namespace inference_constraints_test
