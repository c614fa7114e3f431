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
using sarvik_conversion::ListArg;




// (Subscript (FVar v) subs (MkNoExt)): one element of a decision variable.
sarvik::Expr element_of_var(const char* v, const char* subs) {
  return sarvik_conversion::subscript_pattern(sarvik_conversion::fvar_pattern(rule_symbol(v)), rule_symbol(subs));
}

// A collection type, its element type the variable `ty`: the head over
// its arguments, in field order.
DetectionRule set_like(const char* name, const char* head, std::vector<sarvik::Expr> fields) {
  return DetectionRule{name, {st::eq(rule_var("t"), term_call(head, std::move(fields)))},
                       {st::insert(set_like_of_row(rule_var("t"), rule_var("ty")))}};
}

// The commands before the rewrite: known comparisons, collections and the
// all-binary facts of single variables and unions.
std::vector<DetectionRule> rules_before_rewrite() {
  std::vector<DetectionRule> rules;
  rules.push_back({"constraint_source_to_have",
                   {st::eq(rule_var("sources"), constraint_sources_of(rule_var("c")))},
                   {st::insert(have_term(rule_var("c")))}});
  rules.push_back(set_like("set_like_of_set", "SetTy", {rule_var("ty")}));
  rules.push_back(set_like("set_like_of_array_like", "ArrayLikeTy", {rule_var("ty"), rule_var("spec"), rule_var("j")}));
  // A dictionary is a collection of its values, never of its keys.
  rules.push_back(set_like("set_like_of_total_dict", "TotalDictTy", {rule_var("ty"), rule_var("k")}));
  rules.push_back(set_like("set_like_of_partial_dict", "PartialDictTy", {rule_var("ty"), rule_var("k")}));
  rules.push_back({"all_binary_vars_single_var",
                   {st::eq(rule_var("t"), sarvik_conversion::fvar_pattern(rule_symbol("v"))),
                    st::eq(type_of_term(rule_var("t")), binary_dynamic_type())},
                   {st::insert(all_binary_vars_row(vars_var_pattern(rule_symbol("v"), {})))}});
  rules.push_back({"all_binary_vars_subscript_of_single_var",
                   {st::eq(rule_var("t"), element_of_var("v", "subs")), st::eq(type_of_term(rule_var("t")), binary_dynamic_type())},
                   {st::insert(all_binary_vars_row(vars_var_subs_pattern(rule_symbol("v"), rule_symbol("subs"))))}});
  rules.push_back({"all_binary_vars_union",
                   {st::eq(rule_var("var"), vars_union_pattern(rule_symbol("bs_l"), rule_symbol("bs_r"))),
                    st::fact(all_binary_vars_row(rule_var("bs_l"))), st::fact(all_binary_vars_row(rule_var("bs_r")))},
                   {st::insert(all_binary_vars_row(rule_var("var")))}});
  return rules;
}

// The commands after the rewrite: families and collections, then the sums.
std::vector<DetectionRule> rules_after_rewrite() {
  std::vector<DetectionRule> rules;
  rules.push_back({"all_binary_vars_family",
                   {st::eq(rule_var("var"), vars_family_pattern(rule_symbol("conds"), rule_symbol("x"))),
                    st::fact(all_binary_vars_row(rule_var("x")))},
                   {st::insert(all_binary_vars_row(rule_var("var")))}});
  rules.push_back({"all_binary_vars_set",
                   {st::eq(rule_var("t"), sarvik_conversion::fvar_pattern(rule_symbol("v"))),
                    st::fact(set_like_of_row(type_of_term(rule_var("t")), binary_dynamic_type()))},
                   {st::insert(all_binary_vars_row(vars_set_pattern(rule_symbol("v"))))}});
  rules.push_back({"sum_of_vars_single_var",
                   {st::eq(rule_var("var"), sarvik_conversion::fvar_pattern(rule_symbol("v"))),
                    st::eq(type_of_term(rule_var("var")), sarvik_conversion::scalar_ty_pattern(rule_symbol("kind"), ast::Stage::Dynamic))},
                   {st::set("sum_of_vars", {rule_var("var")}, vars_var_pattern(rule_symbol("v"), {}))}});
  rules.push_back({"sum_of_vars_subscript_of_single_var",
                   {st::eq(rule_var("var"), element_of_var("v", "subs")),
                    st::eq(type_of_term(rule_var("var")), sarvik_conversion::scalar_ty_pattern(rule_symbol("kind"), ast::Stage::Dynamic))},
                   {st::set("sum_of_vars", {rule_var("var")}, vars_var_subs_pattern(rule_symbol("v"), rule_symbol("subs")))}});
  rules.push_back({"sum_of_vars_sum",
                   {st::eq(rule_var("e"), sarvik_conversion::fold_pattern(ast::OverloadedFoldOp::Sum, rule_symbol("conds"), rule_symbol("x"))),
                    st::eq(rule_var("bs"), sum_of_vars_of(rule_var("x")))},
                   {st::set("sum_of_vars", {rule_var("e")}, vars_family_pattern(rule_symbol("conds"), rule_symbol("bs")))}});
  // The whole-collection sum, x.sum() in a model: a fold of no conditions
  // over the variable itself.
  rules.push_back({"sum_of_vars_set_like",
                   {st::eq(rule_var("x"), sarvik_conversion::fvar_pattern(rule_symbol("v"))),
                    st::eq(rule_var("e"), sarvik_conversion::fold_pattern(ast::OverloadedFoldOp::Sum,
                                                                   ListArg<ACondition>::elements({}), rule_symbol("x"))),
                    st::fact(set_like_of_row(type_of_term(rule_var("x")), dynamic_scalar_type_pattern()))},
                   {st::set("sum_of_vars", {rule_var("e")}, vars_set_pattern(rule_symbol("v")))}});
  rules.push_back({"sum_of_vars_add",
                   {st::eq(rule_var("e"), sarvik_conversion::bin_pattern(sarvik_ast::MathBinOp::Add, rule_symbol("l"), rule_symbol("r"))),
                    st::eq(rule_var("bs_l"), sum_of_vars_of(rule_var("l"))), st::eq(rule_var("bs_r"), sum_of_vars_of(rule_var("r")))},
                   {st::set("sum_of_vars", {rule_var("e")}, vars_union_pattern(rule_symbol("bs_l"), rule_symbol("bs_r")))}});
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
  CORVANE_TRY(add_detection_rewrite(egraph, kDetectionPredicates, vars_family_conditions_pattern({}, vars_var_pattern(rule_symbol("x"), {})),
                                    vars_set_pattern(rule_symbol("x"))));
  return add_detection_rules(egraph, kDetectionPredicates, rules_after_rewrite());
}

}  // namespace corvane::detection
