// The rule set "propagation": asserted conditions spread into facts.
#include "corvane_sarvik/sets/set_optimization_rules.h"

#include <string>
#include <utility>
#include <vector>

#include "corvane_sarvik/typing/spanned_builders.h"

namespace corvane::sarvik_sets {
namespace {

using namespace sarvik_typing;  // NOLINT: the rule-part builders
using sarvik::Command;
using sarvik::Expr;


Expr cons_exprs(Expr head, Expr rest, Where where = Where::current()) {
  return call("ConsExprs", {std::move(head), std::move(rest)}, where);
}

// (Call (PSet) (ConsExprs r (NilExprs))): the set of the elements of r.
Expr set_of(Expr r, Where where = Where::current()) {
  return call("Call", {call("PSet", {}, where), cons_exprs(std::move(r), call("NilExprs", {}, where), where)}, where);
}

Expr tuple(Expr items, Where where = Where::current()) { return call("Tuple", {std::move(items)}, where); }

std::vector<Command> propagation_rules() {
  const std::string name(kPropagation);
  std::vector<Command> rules;
  // Every condition of an asserted list, and every tail of it down to the
  // one-element list at its end, is asserted.
  rules.push_back(rule(name, {fact(call("assertMany", {call("ConsConditions", {var("c"), var("cs")})}))},
                       {insert(call("assert", {var("c")})), insert(call("assertMany", {var("cs")}))}));
  rules.push_back(rule(name, {fact(call("belong_to", {var("l"), set_of(var("r"))}))},
                       {insert(call("belong_to", {var("l"), var("r")}))}));
  rules.push_back(rule(name, {fact(call("assert", {call("BelongTo", {var("l"), var("r"), var("ext")})}))},
                       {insert(call("belong_to", {var("l"), var("r")})),
                        insert(call("belong_to", {var("l"), set_of(var("r"))}))}));
  // Tuples split one component at a time, down to the tuples of the
  // empty list.
  rules.push_back(rule(name,
                       {fact(call("belong_to", {tuple(cons_exprs(var("l"), var("ls"))),
                                                        tuple(cons_exprs(var("r"), var("rs")))}))},
                       {insert(call("belong_to", {var("l"), var("r")})),
                        insert(call("belong_to", {tuple(var("ls")), tuple(var("rs"))}))}));
  rules.push_back(rule(name, {fact(call("assert", {call("SuchThat", {var("p")})}))},
                       {insert(call("have", {var("p")}))}));
  rules.push_back(rule(
      name,
      {fact(call("assert",
                         {call("Let", {tuple(cons_exprs(var("p"), var("ps"))), tuple(cons_exprs(var("e"), var("es")))})}))},
      {insert(call("assert", {call("Let", {var("p"), var("e")})})),
       insert(call("assert", {call("Let", {tuple(var("ps")), tuple(var("es"))})}))}));
  rules.push_back(rule(name, {eq(tuple(var("ps")), tuple(var("es")))}, {unite(var("ps"), var("es"))}));
  rules.push_back(rule(name, {eq(call("Var", {var("v")}), call("Var", {var("u")}))}, {unite(var("v"), var("u"))}));
  rules.push_back(named_rule("have-and-elim", name,
                             {fact(call("have", {call("Bin", {var("l"), call("BAnd"), var("r")})}))},
                             {insert(call("have", {var("l")})), insert(call("have", {var("r")}))}));
  // The facts of nested reductions join the propagation.
  rules.push_back(named_rule("fold-skolemize", name, {eq(var("t"), call("Fold", {var("op"), var("conds"), var("body")}))},
                             {insert(call("assertMany", {var("conds")}))}));
  return rules;
}

}  // namespace

sarvik_conversion::DeclareResult declare_set_optimization_rules(sarvik::EGraph& egraph) {
  CORVANE_TRY(run(egraph, ruleset(std::string(kPropagation))));
  for (Command& r : propagation_rules()) CORVANE_TRY(run(egraph, std::move(r)));
  return corvane::Unit{};
}

}  // namespace corvane::sarvik_sets
