// The shared detection terms.
#include "corvane_constraint_detection/rules/detection_terms.h"

#include <utility>
#include <vector>

#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "sarvik/driver/prelude.h"

namespace corvane::detection {

namespace {

// The set is only read for its encoding, while the element is moved into the term. Both public
// forms end here, so they differ only in how the element is made.
sarvik::Expr belong_to(sarvik::Expr element, const sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>& set) {
  std::vector<sarvik::Expr> args;
  args.push_back(std::move(element));
  args.push_back(sarvik_conversion::to_expr(set));
  return sarvik::prelude::call("belong_to", std::move(args));
}

}  // namespace

sarvik::Expr have_term(sarvik::Expr x) {
  std::vector<sarvik::Expr> args;
  args.push_back(std::move(x));
  return sarvik::prelude::call("have", std::move(args));
}

sarvik::Expr belong_to_term(sarvik::Expr x, sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse> v) {
  return belong_to(std::move(x), v);
}

// The symbol becomes a variable first, so the fact constrains whatever the rest of the rule binds
// under that name.
sarvik::Expr belong_to_var_term(Symbol s, sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse> v) {
  return belong_to(sarvik_conversion::symbol_to_var(s), v);
}

// The SOS1 rules use this one spelling both to build a hint and to match it again, so the two
// cannot drift apart.
std::string sos1_hint_name() { return "Sos1"; }
std::string instantiated_domain_name() { return "Instantiated"; }

}  // namespace corvane::detection
