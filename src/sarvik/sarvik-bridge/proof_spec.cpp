// The kinds of reason, and the reason and term tables.
#include "sarvik/sarvik-bridge/proof_spec.h"

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/sorted_writes_table.h"

namespace sarvik_bridge {

std::size_t ReasonSpec::arity() const {
  if (const Rule* r = rule()) return 1 + r->syntax.vars.size();
  return 2;
}

std::unique_ptr<sarvik::Table> make_reason_table(std::size_t arity) {
  // No merge: a key keeps its first reason.
  return std::make_unique<sarvik::SortedWritesTable>(arity, arity + 1, std::nullopt, std::vector<ColumnId>{},
                                                     nullptr);
}

std::unique_ptr<sarvik::Table> make_term_table(std::size_t keys, TableId proof_uf_table,
                                                           CounterId ts_counter) {
  const std::size_t term_col = keys + 1;
  auto merge = std::make_shared<const sarvik::MergeFn>(
      [term_col, proof_uf_table, ts_counter](sarvik::ExecutionState& state, std::span<const Value> current,
                                             std::span<const Value> staged, std::vector<Value>& out) {
        if (staged[term_col] >= current[term_col]) return false;
        const Value now = Value::from_usize(state.read_counter(ts_counter));
        const Value edge[3] = {current[term_col], staged[term_col], now};
        state.stage_insert(proof_uf_table, edge);
        out.assign(staged.begin(), staged.end());
        return true;
      });
  return std::make_unique<sarvik::SortedWritesTable>(keys + 1, keys + 3, std::nullopt, std::vector<ColumnId>{},
                                                     std::move(merge));
}

}  // namespace sarvik_bridge
