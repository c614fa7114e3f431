// The typing functions, relations and the rules of "typing_rules".
#include "corvane_sarvik/typing/typing_rules.h"

#include <string>
#include <utility>
#include <vector>

#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/typing/spanned_builders.h"

namespace corvane::sarvik_typing {
namespace {

using sarvik::Action;
using sarvik::Command;
using sarvik::Expr;

Expr scalar_ty(Expr kind, Expr mode, Where where = Where::current()) {
  return call("ScalarTy", {std::move(kind), std::move(mode)}, where);
}

// One rule whose query binds `ty` to the type term `shape`.
Command on_type(Expr shape, std::vector<Action> actions, Where where = Where::current()) {
  return rule(std::string(kTypingRules), {eq(var("ty", where), std::move(shape), where)}, std::move(actions), where);
}

Action in_relation(const char* relation, Where where = Where::current()) {
  return insert(call(relation, {var("ty", where)}, where), where);
}

Action element_is(Expr element, Where where = Where::current()) {
  return set("element_of", {var("ty", where)}, std::move(element), where);
}

// In this order: a natural or binary scalar is a set of naturals of its
// own stage, a natural range a set of static naturals; arrays and sets
// have their declared element type. Integer and Float scalars are scalars
// (and static ones when Static) with no element type.
std::vector<Command> typing_rules() {
  std::vector<Command> rules;
  rules.push_back(on_type(scalar_ty(var("scty"), call("Static")), {in_relation("is_static_scalar")}));
  rules.push_back(on_type(call("RangeNatTy", {var("n")}), {in_relation("is_static_scalar")}));
  rules.push_back(
      on_type(scalar_ty(call("Natural"), var("stage")), {element_is(var("ty")), in_relation("is_natural")}));
  rules.push_back(on_type(scalar_ty(call("Binary"), var("stage")),
                          {element_is(scalar_ty(call("Natural"), var("stage"))), in_relation("is_natural")}));
  rules.push_back(on_type(call("RangeNatTy", {var("n")}),
                          {element_is(scalar_ty(call("Natural"), call("Static"))), in_relation("is_natural")}));
  rules.push_back(on_type(scalar_ty(var("kind"), var("mode")), {in_relation("is_scalar")}));
  rules.push_back(on_type(call("RangeNatTy", {var("n")}), {in_relation("is_scalar")}));
  rules.push_back(
      on_type(call("ArrayLikeTy", {var("element"), var("shape"), var("jagged")}), {element_is(var("element"))}));
  rules.push_back(on_type(call("SetTy", {var("element")}), {element_is(var("element"))}));
  return rules;
}

}  // namespace

DeclareResult declare_typing_rules(sarvik::EGraph& egraph) {
  CORVANE_TRY(run(egraph, function("type_of", {"Expr"}, "Type", var("new"))));
  CORVANE_TRY(run(egraph, function("element_of", {"Type"}, "Type", std::nullopt)));
  for (const char* name : {"is_natural", "is_static_scalar", "is_scalar"}) {
    CORVANE_TRY(run(egraph, relation(name, {"Type"})));
  }
  CORVANE_TRY(sarvik_conversion::declared(sarvik_conversion::ensure_ruleset(egraph, kTypingRules)));
  for (Command& typing_rule : typing_rules()) CORVANE_TRY(run(egraph, std::move(typing_rule)));
  return corvane::Unit{};
}

}  // namespace corvane::sarvik_typing
