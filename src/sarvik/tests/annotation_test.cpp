// Call resolution and annotation: a call resolves to the one function or
// primitive that fits its inferred sorts, variables take their sorts (a
// global its registered one), and the checks that need sorts are made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/front_end/annotation.h"
#include "sarvik/front_end/call_resolution.h"
#include "sarvik/front_end/inference_constraints.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/tests/front_end_test_host.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace annotation_test {

using sarvik::PlainAnnotatedAction;
using sarvik::PlainAnnotatedExpr;
using sarvik::PlainAtomTerm;
using sarvik::PlainCallAnnotation;
using sarvik::Span;

// The tests enter the process at different points: Expressions starts from text and goes through
// flattening, solving and annotation, while the deep chain and the actions supply a finished
// assignment by hand and test annotation alone.
class Annotation : public ::testing::Test {
 protected:
  Annotation() {
    auto& funcs = host_.type_info().func_types();
    // The input sort differs from the output sort, so a variable under f must get f64 from the
    // signature and cannot merely copy the sort of the call.
    funcs.emplace("f", sarvik::FuncType{"f", sarvik::DeclSubtype::Custom, {sort("f64")}, sort("i64")});
    funcs.emplace("g", sarvik::FuncType{"g", sarvik::DeclSubtype::Custom, {sort("i64"), sort("i64")}, sort("i64")});
    host_.type_info().global_sorts().emplace("$s", sort("String"));
    EXPECT_TRUE(host_.add_arcsort(std::make_shared<sarvik::EqSort>("Math"), Span()).ok());
    // This is an EqSort just like Math, so a union over it can only be refused because of the mark
    // set below, not because of its kind.
    EXPECT_TRUE(host_.add_arcsort(std::make_shared<sarvik::EqSort>("@RSort"), Span()).ok());
    host_.type_info().non_unionable_sorts().insert("@RSort");
  }

  sarvik::SortPtr sort(const char* name) const { return host_.sort(name); }

  // Every node of a resolved expression with its sort, in pre-order.
  static std::string sorts_of(const sarvik::ResolvedExpr& e, const sarvik::TypeInfo& info) {
    // Gives the node's text and sort, then each argument in brackets: for (+ x 1) over i64 that is
    // "(+ x 1):i64 [x:i64] [1:i64]".
    std::string out = e.to_string() + ":" + sarvik::output_sort(info, e)->name();
    if (e.is_var() && e.as_var().var.is_global_ref) out += " global";
    if (e.is_call()) {
      for (const auto& arg : e.as_call().args) out += " [" + sorts_of(arg, info) + "]";
    }
    return out;
  }

  // Flattens, solves and annotates one query expression.
  std::string annotate(std::string_view text) {
    sarvik::Parser parser;
    sarvik::Expr expr = parser.parse_expr_from_text(std::nullopt, text).value();
    // Flattening returns two things that belong together: the atoms, from which the constraints
    // are made, and an annotated tree, which is turned into the resolved expression once the sorts
    // are known.
    auto [atoms, annotated] = sarvik::flatten_query_expr(expr, host_.type_info(), host_.symbol_gen());
    std::vector<sarvik::PlainQueryAtom> query;
    for (auto& atom : atoms) query.push_back({atom.span, atom.head, std::move(atom.args)});
    sarvik::TypeProblem problem;
    EXPECT_TRUE(sarvik::add_query(problem, query, host_.type_info()).ok());
    // Solving consumes the problem, hence the move; all constraints must have been added by now.
    auto solved = std::move(problem).solve(sarvik::sort_key);
    // A failed solve is returned as its message, so a row could expect an error in place of sorts.
    if (!solved.ok()) return sarvik::to_type_error(solved.error()).to_string();
    return sorts_of(sarvik::annotate_expr(solved.value(), annotated, host_.type_info()), host_.type_info());
  }

  front_end_test_host::TestHost host_;
};

