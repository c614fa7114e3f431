// The step kinds of the universes.
#include "corvane_sarvik/term/universe_steps.h"

#include <utility>

#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "sarvik/driver/prelude.h"

namespace corvane::sarvik_conversion {

namespace {

// Declares a sort built from one of the engine's container sorts. For list "Types" the call is
// run_sort("Types_Base", "Vec", "Type", false), which becomes a Sort command with presort "Vec"
// and the one argument Type.
DeclareResult run_sort(sarvik::EGraph& egraph, std::string name, std::string presort, const std::string& element,
                       bool unionable) {
  sarvik::Command::Sort sort;
  sort.span = sarvik::Span::code();
  sort.name = std::move(name);
  std::vector<sarvik::Expr> args;
  // The element sort is passed as a variable expression, the form in which a presort takes a sort
  // name as its argument.
  args.push_back(sarvik::prelude::var(element));
  sort.presort = std::make_pair(std::move(presort), std::move(args));
  sort.unionable = unionable;
  std::vector<sarvik::Command> program;
  program.push_back(std::move(sort));
  return declared(egraph.run_program(std::move(program)));
}

DeclareResult constructor(sarvik::EGraph& egraph, std::string name, std::vector<std::string> inputs,
                          std::string output) {
  return declared(sarvik::prelude::add_constructor(egraph, std::move(name),
                                                   sarvik::Schema{std::move(inputs), std::move(output)}, std::nullopt,
                                                   false));
}

}  // namespace

DeclareResult sort_step(sarvik::EGraph& egraph, std::string name) {
  return declared(sarvik::prelude::add_sort(egraph, std::move(name)));
}

// Does not declare the constructor between the two sorts; vec_list_constructor_step does that
// later, and both sorts must exist by then.
DeclareResult vec_list_sort_step(sarvik::EGraph& egraph, const std::string& list, const std::string& element) {
  CORVANE_TRY(run_sort(egraph, list + "_Base", "Vec", element, false));
  return sort_step(egraph, list);
}

DeclareResult set_sort_step(sarvik::EGraph& egraph, std::string name, const std::string& element) {
  return run_sort(egraph, std::move(name), "Set", element, true);
}

// For "Strs" this is MkStrs (Strs_Base) -> Strs: one constructor wraps the whole vector, so a list
// term has a single child whatever its length.
DeclareResult vec_list_constructor_step(sarvik::EGraph& egraph, const std::string& list) {
  return constructor(egraph, "Mk" + list, {list + "_Base"}, list);
}

// The list sort is both an input and the output of Cons, so it must be declared first. A list of a
// and b is written (ConsExprs a (ConsExprs b (NilExprs))), and the empty list is (NilExprs).
DeclareResult linked_list_constructor_step(sarvik::EGraph& egraph, const std::string& list,
                                           const std::string& element) {
  CORVANE_TRY(constructor(egraph, "Nil" + list, {}, list));
  return constructor(egraph, "Cons" + list, {element, list}, list);
}

// The names and inputs are not compared with the constructors they stand for, so a change to a
// constructor's fields has to be repeated in its table entry.
DeclareResult cost_table_step(sarvik::EGraph& egraph, const std::vector<CostTable>& tables) {
  for (const CostTable& table : tables) {
    CORVANE_TRY(declared(sarvik::prelude::add_function(egraph, "cost_table_" + table.constructor,
                                                       sarvik::Schema{table.inputs, "i64"}, std::nullopt)));
  }
  return corvane::Unit{};
}

DeclareResult add_universe(sarvik::EGraph& egraph, const vornith::ReflectedType& type) {
  const std::string sort = type.sort_name();
  const std::string relation = "universe_" + sort;
  CORVANE_TRY(declared(sarvik::prelude::add_relation(egraph, relation, {sort})));
  // The types that carry the universe key share this rule set. The first one creates it and the
  // later ones find it there.
  CORVANE_TRY(declared(ensure_ruleset(egraph, "universe_rules")));
  for (const vornith::Variant& variant : type.enum_variants()) {
    std::vector<sarvik::Expr> args;
    // One variable per field, numbered from 0, so the pattern has exactly the constructor's arity.
    // A variant with two fields gives (C ?_x0 ?_x1), and one without fields gives (C).
    positional_pattern_vars(0, variant.fields.fields.size(), args);
    std::vector<sarvik::Fact> facts;
    // Binds t to the matched term. The action below refers to the same name, so the two must be
    // renamed together.
    facts.push_back(sarvik::Fact::eq(sarvik::Span::code(), sarvik::prelude::var("t"),
                                     sarvik::prelude::call(type.variant_constructor_name(variant.name), std::move(args))));
    std::vector<sarvik::Expr> row;
    row.push_back(sarvik::prelude::var("t"));
    std::vector<sarvik::Action> actions;
    // Using the relation's call as an action adds the row for t, so a term built by one of the
    // type's constructors ends up in the relation once the rule set has run.
    actions.push_back(sarvik::Action::ExprNode{sarvik::Span::code(), sarvik::prelude::call(relation, std::move(row))});
    CORVANE_TRY(declared(sarvik::prelude::add_rule(egraph, "universe_rules", std::move(facts), std::move(actions))));
  }
  return corvane::Unit{};
}

DeclareResult datatype_step(sarvik::EGraph& egraph, const vornith::ReflectedType& type, const FieldSorts& sorts) {
  // The constructors must be in the e-graph before add_universe, because the rules match on them
  // by name.
  CORVANE_TRY(add_variants(egraph, type, sorts.resolve, sorts.describe));
  if (!type.params().universe) return corvane::Unit{};
  return add_universe(egraph, type);
}

DeclareResult struct_step(sarvik::EGraph& egraph, const vornith::ReflectedType& type, const FieldSorts& sorts) {
  return add_struct_constructor(egraph, type, sorts.resolve, sorts.describe);
}

}  // namespace corvane::sarvik_conversion
