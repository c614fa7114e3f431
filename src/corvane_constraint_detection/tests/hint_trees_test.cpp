// The compiler-side trees of detected hints on their own: conversion from
// the detected terms, typing, evaluation into decision-variable ids, the
// resolution of constraint instances, and trees as long as a Python loop
// makes them.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "corvane_constraint_detection/mapping/constraint_instance_resolution.h"
#include "corvane_constraint_detection/mapping/constraint_instance_set.h"
#include "corvane_constraint_detection/mapping/family_domains.h"
#include "corvane_constraint_detection/mapping/variables_expr.h"
#include "corvane_constraint_detection/tests/hint_mapping_fixtures.h"
#include "corvane_model/namespace.h"
#include "corvane_sarvik/sarvik_conversion_error.h"

namespace corvane::detection {
namespace hint_trees_test {

using namespace hint_fixtures;

// The message of the first failure of the steps, or the ids collected.
std::string collected(const compiler::Compiler& c, const Variables& term, FamilyDomains* domains = nullptr) {
  // Conversion, typing and evaluation run in that order, each on the result of the step before.
  // The first failure returns with its stage as a prefix, so an expected text fixes both the
  // message and the stage that refused the term. A null `domains` converts the term with no
  // FamilyDomains to share.
  auto tree = VariablesExpr::from_term(term, domains);
  if (!tree.ok()) return "conversion: " + tree.error().message();
  typing::TypingContext cx = model::typing_context_from_namespace(c.ns);
  auto typed = tree.value().infer_types(cx);
  if (!typed.ok()) return "typing: " + typed.error().error.message();
  // A std::set sorts the ids and drops repeats, so the expected texts are in ascending order
  // whatever order the tree is walked in.
  std::set<compiler::DecisionVarId> ids;
  auto r = std::move(typed).value().to_compiler_phase().collect_decision_vars(c, ids);
  if (!r.ok()) return "evaluation: " + r.error().error.message();
  std::string out = "{";
  // The separator depends on whether anything follows the opening brace: ids 1 and 3 go from "{"
  // to "{1" to "{1,3", and an empty set stays "{}".
  for (compiler::DecisionVarId id : ids) out += (out.size() > 1 ? "," : "") + std::to_string(id.value);
  return out + "}";
}

TEST(HintVariableSets, ConvertTypeAndEvaluate) {
  struct Row {
    const char* what;
    Variables term;
    std::string expected;
  };
  const HintExpr bound_i = h_bound("i");
  // The failing rows stop at different stages. `nowhere` has no type and fails in typing, while
  // `k` passes typing and fails only when evaluated to a decision variable. Likewise a family over
  // range(0) is valid and collects "{}", but a family with no conditions at all is refused in
  // conversion.
  const Row rows[] = {
      {"a scalar variable", v_var("y"), "{3}"},
      {"an element", v_var("x", {h_int(2)}), "{2}"},
      {"every element of a 2 by 3 array", Variables::set(Symbol::intern("w")), "{4,5,6,7}"},
      {"overlapping unions give each id once", v_or(v_or(v_var("x", {h_int(1)}), v_var("y")), v_var("x", {h_int(1)})),
       "{1,3}"},
      {"a family over its domain", Variables::family(h_over_range("i", 3), v_var("x", {bound_i})), "{0,1,2}"},
      {"a family over an empty domain adds nothing", Variables::family(h_over_range("i", 0), v_var("x", {bound_i})),
       "{}"},
      {"a family over two memberships binds both",
       Variables::family({h_in(bound_i, h_expr(u_range(u_int(2)))), h_in(h_bound("j"), h_expr(u_range(u_int(1))))},
                         v_var("w", {bound_i, h_bound("j")})),
       "{4,6}"},
      {"nested families, the inner body naming the outer variable",
       Variables::family(h_over_range("i", 2),
                         Variables::family(h_over_range("j", 1), v_var("w", {bound_i, h_bound("j")}))),
       "{4,6}"},
      {"a number is not a decision variable", v_var("k"),
       "evaluation: Internal error: Expected compiler to evaluate k to a decision variable."},
      {"nor is a set term over a placeholder", Variables::set(Symbol::intern("k")),
       "evaluation: Unknown decision variable name `k`.\n\nNo decision variable with this name is registered in the "
       "compiler."},
      {"a variable without a type", v_var("nowhere"),
       "typing: Unbound variable `nowhere`.\n\nPossible fix: define it in the problem before using it."},
      {"a family without conditions", Variables::family({}, v_var("y")),
       "conversion: Internal error: unexpected term in the e-graph engine: expected at least one condition, got "
       "`empty conditions`."},
      {"a family whose first condition is no membership",
       Variables::family({h_such_that(h_int(1)), h_in(bound_i, h_expr(u_range(u_int(3))))}, v_var("y")),
       "conversion: Internal error: unexpected term in the e-graph engine: expected first condition to be "
       "BelongTo, got `SuchThat(Scalar(1.0))`."},
  };
  // One compiled problem serves all the rows, because `collected` takes the compiler by const
  // reference and builds its own typing context on each call.
  CompiledProblem problem;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(collected(*problem.compiler, row.term), row.expected);
  }
}

// Families converted with one FamilyDomains share the domain of an equal
// membership set, whatever names they bind, and nothing else: a tree given
// another family's domain would name other variables. Rows of one group
// share one domain node; rows of different groups share none.
TEST(HintVariableSets, FamiliesOverEqualSetsShareTheirDomain) {
  // `group` is only a label: two rows with the same number must end up with the same domain node,
  // and two rows with different numbers must not.
  struct Row {
    const char* what;
    Variables term;
    std::string expected;
    int group;
  };
  // The name is used both in the membership and in the subscript, so over("i", 3) and over("j", 3)
  // differ in nothing but the name they bind.
  const auto over = [](const char* name, std::int64_t n) {
    return Variables::family(h_over_range(name, n), v_var("x", {h_bound(name)}));
  };
  const Row rows[] = {
      {"a family over range(3)", over("i", 3), "{0,1,2}", 0},
      {"another name over an equal set", over("j", 3), "{0,1,2}", 0},
      {"a smaller set", over("i", 2), "{0,1}", 1},
      {"two memberships, the first over range(2), fold the second in",
       Variables::family({h_in(h_bound("i"), h_expr(u_range(u_int(2)))), h_in(h_bound("j"), h_expr(u_range(u_int(1))))},
                         v_var("w", {h_bound("i"), h_bound("j")})),
       "{4,6}", 2},
      {"range(2) again, after the fold", over("k", 2), "{0,1}", 1},
  };
  CompiledProblem problem;
  // This has to outlive the loop, since sharing is checked between trees converted in different
  // passes.
  FamilyDomains domains;
  std::vector<ast::Expr> seen;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(collected(*problem.compiler, row.term, &domains), row.expected);
    // `collected` returns only text, so the term is converted a second time to get a tree to look
    // into. The ids were checked on a tree built with the same `domains`.
    auto tree = VariablesExpr::from_term(row.term, &domains);
    ASSERT_TRUE(tree.ok());
    // std::get throws if the tree is not a Family, so a row added here must have a family at its
    // root.
    const ast::Expr& domain = std::get<VariablesExpr::Family>(tree.value().variant()).head->domain.inner;
    // `seen[k]` belongs to `rows[k]` because a pass appends exactly one domain, and the ASSERT
    // above ends the test rather than skip a row. The comparison works in both directions: the
    // last row, in group 1, must share the node of row 2 and must not share those of rows 0, 1 and
    // 3.
    for (std::size_t k = 0; k < seen.size(); ++k) {
      EXPECT_EQ(domain.same_node(seen[k]), rows[k].group == row.group) << "against row " << k;
    }
    seen.push_back(domain);
  }
}

