// The cost models of extraction: the declared costs, and the cost tables
// the modelling layers write for constructors whose cost depends on their
// arguments.
#include <cstdint>
#include <string>

#include "sarvik/extraction/extract.h"

namespace sarvik {

namespace {

Cost declared_cost(const Function& function) { return function.decl.cost.value_or(1); }

}  // namespace

Cost ExtractionCostModel::node_total(std::string_view, std::span<const Cost> child_costs, Cost own) const {
  Cost total = own;
  for (Cost c : child_costs) total = saturating_add(total, c);
  return total;
}

Cost ExtractionCostModel::container_value_cost(EGraph&, const Sort&, Value, std::span<const Cost> element_costs) const {
  Cost total = 0;
  for (Cost c : element_costs) total = saturating_add(total, c);
  return total;
}

Cost ExtractionCostModel::primitive_value_cost(EGraph&, const Sort&, Value) const { return 1; }

Cost SumCostModel::node_own_cost(EGraph&, const Function& function, std::span<const Value>) const {
  return declared_cost(function);
}

Cost CostTableModel::node_own_cost(EGraph& egraph, const Function& function, std::span<const Value> row) const {
  auto [cached, fresh] = tables_.try_emplace(&function, nullptr);
  if (fresh) {
    const auto it = egraph.functions().find("cost_table_" + function.decl.name);
    if (it != egraph.functions().end()) cached->second = &it->second;
  }
  const Function* table = cached->second;
  if (table == nullptr || row.empty()) return declared_cost(function);
  // Its entries are read as integers; a table of another output sort
  // cannot hold costs.
  if (table->schema.output->name() != "i64") {
    throw CostModelRefusal(table->decl.name + " does not have output sort i64");
  }
  if (table->schema.input.size() + 1 != row.size()) {
    throw CostModelRefusal(table->decl.name + " does not take the keys of " + function.decl.name);
  }
  const std::optional<Value> entry = egraph.backend().lookup_id(table->backend_id, row.first(row.size() - 1));
  if (!entry) return declared_cost(function);
  const std::int64_t cost = egraph.database().base_values().unwrap<std::int64_t>(*entry);
  if (cost < 0) throw CostModelRefusal("negative cost in " + table->decl.name);
  return static_cast<Cost>(cost);
}

}  // namespace sarvik
