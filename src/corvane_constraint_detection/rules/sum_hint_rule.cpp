// The comparison-with-one hint rule shape.
#include "corvane_constraint_detection/rules/sum_hint_rule.h"

#include <utility>

#include "corvane_constraint_detection/rules/detection_table_terms.h"
#include "corvane_sarvik/node_patterns.h"
#include "corvane_sarvik/typing/spanned_builders.h"

namespace corvane::detection {

DetectionRule sum_hint_rule(std::string name, sarvik_ast::MathBinOp comparison,
                            const std::function<sarvik::Expr(sarvik::Expr sources, sarvik::Expr bs)>& hint) {
  namespace st = sarvik_typing;
  // The literal 1.0 exactly: x + y == 2, x + y == P and x + y + 1 == 1 are
  // no hints.
  return DetectionRule{
      std::move(name),
      {st::eq(rule_var("sources"), constraint_sources_of(rule_var("c"))),
       st::eq(rule_var("c"), sarvik_conversion::bin_pattern(comparison, rule_var("lhs"), 1.0)),
       st::eq(rule_var("bs"), sum_of_vars_of(rule_var("lhs"))), st::fact(all_binary_vars_row(rule_var("bs")))},
      {st::insert(hint_detected_row(hint(rule_var("sources"), rule_var("bs"))))}};
}

}  // namespace corvane::detection