TEST_F(Annotation, CallResolution) {
  const auto& info = host_.type_info();
  auto i64 = sort("i64");
  auto f64 = sort("f64");
  auto unit = sort("Unit");
  EXPECT_TRUE(sarvik::resolve_call("g", {i64, i64, i64}, info).is_func());
  // The last sort in a list is the output, so the first list has too few sorts for g and the
  // second has the right count but the wrong output.
  for (const auto& sorts : {std::vector{i64, i64}, std::vector{i64, i64, f64}}) {
    // Caught by hand because the message is checked as well as the type. It speaks of ambiguity
    // even when nothing fits.
    try {
      (void)sarvik::resolve_call("g", sorts, info);
      ADD_FAILURE() << "g does not fit " << sorts.size() << " sorts";
    } catch (const corvane::InternalError& e) {
      EXPECT_STREQ(e.what(), "Ambiguous resolution for \"g\"");
    }
  }
  // The second "+" is the f64 one, specialised to the sorts given.
  auto plus = sarvik::resolve_call("+", {f64, f64, f64}, info);
  // The checks below read the call as a primitive, so the test must stop here if it is not one.
  ASSERT_TRUE(plus.is_primitive());
  EXPECT_EQ(plus.as_primitive().prim_with_id.id, (*info.get_prims("+"))[1].id);
  // Of the three sorts given, the first two become the inputs and the last one the output.
  EXPECT_EQ(plus.as_primitive().input.size(), 2u);
  EXPECT_EQ(plus.as_primitive().output->name(), "f64");

  EXPECT_TRUE(sarvik::primitive_accepts((*info.get_prims("<"))[0], {i64, i64, unit}, info));
  // These two fail for different reasons: here the output sort is wrong, and in the next line a
  // sort is missing.
  EXPECT_FALSE(sarvik::primitive_accepts((*info.get_prims("<"))[0], {i64, i64, i64}, info));
  EXPECT_FALSE(sarvik::primitive_accepts((*info.get_prims("<"))[0], {i64, unit}, info));

  // A function and a primitive that both fit.
  host_.type_info().func_types().emplace("<", sarvik::FuncType{"<", sarvik::DeclSubtype::Custom, {i64, i64}, unit});
  // Two candidates that both fit are an error; neither the function nor the primitive takes
  // precedence. The function is added only now, so the checks above saw "<" as a primitive alone.
  EXPECT_THROW((void)sarvik::resolve_call("<", {i64, i64, unit}, info), corvane::InternalError);
}

TEST_F(Annotation, Expressions) {
  struct Row {
    const char* text;
    const char* want;
  };
  // Each row infers a sort from a different source: the literal 1.5 or 1 decides which "+" applies
  // and so the sort of x, the signature of f gives y its f64, and the registered sort of the
  // global $s passes to z.
  const Row rows[] = {
      {"(+ x 1.5)", "(+ x 1.5):f64 [x:f64] [1.5:f64]"},
      {"(+ x 1)", "(+ x 1):i64 [x:i64] [1:i64]"},
      {"(g (g x 1) (f y))", "(g (g x 1) (f y)):i64 [(g x 1):i64 [x:i64] [1:i64]] [(f y):i64 [y:f64]]"},
      {"(value-eq $s z)", "(value-eq $s z):Unit [$s:String global] [z:String]"},
  };
  for (const Row& row : rows) EXPECT_EQ(annotate(row.text), row.want) << row.text;
}

// Builds the annotated tree and its assignment directly, so the depth tests annotation without
// flattening or solving.
TEST_F(Annotation, ADeepCallChain) {
  const int depth = corvane::testing::deep_test_depth();
  PlainAnnotatedExpr e = PlainAnnotatedExpr::var(Span(), "x");
  sarvik::TypeAssignment assignment;
  assignment.insert(PlainAtomTerm::var(Span(), "x"), sort("i64"));
  for (int i = 0; i < depth; ++i) {
    std::string result = "@r" + std::to_string(i);
    // Every call names a result variable of its own, and each of them is given a sort, as solving
    // would have done.
    assignment.insert(PlainAtomTerm::var(Span(), result), sort("i64"));
    std::vector<PlainAnnotatedExpr> args;
    args.push_back(std::move(e));
    // Literals get no entry in the assignment. This one fills the second parameter of g, while the
    // chain grows through the first.
    args.push_back(PlainAnnotatedExpr::lit(Span(), sarvik::Literal::integer(i)));
    e = PlainAnnotatedExpr::call(Span(), PlainCallAnnotation{"g", result}, std::move(args));
  }
  sarvik::ResolvedExpr resolved = sarvik::annotate_expr(assignment, e, host_.type_info());
  // The variable is the innermost level, so three calls would give depth 4.
  EXPECT_EQ(resolved.depth(), static_cast<std::size_t>(depth) + 1);
}