TEST(HintVariableSets, FamilyTypingRestoresTheContext) {
  CompiledProblem problem;
  typing::TypingContext cx = model::typing_context_from_namespace(problem.compiler->ns);
  // The family binds i_0_0, which the context already names: typing
  // shadows it and puts it back.
  const Symbol i = Symbol::intern("i_0_0");
  cx.set_fvar_type(i, ast::make_string());
  // Taken after the string type is set, so the expected names include i_0_0.
  const std::vector<Symbol> before = cx.fvar_names();
  auto tree = VariablesExpr::from_term(Variables::family(h_over_range("i", 3), v_var("x", {h_bound("i")})));
  ASSERT_TRUE(tree.ok());
  ASSERT_TRUE(tree.value().infer_types(cx).ok());
  EXPECT_EQ(cx.fvar_names(), before);
  // Comparing names is not enough: i_0_0 would still be listed if typing had left the family's own
  // type on it. Only the string type shows that the old entry came back.
  EXPECT_EQ(cx.fvar_type(i), std::optional<ast::Type>(ast::make_string()));
}

// A family over set(n) binds a variable below n; below 2 that is a
// binary scalar, which an item checked as a binary variable accepts.
TEST(HintVariableSets, FamilyOverSetOfTwoBindsABinary) {
  CompiledProblem problem;
  auto family_over = [](std::int64_t n) {
    // The head is built directly instead of through from_term, which lets the domain be set(n) and
    // the item be the bound variable itself. With no subscript around it, the item's type comes
    // from the domain alone.
    FamilyHead head;
    head.bound_vars = {Symbol::intern("i")};
    head.pattern = ast::LPattern(ast::Pattern::bvar(0));
    head.domain = ast::LExpr(ast::Expr::make(ast::node::ToSet{u_int(n), ast::LaTeXMetadata()}));
    return VariablesExpr::family(std::move(head), VariablesExpr(VariablesExpr::ExprItem{u_bvar(0, 0)}));
  };
  typing::TypingContext cx = model::typing_context_from_namespace(problem.compiler->ns);
  EXPECT_TRUE(family_over(2).infer_types(cx).ok());
  // set(3) also holds 2, so its variable has type `3`, which the check for a binary variable
  // refuses.
  auto three = family_over(3).infer_types(cx);
  ASSERT_FALSE(three.ok());
  EXPECT_EQ(three.error().error.message(), "Could not match actual type `3` with expected `binary!`");
}

