// Terms over the detection run's tables.
#include "corvane_constraint_detection/rules/detection_table_terms.h"

#include <string>
#include <utility>
#include <vector>

#include "corvane_sarvik/term/leaf_terms.h"
#include "sarvik/driver/prelude.h"

namespace corvane::detection {

namespace {

// The argument is moved into a vector because a braced list would copy the expression: initializer
// list elements are const.
sarvik::Expr call1(const char* head, sarvik::Expr a) {
  std::vector<sarvik::Expr> args;
  args.push_back(std::move(a));
  return sarvik::prelude::call(head, std::move(args));
}

// The order of the pushes is the order of the table's columns, so `a` is always the first key.
sarvik::Expr call2(const char* head, sarvik::Expr a, sarvik::Expr b) {
  std::vector<sarvik::Expr> args;
  args.push_back(std::move(a));
  args.push_back(std::move(b));
  return sarvik::prelude::call(head, std::move(args));
}

}  // namespace

// Equal names within one rule are one variable, so two facts that both use rule_var("bs") must
// agree on its value.
sarvik::Expr rule_var(const char* name) { return sarvik::prelude::var(name); }
Symbol rule_symbol(const char* name) { return Symbol::intern(name); }

// An empty list gives a bare head such as (ConstrsEmpty), which is how constructors without
// arguments are written.
sarvik::Expr term_call(const std::string& head, std::vector<sarvik::Expr> args) {
  return sarvik::prelude::call(head, std::move(args));
}

sarvik::Expr constraint_sources_of(sarvik::Expr e) { return call1("constraint_sources", std::move(e)); }
sarvik::Expr sum_of_vars_of(sarvik::Expr e) { return call1("sum_of_vars", std::move(e)); }
sarvik::Expr type_of_term(sarvik::Expr e) { return call1("type_of", std::move(e)); }
sarvik::Expr all_binary_vars_row(sarvik::Expr vars) { return call1("all_binary_vars", std::move(vars)); }
// Serves on both sides of a rule: as a fact it looks for a detected hint, as an action it records
// one.
sarvik::Expr hint_detected_row(sarvik::Expr hint) { return call1("hint_detected", std::move(hint)); }

sarvik::Expr set_like_of_row(sarvik::Expr collection, sarvik::Expr element) {
  return call2("set_like_of", std::move(collection), std::move(element));
}

// Binaries first, partners second: the same key order as in the st::set actions of the SOS1 rules.
// Both columns are `Variables`, so the declared types would not reveal a swap.
sarvik::Expr partial_sos1_candidate_of(sarvik::Expr binaries, sarvik::Expr partners) {
  return call2("partial_sos1_candidate", std::move(binaries), std::move(partners));
}

// Kind and stage go through the Term encoders instead of being spelled as text, so this type
// follows whatever encoding they give the two enum values.
sarvik::Expr binary_dynamic_type() {
  using sarvik_conversion::Term;
  return call2("ScalarTy", Term<ast::ScalarKind>::to_expr(ast::ScalarKind::Binary),
               Term<ast::Stage>::to_expr(ast::Stage::Dynamic));
}

}  // namespace corvane::detection