TEST_F(Annotation, Actions) {
  using A = PlainAnnotatedAction;
  sarvik::TypeAssignment assignment;
  for (const auto& [name, sort_name] : std::vector<std::pair<const char*, const char*>>{
           {"i", "i64"}, {"r", "f64"}, {"m", "Math"}, {"n", "Math"}, {"q", "@RSort"}, {"@+", "i64"}}) {
    // There are no entries for @f and @g, so the rows that delete through f and set through g show
    // that neither action needs the sort of a result variable. $s is absent too and is found as a
    // global.
    assignment.insert(PlainAtomTerm::var(Span(), name), sort(sort_name));
  }
  auto var = [](const char* name) { return PlainAnnotatedExpr::var(Span(), name); };
  auto lit = [](int v) { return PlainAnnotatedExpr::lit(Span(), sarvik::Literal::integer(v)); };
  // Rows that expect an error use this position and see it as "At 1:1 of rule"; the rows that
  // succeed use an empty span.
  const Span at = Span::code_at("rule", 1, 1);
  // Returns either the error text or all annotated actions, each followed by a space, which is why
  // the expected texts end in one.
  auto run = [&](std::vector<A> actions) {
    auto annotated = sarvik::annotate_actions(assignment, actions, host_.type_info());
    if (!annotated.ok()) return annotated.error().to_string();
    std::string out;
    for (const auto& action : annotated.value()) out += action.to_string() + " ";
    return out;
  };
  struct Row {
    std::string got;
    const char* want;
  };
  // The row with two bad actions expects only the message for the union, so the first failing
  // action decides the error.
  const Row rows[] = {
      {run({A::LetNode{Span(), "i", lit(1)}, A::UnionNode{Span(), var("m"), var("n")}}), "(let i 1) (union m n) "},
      // The output sort of a deletion's function is not compared.
      {run({A::ChangeNode{Span(), sarvik::Change::Delete, {"f", "@f"}, {var("r")}}}), "(delete (f r)) "},
      {run({A::ChangeNode{at, sarvik::Change::Delete, {"f", "@f"}, {var("i")}}}),
       "At 1:1 of rule\nUnbound function f"},
      {run({A::ChangeNode{at, sarvik::Change::Subsume, {"+", "@+"}, {var("i"), var("i")}}}),
       "At 1:1 of rule\nUnbound function +"},
      {run({A::SetNode{at, {"+", "@+"}, {var("i"), lit(2)}, lit(3)}}), "At 1:1 of rule\nUnbound function +"},
      {run({A::SetNode{Span(), {"g", "@g"}, {var("i"), lit(2)}, lit(3)}}), "(set (g i 2) 3) "},
      {run({A::UnionNode{at, lit(1), lit(2)}, A::SetNode{at, {"+", "@+"}, {var("i"), lit(2)}, lit(3)}}),
       "At 1:1 of rule\nCannot union values of sort i64"},
      {run({A::UnionNode{at, var("q"), var("q")}}),
       "At 1:1 of rule\nCannot union values of sort @RSort because it is marked as non-unionable (e.g. from a "
       "relation)"},
      {run({A::PanicNode{Span(), "stop"}, A::ExprNode{Span(), var("$s")}}), "(panic \"stop\") $s "},
  };
  // The actions were already annotated while the table was being built; the loop only compares
  // texts.
  for (const Row& row : rows) EXPECT_EQ(row.got, row.want);
}

}  // namespace annotation_test
