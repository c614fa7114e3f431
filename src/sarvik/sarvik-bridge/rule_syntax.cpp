// Term constructors: the creation of missing terms in proof mode.
#include "sarvik/sarvik-bridge/rule_syntax.h"

#include <vector>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/schema_math.h"
#include "support/internal_error.h"

namespace sarvik_bridge {

TermConstructor TermConstructor::for_function(BackendEGraph& egraph, FunctionId func) {
  const FunctionInfo& info = egraph.function_info(func);
  TermConstructor out;
  out.func_cols_ = info.schema.size();
  out.tracing_ = egraph.tracing();
  out.can_subsume_ = info.can_subsume;
  out.func_ = func;
  out.table_ = info.table;
  out.reason_table_ = egraph.reason_table(ReasonSpec());
  out.term_table_ = egraph.term_table(info.table);
  out.reason_counter_ = egraph.reason_counter();
  out.id_counter_ = egraph.id_counter();
  out.ts_counter_ = egraph.ts_counter();
  out.base_reason_spec_ = egraph.base_reason_spec();
  return out;
}

std::optional<Value> TermConstructor::invoke(sarvik::ExecutionState& state, std::span<const Value> args) {
  if (args.empty()) throw corvane::InternalError("a term constructor needs the atom's proof");
  if (!tracing_) throw corvane::InternalError("assertion failed: self.tracing");
  using sarvik::MergeVal;
  const Value reason_key[2] = {Value::from_usize(base_reason_spec_.index()), args[0]};
  const MergeVal fresh_reason[1] = {MergeVal::counter(reason_counter_)};
  const Value reason = state.predict_col(reason_table_, reason_key, fresh_reason, ColumnId(2));
  // The term table's key is the function's id and the argument terms.
  std::vector<Value> term_key;
  term_key.reserve(args.size());
  term_key.push_back(Value::from_usize(func_.index()));
  term_key.insert(term_key.end(), args.begin() + 1, args.end());
  const MergeVal term_defaults[2] = {MergeVal::counter(id_counter_), MergeVal::constant(reason)};
  const Value term = state.predict_col(term_table_, term_key, term_defaults, ColumnId::from_usize(term_key.size()));
  const Value now = Value::from_usize(state.read_counter(ts_counter_));
  const SchemaMath math{tracing_, can_subsume_, func_cols_};
  // The argument terms are the row's keys, so a later lookup of the term
  // by its arguments finds this row.
  std::vector<Value> row(args.begin() + 1, args.end());
  row.push_back(term);
  RowVals<Value> vals;
  vals.proof_id = term;
  vals.ts = now;
  if (can_subsume_) vals.subsume = Value(0);
  math.write_table_row(row, vals);
  state.stage_insert(table_, row);
  return term;
}

}  // namespace sarvik_bridge
