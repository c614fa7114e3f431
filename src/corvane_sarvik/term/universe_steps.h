// The step kinds the universes are built from: plain, vector-backed and set
// sorts, the list constructors of both list forms, cost tables, the
// datatype step of a reflected enumeration and its universe relation and
// rules. Each runs its commands one by one, stops at the first refusal
// (SarvikError with the engine's message) and undoes nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "corvane_sarvik/declare_types.h"
#include "sarvik/driver/egraph.h"
#include "vornith/reflected_type.h"

namespace corvane::sarvik_conversion {

// How one universe resolves field types, and its vocabulary's debug form
// for the log record of a field it cannot resolve.
struct FieldSorts {
  FieldSortResolver resolve;
  std::function<std::string()> describe;
};

DeclareResult sort_step(sarvik::EGraph& egraph, std::string name);
// The base sort `list`+"_Base" (a Vec of `element`, not unionable) as a
// one-command program, then the sort `list`; a refused base leaves `list`
// undeclared.
DeclareResult vec_list_sort_step(sarvik::EGraph& egraph, const std::string& list, const std::string& element);
// `name` as the engine's set of `element`, unionable.
DeclareResult set_sort_step(sarvik::EGraph& egraph, std::string name, const std::string& element);
// "Mk"+list (list+"_Base") -> list.
DeclareResult vec_list_constructor_step(sarvik::EGraph& egraph, const std::string& list);
// "Nil"+list () -> list, then, only if that succeeds, "Cons"+list (element
// list) -> list.
DeclareResult linked_list_constructor_step(sarvik::EGraph& egraph, const std::string& list, const std::string& element);

struct CostTable {
  std::string constructor;
  std::vector<std::string> inputs;
};
// One function "cost_table_"+constructor (inputs) -> i64 per entry, in
// order, without merge.
DeclareResult cost_table_step(sarvik::EGraph& egraph, const std::vector<CostTable>& tables);

// The relation "universe_"+sort over the type's sort, the rule set
// "universe_rules" (an existing one is fine), and per variant in order the
// unnamed rule (= t (C ?_x0 ...)) => (universe_S t).
DeclareResult add_universe(sarvik::EGraph& egraph, const vornith::ReflectedType& type);

// add_variants through the universe's field sorts, then add_universe when
// the type carries the `universe` key.
DeclareResult datatype_step(sarvik::EGraph& egraph, const vornith::ReflectedType& type, const FieldSorts& sorts);
// add_struct_constructor through the universe's field sorts.
DeclareResult struct_step(sarvik::EGraph& egraph, const vornith::ReflectedType& type, const FieldSorts& sorts);

}  // namespace corvane::sarvik_conversion
