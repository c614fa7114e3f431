// The rule sets that work on the focused comprehension: "comprehension",
// "equate-vars", "remove-identical" and "inline-trailing-assignments".
#include <string>
#include <utility>
#include <vector>

#include "corvane_sarvik/sets/set_optimization_rules.h"
#include "corvane_sarvik/typing/spanned_builders.h"

namespace corvane::sarvik_sets {
namespace {

using namespace sarvik_typing;  // NOLINT: the rule-part builders
using sarvik::Command;
using sarvik::EngineResult;
using sarvik::Expr;

Expr var_expr(const char* name, Where where = Where::current()) { return call("Var", {var(name, where)}, where); }

// Declares the rule set, then adds its rules in order.
EngineResult<corvane::Unit> declare(sarvik::EGraph& egraph, std::string_view name, std::vector<Command> rules) {
  CORVANE_TRY(run_command(egraph, ruleset(std::string(name))));
  for (Command& r : rules) CORVANE_TRY(run_command(egraph, std::move(r)));
  return corvane::Unit{};
}

}  // namespace

EngineResult<corvane::Unit> declare_comprehension_rules(sarvik::EGraph& egraph) {
  const std::string name(kComprehension);
  std::vector<Command> rules;
  rules.push_back(rule(name, {fact(call("focus", {call("MkComprehension", {var("t"), var("cs")})}))},
                       {insert(call("concludes", {var("t")})), insert(call("assertMany", {var("cs")}))}));
  // A variable costs its suffix.
  rules.push_back(rule(name, {eq(var("t"), call("MkVar", {var("v"), var("i"), var("n")}))},
                       {set("cost_table_MkVar", {var("v"), var("i"), var("n")}, var("i"))}));
  return declare(egraph, name, std::move(rules));
}

EngineResult<corvane::Unit> declare_equate_vars_rules(sarvik::EGraph& egraph) {
  const std::string name(kEquateVars);
  std::vector<Command> rules;
  rules.push_back(rule(name, {fact(call("assert", {call("Let", {var_expr("v"), var_expr("u")})}))},
                       {unite(var_expr("v"), var_expr("u"))}));
  return declare(egraph, name, std::move(rules));
}

EngineResult<corvane::Unit> declare_remove_identical_rules(sarvik::EGraph& egraph) {
  const std::string name(kRemoveIdentical);
  std::vector<Command> rules;
  rules.push_back(rule(name, {eq(var("c"), call("ConsConditions", {call("Let", {var("x"), var("x")}), var("cs")}))},
                       {unite(var("c"), var("cs"))}));
  return declare(egraph, name, std::move(rules));
}

EngineResult<corvane::Unit> declare_inline_trailing_assignments_rules(sarvik::EGraph& egraph) {
  const std::string name(kInlineTrailingAssignments);
  const auto last = [](Where where = Where::current()) {
    return call("ConsConditions", {var("let_var", where), call("NilConditions", {}, where)}, where);
  };
  std::vector<Command> rules;
  // The term's variable assigned by the last condition of an asserted
  // list, to something it is not equal to yet: the variable becomes the
  // expression, leaves extraction, and the assignment leaves the list.
  rules.push_back(rule(name,
                       {eq(var("let_var"), call("Let", {var_expr("v"), var("e")})), fact(call("!=", {var_expr("v"), var("e")})),
                        fact(call("concludes", {var_expr("v")})), fact(call("assertMany", {last()}))},
                       {unite(var_expr("v"), var("e")), subsume("Var", {var("v")}), unite(last(), call("NilConditions"))}));
  return declare(egraph, name, std::move(rules));
}

}  // namespace corvane::sarvik_sets
