// The detection predicates, in the order the engine receives them.
#include "corvane_constraint_detection/rules/detection_predicates.h"

#include <utility>
#include <vector>

#include "corvane_constraint_detection/patterns/variables_patterns.h"
#include "corvane_constraint_detection/rules/detection_rule_commands.h"
#include "corvane_constraint_detection/rules/detection_rule_sets.h"
#include "corvane_constraint_detection/rules/detection_table_terms.h"
#include "corvane_constraint_detection/rules/detection_terms.h"
#include "corvane_sarvik/node_patterns.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "sarvik/driver/prelude.h"

namespace corvane::detection {

namespace {

namespace st = sarvik_typing;
using sarvik_conversion::ACondition;
using sarvik_conversion::fold_pattern;
using sarvik_conversion::fvar_pattern;
using sarvik_conversion::ListArg;

// (Subscript (FVar v) subs (MkNoExt)): one element of a decision variable.
sarvik::Expr element_of_var(const char* v, const char* subs) {
  return sarvik_conversion::subscript_pattern(fvar_pattern(rule_symbol(v)), rule_symbol(subs));
}

// (ScalarTy kind (Dynamic)): a decision variable's type, of any kind.
sarvik::Expr any_dynamic_type() {
  return sarvik_conversion::scalar_ty_pattern(rule_symbol("kind"), ast::Stage::Dynamic);
}

// A collection type, its element type the variable `ty`: the head over
// its arguments, in field order.
DetectionRule set_like(const char* name, const char* head, std::vector<sarvik::Expr> fields) {
  return DetectionRule{name, {st::eq(rule_var("t"), term_call(head, std::move(fields)))},
                       {st::insert(set_like_of_row(rule_var("t"), rule_var("ty")))}};
}

// The facts that bind `bound` to `term` and ask that it have `type`.
std::vector<sarvik::Fact> typed_term(const char* bound, sarvik::Expr term, sarvik::Expr type) {
  std::vector<sarvik::Fact> facts;
  facts.push_back(st::eq(rule_var(bound), std::move(term)));
  facts.push_back(st::eq(type_of_term(rule_var(bound)), std::move(type)));
  return facts;
}

sarvik::Action sum_of(const char* e, sarvik::Expr vars) {
  return st::set("sum_of_vars", {rule_var(e)}, std::move(vars));
}

// The commands before the rewrite: known comparisons, collections and the
// all-binary facts of single variables and unions.
std::vector<DetectionRule> rules_before_rewrite() {
  auto v = rule_var;
  auto s = rule_symbol;
  std::vector<DetectionRule> rules;
  rules.push_back({"constraint_source_to_have",
                   {st::eq(v("sources"), constraint_sources_of(v("c")))},
                   {st::insert(have_term(v("c")))}});
  rules.push_back(set_like("set_like_of_set", "SetTy", {v("ty")}));
  rules.push_back(set_like("set_like_of_array_like", "ArrayLikeTy", {v("ty"), v("spec"), v("j")}));
  // A dictionary is a collection of its values, never of its keys.
  rules.push_back(set_like("set_like_of_total_dict", "TotalDictTy", {v("ty"), v("k")}));
  rules.push_back(set_like("set_like_of_partial_dict", "PartialDictTy", {v("ty"), v("k")}));
  rules.push_back({"all_binary_vars_single_var", typed_term("t", fvar_pattern(s("v")), binary_dynamic_type()),
                   {st::insert(all_binary_vars_row(vars_var_pattern(s("v"), {})))}});
  rules.push_back({"all_binary_vars_subscript_of_single_var",
                   typed_term("t", element_of_var("v", "subs"), binary_dynamic_type()),
                   {st::insert(all_binary_vars_row(vars_var_subs_pattern(s("v"), s("subs"))))}});
  rules.push_back({"all_binary_vars_union",
                   {st::eq(v("var"), vars_union_pattern(s("bs_l"), s("bs_r"))),
                    st::fact(all_binary_vars_row(v("bs_l"))), st::fact(all_binary_vars_row(v("bs_r")))},
                   {st::insert(all_binary_vars_row(v("var")))}});
  return rules;
}

// The commands after the rewrite: families and collections, then the sums.
std::vector<DetectionRule> rules_after_rewrite() {
  auto v = rule_var;
  auto s = rule_symbol;
  std::vector<DetectionRule> rules;
  rules.push_back({"all_binary_vars_family",
                   {st::eq(v("var"), vars_family_pattern(s("conds"), s("x"))), st::fact(all_binary_vars_row(v("x")))},
                   {st::insert(all_binary_vars_row(v("var")))}});
  rules.push_back({"all_binary_vars_set",
                   {st::eq(v("t"), fvar_pattern(s("v"))),
                    st::fact(set_like_of_row(type_of_term(v("t")), binary_dynamic_type()))},
                   {st::insert(all_binary_vars_row(vars_set_pattern(s("v"))))}});
  rules.push_back({"sum_of_vars_single_var", typed_term("var", fvar_pattern(s("v")), any_dynamic_type()),
                   {sum_of("var", vars_var_pattern(s("v"), {}))}});
  rules.push_back({"sum_of_vars_subscript_of_single_var",
                   typed_term("var", element_of_var("v", "subs"), any_dynamic_type()),
                   {sum_of("var", vars_var_subs_pattern(s("v"), s("subs")))}});
  rules.push_back({"sum_of_vars_sum",
                   {st::eq(v("e"), fold_pattern(ast::OverloadedFoldOp::Sum, s("conds"), s("x"))),
                    st::eq(v("bs"), sum_of_vars_of(v("x")))},
                   {sum_of("e", vars_family_pattern(s("conds"), s("bs")))}});
  // The whole-collection sum, x.sum() in a model: a fold of no conditions
  // over the variable itself.
  rules.push_back({"sum_of_vars_set_like",
                   {st::eq(v("x"), fvar_pattern(s("v"))),
                    st::eq(v("e"), fold_pattern(ast::OverloadedFoldOp::Sum, ListArg<ACondition>::elements({}), s("x"))),
                    st::fact(set_like_of_row(type_of_term(v("x")), dynamic_scalar_type_pattern()))},
                   {sum_of("e", vars_set_pattern(s("v")))}});
  rules.push_back({"sum_of_vars_add",
                   {st::eq(v("e"), sarvik_conversion::bin_pattern(sarvik_ast::MathBinOp::Add, s("l"), s("r"))),
                    st::eq(v("bs_l"), sum_of_vars_of(v("l"))), st::eq(v("bs_r"), sum_of_vars_of(v("r")))},
                   {sum_of("e", vars_union_pattern(s("bs_l"), s("bs_r")))}});
  return rules;
}

}  // namespace

sarvik::Expr dynamic_scalar_type_pattern() {
  return sarvik_conversion::scalar_ty_pattern(rule_symbol("?kind"), ast::Stage::Dynamic);
}

Result<Unit, ConstraintDetectionFailure> declare_detection_predicates(sarvik::EGraph& egraph) {
  CORVANE_TRY(ensure_detection_ruleset(egraph, "CONSTRAINT_PROPAGATION"));
  CORVANE_TRY(ensure_detection_ruleset(egraph, kDetectionPredicates));
  CORVANE_TRY(add_detection_rules(egraph, kDetectionPredicates, rules_before_rewrite()));
  // The sum of one unsubscripted variable over no conditions is the
  // variable's collection form: joined, a family over it meets the
  // collection rules.
  CORVANE_TRY(add_detection_rewrite(egraph, kDetectionPredicates,
                                    vars_family_conditions_pattern({}, vars_var_pattern(rule_symbol("x"), {})),
                                    vars_set_pattern(rule_symbol("x"))));
  return add_detection_rules(egraph, kDetectionPredicates, rules_after_rewrite());
}

}  // namespace corvane::detection
