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



// The argument order is sources, big-M instances, variables. "sos1-from-candidate" matches hints
// with the same helper that builds them, so a change here moves both together.
sarvik::Expr sos1_hint(sarvik::Expr sources, sarvik::Expr big_m, sarvik::Expr vars) {
  return term_call(sos1_hint_name(), {std::move(sources), std::move(big_m), std::move(vars)});
}

sarvik::Expr constraint_source(sarvik::Expr name, sarvik::Expr domain) {
  return term_call("MkConstraintSource", {std::move(name), std::move(domain)});
}

// Two layers: the inner term names one constraint with its subscripts, the outer one lifts it to a
// ConstraintInstances value that ConstrsUnion and ConstrsFamily can combine.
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
  auto v = rule_var;
  auto s = rule_symbol;
  std::vector<sarvik::Fact> facts;
  // `bs` stands for the whole set of this leaf, here a single variable. The next fact demands that
  // the set is known to hold binaries only; without it a general integer or continuous x would
  // pass as a switch.
  facts.push_back(st::eq(v("bs"), std::move(binaries)));
  facts.push_back(st::fact(all_binary_vars_row(v("bs"))));
  // ?M occurs here and in the upper bound below, so both must agree. For c <= 5 * x the rule needs
  // c <= 5 to be known; a known c <= 3 alone does not match.
  facts.push_back(st::eq(v("sources"),
                         constraint_sources_of(leq(partner, var_mul_expr_pattern(s("?M"), std::move(binary))))));
  // With x = 0 the comparison says c <= 0, and only together with 0 <= c does that force c to 0.
  // Without this fact a negative c could stay nonzero while its binary is off.
  facts.push_back(st::fact(have_term(leq(sarvik_conversion::scalar_expr(0.0), partner))));
  // With x = 1 the comparison says no more than this known bound, so it does nothing but tie c to
  // x.
  facts.push_back(st::fact(have_term(leq(partner, v("?M")))));
  for (sarvik::Fact& f : source_facts) facts.push_back(std::move(f));
  // The action reads `name`, and in the family cases `insts`, from the patterns inside
  // source_facts, so a caller that leaves them out would give a rule with unbound variables.
  return DetectionRule{std::move(rule), std::move(facts),
                       {st::set("partial_sos1_candidate", {v("bs"), std::move(partners)},
                                constraint_instance(v("name"), std::move(subscripts)))}};
}

// Tests against the variable `sources` that leaf_candidate binds, so the fact makes sense only
// within its rules.
sarvik::Fact has_source(sarvik::Expr source) {
  return st::fact(term_call("set-contains", {rule_var("sources"), std::move(source)}));
}

sarvik::Expr instantiated(const char* subscripts) {
  return term_call(instantiated_domain_name(), {rule_var(subscripts)});
}

