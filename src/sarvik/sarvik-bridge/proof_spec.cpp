// The kinds of reason, and the reason and term tables.
#include "sarvik/sarvik-bridge/proof_spec.h"

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "support/internal_error.h"

namespace sarvik_bridge {

// Counts the key columns only: the kind's id, then one column per syntax variable, or the single
// proof argument for the base reason. A rule with three variables gives 4, so its table has five
// columns with the reason id at index 4.
std::size_t ReasonSpec::arity() const {
  if (const Rule* r = rule()) return 1 + r->syntax.vars.size();
  return 2;
}

// The reason id is the one non-key column, at index `arity`. For the base reason that is column 2,
// the column rebuild_row_with_reason reads.
std::unique_ptr<sarvik::Table> make_reason_table(std::size_t arity) {
  // No merge: a key keeps its first reason.
  return std::make_unique<sarvik::SortedWritesTable>(arity, arity + 1, std::nullopt, std::vector<ColumnId>{},
                                                     nullptr);
}

std::unique_ptr<sarvik::Table> make_term_table(std::size_t keys, TableId proof_uf_table,
                                                           CounterId ts_counter) {
  // Column 0 holds the function's id and columns 1 to `keys` the row's keys, so with two keys the
  // term id is column 3 and the reason column 4.
  const std::size_t term_col = keys + 1;
  auto merge = std::make_shared<const sarvik::MergeFn>(
      [term_col, proof_uf_table, ts_counter](sarvik::ExecutionState& state, std::span<const Value> current,
                                             std::span<const Value> staged, std::vector<Value>& out) {
        // Equal ids also return here, so staging the same term again neither rewrites the row nor
        // adds an edge.
        if (staged[term_col] >= current[term_col]) return false;
        const Value now = Value::from_usize(state.read_counter(ts_counter));
        // With 9 in the table and 4 staged, the edge is (9, 4, now) and the row ends up holding 4.
        const Value edge[3] = {current[term_col], staged[term_col], now};
        state.stage_insert(proof_uf_table, edge);
        // The whole staged row is taken, not just its id, so the smaller term stays paired with
        // the reason it came with.
        out.assign(staged.begin(), staged.end());
        return true;
      });
  return std::make_unique<sarvik::SortedWritesTable>(keys + 1, keys + 3, std::nullopt, std::vector<ColumnId>{},
                                                     std::move(merge));
}

namespace {

using StepResult = corvane::Result<corvane::Unit, BridgeError>;

// The result must hold a variable; both steps below return the error before they get here.
sarvik::QueryEntry core_var(const corvane::Result<sarvik::Variable, sarvik::QueryError>& v) {
  return sarvik::QueryEntry::var(v.value());
}

// Bindings are recorded under the variable's id, so the name can be left out.
sarvik::QueryEntry mapped(const LoweringState& state, VariableId id) {
  return state.convert(QueryEntry::var(Variable{id, std::nullopt}));
}

}  // namespace

// Reads the ids it needs while the rule is being built, so the lowering step can carry this spec
// without a reference to the e-graph.
RowProofSpec RowProofSpec::make(std::vector<QueryEntry> entries, Value row_tag, VariableId result_var,
                                TableId row_table, FunctionId func, BackendEGraph& egraph) {
  const FunctionInfo& info = egraph.function_info(func);
  RowProofSpec out;
  out.entries = std::move(entries);
  out.row_tag = row_tag;
  out.result_var = result_var;
  out.row_table = row_table;
  out.base_reason_table = egraph.reason_table(ReasonSpec());
  out.base_reason_spec = egraph.base_reason_spec();
  out.reason_counter = egraph.reason_counter();
  out.func = func;
  out.term_table = egraph.term_table(info.table);
  out.id_counter = egraph.id_counter();
  return out;
}

// `result_var` must already be bound in `state`, which is why proof_lookup_step fills the mapping
// before calling this.
StepResult RowProofSpec::insert_term_row(const LoweringState& state, sarvik::RuleBuilder& rb) const {
  if (!state.lhs_reason) throw corvane::InternalError("must have a reason variable for new rows");
  if (entries.empty()) throw corvane::InternalError("a term row needs the row's value entry");
  CoreEntries row;
  row.push_back(sarvik::QueryEntry::constant(row_tag));
  // Stops before the last entry, the value, because the term id takes that place. Entries [k0, k1,
  // v] become [tag, k0, k1, result, reason], the five columns of a term table for two keys.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) row.push_back(state.convert(entries[i]));
  row.push_back(mapped(state, result_var));
  row.push_back(*state.lhs_reason);
  auto done = rb.insert(row_table, row);
  if (!done) return corvane::err(BridgeError(std::move(done).error()));
  return corvane::Unit{};
}

// Here `entries` holds the keys alone, unlike RowProofSpec, whose entries end with the value.
LookupProofSpec LookupProofSpec::make(std::vector<QueryEntry> entries, FunctionId func, VariableId proof_var,
                                      BackendEGraph& egraph) {
  const FunctionInfo& info = egraph.function_info(func);
  return LookupProofSpec{std::move(entries), func, proof_var, egraph.term_table(info.table)};
}

LoweringStep proof_lookup_step(ProofLookup lookup) {
  return [l = std::move(lookup)](LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
    const CoreEntries keys = state.convert_entries(l.keys);
    // The non-key columns in column order: value, timestamp, proof, flag.
    std::vector<sarvik::WriteVal> defaults{l.value_default, sarvik::WriteVal::query_entry(state.ts()),
                                           l.proof_default};
    // Pushed only when the table has a flag column, so the defaults match the table's non-key
    // columns in number.
    if (l.subsume_entry) defaults.push_back(sarvik::WriteVal::query_entry(state.convert(*l.subsume_entry)));
    // The three reads share one created row: the first one stages it and
    // the others find it in the task's cache.
    const std::size_t n = l.func_cols;
    // `func_cols` counts the value column as well as the keys. With two keys n is 3: the value is
    // column 2, the timestamp 3 and the proof 4.
    auto value = rb.lookup_or_insert(l.table, keys, defaults, ColumnId::from_usize(n - 1));
    if (!value) return corvane::err(BridgeError(std::move(value).error()));
    auto ts = rb.lookup_or_insert(l.table, keys, defaults, ColumnId::from_usize(n));
    if (!ts) return corvane::err(BridgeError(std::move(ts).error()));
    auto proof = rb.lookup_or_insert(l.table, keys, defaults, ColumnId::from_usize(n + 1));
    if (!proof) return corvane::err(BridgeError(std::move(proof).error()));
    state.mapping.insert(l.proof_var, core_var(proof));
    state.mapping.insert(l.value_var, core_var(value));
    state.mapping.insert(l.ts_var, core_var(ts));
    // A created row meets this by construction, since its proof default is either the value just
    // drawn or the same constant as the value.
    rb.assert_eq(core_var(value), core_var(proof));
    return l.spec.insert_term_row(state, rb);
  };
}

LoweringStep rebuild_row_with_reason(RowRebuild rebuild) {
  return [r = std::move(rebuild)](LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
    if (r.entries.empty()) throw corvane::InternalError("assertion failed: rebuild_row of an empty row");
    const sarvik::QueryEntry subject = mapped(state, r.subject);
    // Keyed by the old term, so rebuilding the same term again finds the reason already recorded
    // instead of drawing another.
    const sarvik::QueryEntry reason_key[2] = {sarvik::QueryEntry::constant(Value::from_usize(r.reason_spec.index())),
                                              subject};
    const sarvik::WriteVal fresh_reason[1] = {sarvik::WriteVal::inc_counter(r.reason_counter)};
    auto reason = rb.lookup_or_insert(r.reason_table, reason_key, fresh_reason, ColumnId(2));
    if (!reason) return corvane::err(BridgeError(std::move(reason).error()));

    CoreEntries term_key;
    term_key.push_back(sarvik::QueryEntry::constant(r.term_tag));
    // The value is left out of the key: a function and its keys alone decide the term, whatever
    // value the canonical row carries.
    for (std::size_t i = 0; i + 1 < r.entries.size(); ++i) term_key.push_back(state.convert(r.entries[i]));
    // Used only when the term table has no row for this key; an existing row keeps its own term id
    // and reason.
    const sarvik::WriteVal term_defaults[2] = {sarvik::WriteVal::inc_counter(r.id_counter),
                                               sarvik::WriteVal::query_entry(core_var(reason))};
    // The key's length is also the index of the term id: a tag and two keys make 3, the same as
    // `term_col` in make_term_table.
    auto term = rb.lookup_or_insert(r.term_table, term_key, term_defaults, ColumnId::from_usize(term_key.size()));
    if (!term) return corvane::err(BridgeError(std::move(term).error()));
    state.mapping.insert(r.term_var, core_var(term));
    state.mapping.insert(r.reason_var, core_var(reason));

    const sarvik::QueryEntry ts = state.ts();
    // The canonical row's proof is its own term; the union ties the old
    // term to it under the rebuild's reason.
    CoreEntries row = state.convert_entries(r.entries);
    RowVals<sarvik::QueryEntry> tail;
    tail.ts = ts;
    tail.proof_id = core_var(term);
    // Without a given flag the row is written with 0, meaning not subsumed.
    if (r.math.subsume) tail.subsume = state.convert(r.subsume_entry.value_or(QueryEntry::constant(Value(0), ColumnTy::id())));
    r.math.write_table_row(row, tail);
    // Column order matters here: old term, new term, timestamp, reason, the same layout
    // RuleBuilder::unite writes when tracing.
    const sarvik::QueryEntry edge[4] = {subject, core_var(term), ts, core_var(reason)};
    auto united = rb.insert(r.uf_table, edge);
    if (!united) return corvane::err(BridgeError(std::move(united).error()).context("rebuild_row_uf"));
    auto written = rb.insert(r.table, row);
    if (!written) return corvane::err(BridgeError(std::move(written).error()).context("rebuild_row_table"));
    return corvane::Unit{};
  };
}

}  // namespace sarvik_bridge
