// The SOS1 rules, in the order the engine receives them.
#include "corvane_constraint_detection/rules/sos1_rules.h"

#include <string>
#include <utility>
#include <vector>

#include "corvane_constraint_detection/patterns/rule_patterns.h"
#include "corvane_constraint_detection/patterns/variables_patterns.h"
#include "corvane_constraint_detection/rules/detection_table_terms.h"
#include "corvane_constraint_detection/rules/detection_terms.h"
#include "corvane_constraint_detection/rules/sum_hint_rule.h"
#include "corvane_sarvik/node_patterns.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "sarvik/driver/prelude.h"

namespace corvane::detection {

namespace {

namespace st = sarvik_typing;
using sarvik_ast::MathBinOp;



sarvik::Expr sos1_hint(sarvik::Expr sources, sarvik::Expr big_m, sarvik::Expr vars) {
  return term_call(sos1_hint_name(), {std::move(sources), std::move(big_m), std::move(vars)});
}

sarvik::Expr constraint_source(sarvik::Expr name, sarvik::Expr domain) {
  return term_call("MkConstraintSource", {std::move(name), std::move(domain)});
}

sarvik::Expr constraint_instance(sarvik::Expr name, sarvik::Expr subscripts) {
  return term_call("ConstrsInstance", {term_call("MkConstraintInstance", {std::move(name), std::move(subscripts)})});
}

sarvik::Expr leq(sarvik::Expr lhs, sarvik::Expr rhs) {
  return sarvik_conversion::bin_pattern(MathBinOp::Leq, std::move(lhs), std::move(rhs));
}

// One leaf of a candidate: the binary `binary` (bound to bs) and its
// partner `partner`, tied by a comparison partner <= ?M * binary whose
// sources hold one that `source_facts` accept, with 0 <= partner and
// partner <= ?M known for the same ?M. The candidate pairs bs with
// `partners` and names the instance `name` with `subscripts`.
DetectionRule leaf_candidate(std::string rule, sarvik::Expr binaries, sarvik::Expr binary, const sarvik::Expr& partner,
                             std::vector<sarvik::Fact> source_facts, sarvik::Expr partners, sarvik::Expr subscripts) {
  std::vector<sarvik::Fact> facts;
  facts.push_back(st::eq(rule_var("bs"), std::move(binaries)));
  facts.push_back(st::fact(all_binary_vars_row(rule_var("bs"))));
  facts.push_back(st::eq(rule_var("sources"),
                         constraint_sources_of(leq(partner, var_mul_expr_pattern(rule_symbol("?M"), std::move(binary))))));
  facts.push_back(st::fact(have_term(leq(sarvik_conversion::scalar_expr(0.0), partner))));
  facts.push_back(st::fact(have_term(leq(partner, rule_var("?M")))));
  for (sarvik::Fact& f : source_facts) facts.push_back(std::move(f));
  return DetectionRule{std::move(rule), std::move(facts),
                       {st::set("partial_sos1_candidate", {rule_var("bs"), std::move(partners)},
                                constraint_instance(rule_var("name"), std::move(subscripts)))}};
}

sarvik::Fact has_source(sarvik::Expr source) {
  return st::fact(term_call("set-contains", {rule_var("sources"), std::move(source)}));
}

sarvik::Expr instantiated(const char* subscripts) { return term_call(instantiated_domain_name(), {rule_var(subscripts)}); }

std::vector<DetectionRule> sos1_rules() {
  using sarvik_conversion::fvar_pattern;
  std::vector<DetectionRule> rules;
  rules.push_back(sum_hint_rule("sos1-binary", MathBinOp::Leq, [](sarvik::Expr sources, sarvik::Expr bs) {
    return sos1_hint(std::move(sources), term_call("ConstrsEmpty", {}), std::move(bs));
  }));
  std::vector<sarvik::Fact> member;
  member.push_back(has_source(constraint_source(rule_var("name"), instantiated("insts"))));
  rules.push_back(leaf_candidate("sos1-candidate-single-var-instance", vars_var_pattern(rule_symbol("x"), {}),
                                 fvar_pattern(rule_symbol("x")), fvar_pattern(rule_symbol("c")), std::move(member),
                                 vars_var_pattern(rule_symbol("c"), {}), rule_var("insts")));
  std::vector<sarvik::Fact> single;
  single.push_back(has_source(constraint_source(rule_var("name"), term_call("Single", {}))));
  rules.push_back(leaf_candidate("sos1-candidate-single-var-single", vars_var_pattern(rule_symbol("x"), {}),
                                 fvar_pattern(rule_symbol("x")), fvar_pattern(rule_symbol("c")), std::move(single),
                                 vars_var_pattern(rule_symbol("c"), {}), term_call("NilExprs", {})));
  // Subscripted partners come only from family members: a (Single) source
  // of a subscripted comparison gives no candidate.
  std::vector<sarvik::Fact> subscripted_member;
  subscripted_member.push_back(st::eq(rule_var("inst_target"), constraint_source(rule_var("name"), instantiated("insts"))));
  subscripted_member.push_back(has_source(rule_var("inst_target")));
  rules.push_back(leaf_candidate(
      "sos1-candidate-single-var-subscripted", vars_var_subs_pattern(rule_symbol("x"), rule_symbol("is")),
      sarvik_conversion::subscript_pattern(fvar_pattern(rule_symbol("x")), rule_symbol("is")),
      sarvik_conversion::subscript_pattern(fvar_pattern(rule_symbol("c")), rule_symbol("js")), std::move(subscripted_member),
      vars_var_subs_pattern(rule_symbol("c"), rule_symbol("js")), rule_var("insts")));
  rules.push_back({"sos1-candidate-union",
                   {st::eq(rule_var("bs"), vars_union_pattern(rule_symbol("bs_l"), rule_symbol("bs_r"))),
                    st::eq(rule_var("insts_l"), partial_sos1_candidate_of(rule_var("bs_l"), rule_var("cs_l"))),
                    st::eq(rule_var("insts_r"), partial_sos1_candidate_of(rule_var("bs_r"), rule_var("cs_r")))},
                   {st::set("partial_sos1_candidate", {rule_var("bs"), vars_union_pattern(rule_symbol("cs_l"), rule_symbol("cs_r"))},
                            term_call("ConstrsUnion", {rule_var("insts_l"), rule_var("insts_r")}))}});
  rules.push_back({"sos1-candidate-family",
                   {st::eq(rule_var("bs"), vars_family_pattern(rule_symbol("conds"), rule_symbol("body"))),
                    st::eq(rule_var("insts"), partial_sos1_candidate_of(rule_var("body"), rule_var("cs")))},
                   {st::set("partial_sos1_candidate", {rule_var("bs"), vars_family_pattern(rule_symbol("conds"), rule_symbol("cs"))},
                            term_call("ConstrsFamily", {rule_var("conds"), rule_var("insts")}))}});
  // A big-M hint never matches again: its big-M instances are not empty.
  rules.push_back({"sos1-from-candidate",
                   {st::fact(hint_detected_row(sos1_hint(rule_var("bin_srcs"), rule_var("empty"), rule_var("bs")))),
                    st::eq(rule_var("empty"), term_call("ConstrsEmpty", {})),
                    st::eq(rule_var("big_m_insts"), partial_sos1_candidate_of(rule_var("bs"), rule_var("cs")))},
                   {st::insert(hint_detected_row(sos1_hint(rule_var("bin_srcs"), rule_var("big_m_insts"), rule_var("cs"))))}});
  return rules;
}

}  // namespace

DetectionStep declare_sos1_rules(sarvik::EGraph& egraph) {
  return add_detection_rules(egraph, kDetectionPredicates, sos1_rules());
}

}  // namespace corvane::detection