// The rules build on one another: sum_hint_rule supplies hints without big-M instances, the leaf
// rules pair single variables, the union and family rules combine those pairs, and the last rule
// joins a finished pair with a hint.
std::vector<DetectionRule> sos1_rules() {
  auto v = rule_var;
  auto s = rule_symbol;
  using sarvik_conversion::fvar_pattern;
  std::vector<DetectionRule> rules;
  // ConstrsEmpty marks the hint as one on the binaries alone, and it is the mark that
  // "sos1-from-candidate" looks for.
  rules.push_back(sum_hint_rule("sos1-binary", MathBinOp::Leq, [](sarvik::Expr sources, sarvik::Expr bs) {
    return sos1_hint(std::move(sources), term_call("ConstrsEmpty", {}), std::move(bs));
  }));
  std::vector<sarvik::Fact> member;
  // For a comparison that is a member of a constraint family, `insts` holds the member's
  // subscripts, and the candidate names exactly that member.
  member.push_back(has_source(constraint_source(v("name"), instantiated("insts"))));
  rules.push_back(leaf_candidate("sos1-candidate-single-var-instance", vars_var_pattern(s("x"), {}),
                                 fvar_pattern(s("x")), fvar_pattern(s("c")), std::move(member),
                                 vars_var_pattern(s("c"), {}), v("insts")));
  std::vector<sarvik::Fact> single;
  // A constraint outside any family has no subscripts, hence the empty list NilExprs in its
  // instance.
  single.push_back(has_source(constraint_source(v("name"), term_call("Single", {}))));
  rules.push_back(leaf_candidate("sos1-candidate-single-var-single", vars_var_pattern(s("x"), {}),
                                 fvar_pattern(s("x")), fvar_pattern(s("c")), std::move(single),
                                 vars_var_pattern(s("c"), {}), term_call("NilExprs", {})));
  // Subscripted partners come only from family members: a (Single) source
  // of a subscripted comparison gives no candidate.
  std::vector<sarvik::Fact> subscripted_member;
  // `is` and `js` are separate variables, so the partner may carry other subscripts than the
  // binary. `insts` belongs to the constraint and need not equal either.
  subscripted_member.push_back(st::eq(v("inst_target"), constraint_source(v("name"), instantiated("insts"))));
  subscripted_member.push_back(has_source(v("inst_target")));
  rules.push_back(leaf_candidate(
      "sos1-candidate-single-var-subscripted", vars_var_subs_pattern(s("x"), s("is")),
      sarvik_conversion::subscript_pattern(fvar_pattern(s("x")), s("is")),
      sarvik_conversion::subscript_pattern(fvar_pattern(s("c")), s("js")), std::move(subscripted_member),
      vars_var_subs_pattern(s("c"), s("js")), v("insts")));
  // Both halves need a candidate of their own. If x pairs with c and y with d, the union of x and
  // y pairs with the union of c and d; if y has no partner, the union gets none. Left stays with
  // left, so partners keep the order of their binaries. The result is again a candidate, so nested
  // unions build up from the leaves.
  rules.push_back({"sos1-candidate-union",
                   {st::eq(v("bs"), vars_union_pattern(s("bs_l"), s("bs_r"))),
                    st::eq(v("insts_l"), partial_sos1_candidate_of(v("bs_l"), v("cs_l"))),
                    st::eq(v("insts_r"), partial_sos1_candidate_of(v("bs_r"), v("cs_r")))},
                   {st::set("partial_sos1_candidate", {v("bs"), vars_union_pattern(s("cs_l"), s("cs_r"))},
                            term_call("ConstrsUnion", {v("insts_l"), v("insts_r")}))}});
  // The partners and the instances are put under the same `conds` as the binaries, so all three
  // range over the same members. Only the body needs a candidate.
  rules.push_back({"sos1-candidate-family",
                   {st::eq(v("bs"), vars_family_pattern(s("conds"), s("body"))),
                    st::eq(v("insts"), partial_sos1_candidate_of(v("body"), v("cs")))},
                   {st::set("partial_sos1_candidate", {v("bs"), vars_family_pattern(s("conds"), s("cs"))},
                            term_call("ConstrsFamily", {v("conds"), v("insts")}))}});
  // A big-M hint never matches again: its big-M instances are not empty.
  rules.push_back({"sos1-from-candidate",
                   {st::fact(hint_detected_row(sos1_hint(v("bin_srcs"), v("empty"), v("bs")))),
                    st::eq(v("empty"), term_call("ConstrsEmpty", {})),
                    st::eq(v("big_m_insts"), partial_sos1_candidate_of(v("bs"), v("cs")))},
                   {st::insert(hint_detected_row(sos1_hint(v("bin_srcs"), v("big_m_insts"), v("cs"))))}});
  return rules;
}

}  // namespace

// Declares neither the rule set nor the function: DETECTION_PREDICATES and partial_sos1_candidate
// must both exist before this runs, because the rules are added to the one and read and write the
// other.
DetectionStep declare_sos1_rules(sarvik::EGraph& egraph) {
  return add_detection_rules(egraph, kDetectionPredicates, sos1_rules());
}

}  // namespace corvane::detection
