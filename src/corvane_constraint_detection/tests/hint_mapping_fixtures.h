// A small compiled problem for the tests of the hint mapping, and builders
// of the detected terms that the mapping receives.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "corvane_constraint_detection/vocabulary/detected_hints.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_zelqa_compiler/tests/problem_test_util.h"
#include "zelqa/instance.h"

namespace corvane::detection::hint_fixtures {

using namespace compiler::problem_testing;

// Binary x of shape [3] (ids 0 to 2), binary y (id 3), continuous w of
// shape [2, 2] (ids 4 to 7) with w[1, 1] fixed at 0.5, binary z of shape
// [2, 3] (ids 8 to 13, z[a, b] at 8 + 3a + b), the scalar
// placeholder k = 2, the named expression n = x[0] * y and
// - "f": for i in range(3), x[i] + y <= 1 (constraint ids 0 to 2 once
//   compiled: names take ids in byte order),
// - "m": for i in range(3), w[0, 0] <= 5 * x[i] (ids 3 to 5),
// - "s": x[0] + x[1] + x[2] == 1 (id 6),
// - "t": for (i, c) in [(0, "a"), (2, "b")], x[i] <= 1 (ids 7 and 8, the
//   members named by both components).
struct CompiledProblem {
  ModelBuilder m;
  compiler::CompilerPtr compiler;

  static LExpr pairs() { return u_list({u_tuple({u_int(0), u_str("a")}), u_tuple({u_int(2), u_str("b")})}); }

  CompiledProblem() {
    m.variable("x", {u_int(3)}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
    m.variable("y", {}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
    m.variable("w", {u_int(2), u_int(2)});
    m.variable("z", {u_int(2), u_int(3)}, u_float(0), u_float(1), model::DecisionVarKind::Binary);
    m.scalar("k", ScalarKind::Integer);
    model::Problem& p = m.problem;
    add(p, single(p, "s",
                  u_eq(u_add(u_add(u_at("x", {u_int(0)}), u_at("x", {u_int(1)})), u_at("x", {u_int(2)})), u_int(1))));
    add(p, family(p, "f", u_range(u_int(3)), u_lam(u_le(u_add(u_at("x", {u_v()}), u_var("y")), u_int(1)))));
    add(p, family(p, "m", u_range(u_int(3)),
                  u_lam(u_le(u_at("w", {u_int(0), u_int(0)}),
                             u_arith(BinaryNumericOp::Mul, u_int(5), u_at("x", {u_v()}))))));
    declare_named(p, "n", u_arith(BinaryNumericOp::Mul, u_at("x", {u_int(0)}), u_var("y")), false);
    add(p, family(p, "t", pairs(), u_pair_lam(u_le(u_at("x", {u_bvar(0, 0)}), u_int(1)))));
    compiler::FixedVariables fixed;
    fixed.insert_or_assign(Symbol::intern("w"), fixed_at({{{ki(1), ki(1)}, 0.5}}));
    compiler = built(m, std::move(DataBuilder().add("k", I(2))), std::move(fixed));
    ok_of(eval_problem(*compiler, ast::Located<model::Problem>(p), false, std::nullopt, compiler::no_hint_detector()));
  }
};

// Detected terms.
inline HintExpr h_expr(const LExpr& e) {
  return sarvik_ast::expression_to_cvexpr<sarvik_ast::AnalysisUniverse>(
      e.inner, sarvik_ast::ConversionEnv::default_env(), nullptr);
}
inline HintExpr h_int(std::int64_t v) { return h_expr(u_int(v)); }
// A bound variable of a detected family; it converts back to the free
// variable i_0_0.
inline HintExpr h_bound(const char* name) {
  return HintExpr::make(sarvik_ast::expr::Var{sarvik_ast::Variable{Symbol::intern(name), 0, {}}});
}
inline HintCondition h_in(HintExpr element, HintExpr set) {
  return HintCondition{
      sarvik_ast::cond::BelongTo<sarvik_ast::AnalysisUniverse>{std::move(element), std::move(set), {}}};
}
inline HintCondition h_such_that(HintExpr condition) {
  return HintCondition{sarvik_ast::cond::SuchThat<sarvik_ast::AnalysisUniverse>{std::move(condition)}};
}
// i in range(n).
inline std::vector<HintCondition> h_over_range(const char* name, std::int64_t n) {
  return {h_in(h_bound(name), h_expr(u_range(u_int(n))))};
}

inline Variables v_var(const char* name, std::vector<HintExpr> subs = {}) {
  return Variables::var(Symbol::intern(name), std::move(subs));
}
inline Variables v_or(Variables a, Variables b) { return Variables::union_of(std::move(a), std::move(b)); }

inline ConstraintSource single_source(const char* name) { return ConstraintSource{name, {domain::Single{}}}; }
inline ConstraintSource family_source(const char* name, std::int64_t n, const char* index) {
  return ConstraintSource{name, {domain::Family{h_expr(u_range(u_int(n))), h_bound(index)}}};
}
// A family over the fixture's pairs, binding (a, b).
inline ConstraintSource pair_family_source(const char* name) {
  const LExpr domain(ast::Expr::make(ast::node::ToSet{CompiledProblem::pairs(), ast::LaTeXMetadata()}));
  return ConstraintSource{
      name,
      {domain::Family{h_expr(domain), HintExpr::make(sarvik_ast::expr::Tuple<sarvik_ast::AnalysisUniverse>{
                                          {h_bound("a"), h_bound("b")}})}}};
}
inline ConstraintSource instantiated_source(const char* name, std::vector<HintExpr> subscripts) {
  return ConstraintSource{name, {domain::Instantiated{std::move(subscripts)}}};
}

inline ConstraintInstances c_at(const char* name, std::vector<HintExpr> subscripts) {
  return ConstraintInstances::instance(ConstraintInstance{name, std::move(subscripts)});
}

inline ConstraintHint one_hot(ConstraintSource source, Variables vars) {
  return ConstraintHint{hint::OneHot{ConstraintSources{std::move(source)}, std::move(vars)}};
}
inline ConstraintHint sos1(ConstraintSource source, ConstraintInstances big_m, Variables vars) {
  return ConstraintHint{hint::Sos1{ConstraintSources{std::move(source)}, std::move(big_m), std::move(vars)}};
}

template <class Ids>
std::string id_list(const Ids& ids) {
  std::string out = "{";
  for (const auto& id : ids) out += (out.size() > 1 ? "," : "") + std::to_string(id.value);
  return out + "}";
}

// "one-hot c{id} {vars}" and "sos1 c{id} {big-M} {vars}", one-hot first.
inline std::vector<std::string> records(const zelqa::ConstraintHints& hints) {
  std::vector<std::string> out;
  for (const zelqa::OneHot& h : hints.one_hot_constraints) {
    out.push_back("one-hot c" + std::to_string(h.constraint_id.value) + " " + id_list(h.decision_variables));
  }
  for (const zelqa::Sos1& h : hints.sos1_constraints) {
    out.push_back("sos1 c" + std::to_string(h.binary_constraint_id.value) + " " + id_list(h.big_m_constraint_ids) +
                  " " + id_list(h.decision_variables));
  }
  return out;
}

// x[i] for a family's bound i, and the sum over range(3) of x[j].
inline Variables x_at(const char* index) { return v_var("x", {h_bound(index)}); }
inline Variables x_all() { return Variables::family(h_over_range("j", 3), x_at("j")); }

}  // namespace corvane::detection::hint_fixtures