// Each item of the sequence: an id, or "error: " and its message.
std::vector<std::string> resolved(const compiler::Compiler& c, const ConstraintInstances& term) {
  // Returns the failure of an early step as a one-element list with the stage as prefix. Otherwise
  // the ids stay in the order the sequence yields them, unsorted and with any repeats, unlike in
  // `collected`.
  auto set = ConstraintInstanceSet::from_term(term);
  if (!set.ok()) return {"conversion: " + set.error().message()};
  typing::TypingContext cx = model::typing_context_from_namespace(c.ns);
  auto typed = set.value().infer(cx);
  if (!typed.ok()) return {"typing: " + typed.error().error.message()};
  // A failure here comes before there is any sequence to read, hence "at once". Failures of single
  // members arrive later, as items.
  auto ids = resolve_constraint_instances(c, std::move(typed).value().to_compiler_phase());
  if (!ids.ok()) return {"at once: " + ids.error().error.message()};
  std::vector<std::string> out;
  // The loop condition tests only whether there is an item. An item holding an error is recorded
  // and reading goes on; an empty optional ends it.
  while (std::optional<ConstraintIdItem> item = ids.value()->next()) {
    out.push_back(item->ok() ? std::to_string(item->value().value) : "error: " + item->error().error.message());
  }
  return out;
}

TEST(ConstraintInstanceResolution, IdsAndWhereFailuresAreReported) {
  struct Row {
    const char* what;
    ConstraintInstances term;
    std::vector<std::string> expected;
  };
  // (j * 2) % 5 for the family's j: 0, 2, 4, 1 over range(4); the
  // bound variable j converts back to the free variable j_0_0.
  const LExpr twice_mod_5 =
      u_arith(BinaryNumericOp::Rem, u_arith(BinaryNumericOp::Mul, u_var("j_0_0"), u_int(2)), u_int(5));
  // The message names the constraint but not the subscript, so m[9] on its own and m[4] inside the
  // family expect the same text.
  const std::string unknown_m = "Unknown constraint name `m`: no matching constraint was found in the compiled model";
  // In the family row the subscripts 0, 2, 4, 1 give id 3, id 5, a failure and id 4. The ids out
  // of ascending order show that domain order is kept, and the 4 at the end shows that the failed
  // third member does not stop the fourth. An unregistered instance outside a family is instead
  // reported at once.
  const Row rows[] = {
      {"an instance", c_at("m", {h_int(1)}), {"4"}},
      {"a float subscript names the integer member", c_at("m", {h_expr(u_float(2.0))}), {"5"}},
      {"a single constraint has the empty subscript", c_at("s", {}), {"6"}},
      {"an unregistered subscript names the constraint", c_at("m", {h_int(9)}), {"at once: " + unknown_m}},
      {"a union gives left, then right",
       ConstraintInstances::union_of(c_at("s", {}), c_at("m", {h_int(0)})),
       {"6", "3"}},
      {"of two unregistered parts only the left one is reported",
       ConstraintInstances::union_of(c_at("zz", {}), c_at("m", {h_int(9)})),
       {"at once: Unknown constraint name `zz`: no matching constraint was found in the compiled model"}},
      {"a family goes on after a member that fails",
       ConstraintInstances::family(h_over_range("j", 4), c_at("m", {h_expr(twice_mod_5)})),
       {"3", "5", "error: " + unknown_m, "4"}},
      {"a family over an empty domain",
       ConstraintInstances::family(h_over_range("j", 0), c_at("m", {h_bound("j")})),
       {}},
      {"empty", ConstraintInstances::empty(), {}},
  };
  CompiledProblem problem;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(resolved(*problem.compiler, row.term), row.expected);
  }
}

}  // namespace hint_trees_test
}  // namespace corvane::detection
