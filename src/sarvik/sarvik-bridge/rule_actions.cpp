// The rule builder's actions. Each checks what it can now, makes its
// result variables and records one lowering step, which emits the action's
// instructions when the rule is compiled. The checks come before anything
// is recorded or created, so a refused call leaves the rule as it was.
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-bridge/proof_spec.h"
#include "sarvik/sarvik-bridge/rule_builder.h"
#include "support/internal_error.h"

namespace sarvik_bridge {
namespace {

using StepResult = corvane::Result<corvane::Unit, BridgeError>;

std::vector<QueryEntry> copy(std::span<const QueryEntry> entries) { return {entries.begin(), entries.end()}; }

const ColumnTy& return_type(const FunctionInfo& info) {
  if (info.schema.empty()) throw corvane::InternalError("must have at least one column in schema");
  return info.schema.back();
}

// The row layout rule steps write: no proofs, the function's flag column.
SchemaMath write_math(const FunctionInfo& info) { return SchemaMath{false, info.can_subsume, info.schema.size()}; }

// The row layout of a proof-recording e-graph's function tables.
SchemaMath proof_math(const FunctionInfo& info) { return SchemaMath{true, info.can_subsume, info.schema.size()}; }

QueryEntry id_constant(std::uint32_t v) { return QueryEntry::constant(Value(v), ColumnTy::id()); }

// Stages a row of the function's table: the entries, the current
// timestamp, the flag when the table has one, handed to `stage` (the
// core's insert or one of its conditional forms) with the state, the
// builder, the table and the row. The core refuses a row of the wrong
// length, under `context`.
template <class Stage>
LoweringStep insert_step(TableId table, SchemaMath math, std::vector<QueryEntry> entries, QueryEntry subsume_entry,
                         std::string context, Stage stage) {
  return [=](LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
    CoreEntries row = state.convert_entries(entries);
    RowVals<sarvik::QueryEntry> tail;
    tail.ts = state.ts();
    if (math.subsume) tail.subsume = state.convert(subsume_entry);
    math.write_table_row(row, tail);
    auto done = stage(state, rb, table, row);
    if (!done) return corvane::err(BridgeError(std::move(done).error()).context(context));
    return corvane::Unit{};
  };
}

// Inserts every match's row.
LoweringStep insert_step(TableId table, SchemaMath math, std::vector<QueryEntry> entries, QueryEntry subsume_entry,
                         std::string context) {
  return insert_step(table, math, std::move(entries), std::move(subsume_entry), std::move(context),
                     [](LoweringState&, sarvik::RuleBuilder& rb, TableId t, const CoreEntries& row) {
                       return rb.insert(t, row);
                     });
}

}  // namespace

LoweringStep RuleBuilder::lookup_step(FunctionId func, std::span<const QueryEntry> keys, const Variable& result,
                                      const QueryEntry& subsume_entry, PanicMessage panic_msg) {
  const FunctionInfo& info = egraph_->function_info(func);
  const TableId table = info.table;
  const SchemaMath math = write_math(info);
  const VariableId out = result.id;
  std::vector<QueryEntry> owned = copy(keys);
  const ColumnId dst_col = ColumnId::from_usize(owned.size());

  if (info.default_val.tag == FunctionDefault::Tag::Fail) {
    const ExternalFunctionId fallback = egraph_->register_failure_func(std::move(panic_msg));
    return [=](LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
      const CoreEntries converted = state.convert_entries(owned);
      auto var = rb.lookup_with_fallback(table, converted, dst_col, fallback, {});
      if (!var) return corvane::err(BridgeError(std::move(var).error()));
      state.mapping.insert(out, sarvik::QueryEntry::var(var.value()));
      return corvane::Unit{};
    };
  }
  // The message is only for Fail functions; it is dropped unmade.
  const sarvik::WriteVal value_default =
      info.default_val.tag == FunctionDefault::Tag::FreshId
          ? sarvik::WriteVal::inc_counter(query_.id_counter)
          : sarvik::WriteVal::query_entry(sarvik::QueryEntry::constant(info.default_val.value));
  return [=](LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
    const CoreEntries converted = state.convert_entries(owned);
    // The non-key columns in column order: value, timestamp, flag.
    std::vector<sarvik::WriteVal> defaults{value_default, sarvik::WriteVal::query_entry(state.ts())};
    if (math.subsume) defaults.push_back(sarvik::WriteVal::query_entry(state.convert(subsume_entry)));
    auto var = rb.lookup_or_insert(table, converted, defaults, dst_col);
    if (!var) return corvane::err(BridgeError(std::move(var).error()));
    state.mapping.insert(out, sarvik::QueryEntry::var(var.value()));
    return corvane::Unit{};
  };
}

std::pair<Variable, Variable> RuleBuilder::proof_lookup(FunctionId func, std::span<const QueryEntry> keys,
                                                        const QueryEntry& subsume_entry, PanicMessage panic_msg) {
  const FunctionInfo& info = egraph_->function_info(func);
  const ColumnTy ty = return_type(info);
  const SchemaMath math = proof_math(info);
  const TableId table = info.table;
  const ColumnId proof_col = ColumnId::from_usize(math.proof_id_col());
  if (info.default_val.tag == FunctionDefault::Tag::Fail) {
    const ExternalFunctionId fallback = egraph_->register_failure_func(std::move(panic_msg));
    Variable result = new_var(ty);
    Variable proof = new_var(ColumnTy::id());
    LookupProofSpec spec = LookupProofSpec::make(copy(keys), func, proof.id, *egraph_);
    query_.actions.push_back([table, proof_col, fallback, spec = std::move(spec), out = result.id](
                                 LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
      const CoreEntries converted = state.convert_entries(spec.entries);
      auto value = rb.lookup_with_fallback(table, converted, ColumnId::from_usize(converted.size()), fallback, {});
      if (!value) return corvane::err(BridgeError(std::move(value).error()));
      state.mapping.insert(out, sarvik::QueryEntry::var(value.value()));
      // The fallback dropped every match whose row is missing.
      auto proof = rb.lookup(table, converted, proof_col);
      if (!proof) return corvane::err(BridgeError(std::move(proof).error()));
      state.mapping.insert(spec.proof_var, sarvik::QueryEntry::var(proof.value()));
      return corvane::Unit{};
    });
    return {result, proof};
  }
  // A created row's value is a fresh term (its own proof) or the constant.
  const bool fresh = info.default_val.tag == FunctionDefault::Tag::FreshId;
  const sarvik::WriteVal value_default =
      fresh ? sarvik::WriteVal::inc_counter(query_.id_counter)
            : sarvik::WriteVal::query_entry(sarvik::QueryEntry::constant(info.default_val.value));
  const sarvik::WriteVal proof_default = fresh ? sarvik::WriteVal::current_val(keys.size()) : value_default;
  Variable result = new_var(ty);
  Variable proof = new_var(ColumnTy::id());
  Variable ts = new_var(ColumnTy::id());
  query_.vars.get(result.id)->term_var = proof;
  std::vector<QueryEntry> row = copy(keys);
  row.push_back(QueryEntry::var(result));
  RowProofSpec spec = RowProofSpec::make(std::move(row), Value::from_usize(func.index()), result.id,
                                         egraph_->term_table(table), func, *egraph_);
  std::optional<QueryEntry> flag;
  if (math.subsume) flag = subsume_entry;
  query_.actions.push_back(proof_lookup_step(ProofLookup{std::move(spec), copy(keys), value_default, proof_default,
                                                         std::move(flag), table, math.func_cols, proof.id, result.id,
                                                         ts.id}));
  return {result, proof};
}

Variable RuleBuilder::lookup(FunctionId func, std::span<const QueryEntry> keys, QueryEntry subsume_entry,
                             PanicMessage panic_msg) {
  if (query_.tracing) return proof_lookup(func, keys, subsume_entry, std::move(panic_msg)).first;
  const FunctionInfo& info = egraph_->function_info(func);
  const ColumnTy ty = return_type(info);
  LoweringStep step = lookup_step(func, keys, Variable{query_.vars.next_id(), std::nullopt}, subsume_entry,
                                  std::move(panic_msg));
  Variable result = new_var(ty);
  query_.actions.push_back(std::move(step));
  return result;
}

RuleBuilder::BuildResult<QueryEntry> RuleBuilder::lookup_uf(const QueryEntry& entry) {
  // The type check comes first: a refused call must not leave a variable
  // behind.
  if (entry.is_var()) {
    const ColumnTy& ty = info_of(entry.variable).ty;
    if (ty.is_base()) {
      return corvane::err(BridgeError(RuleBuilderError::type_mismatch(ty, ColumnTy::id())).context("lookup_uf: "));
    }
  }
  Variable result = new_var(ColumnTy::id());
  const TableId uf = query_.uf_table;
  query_.actions.push_back([uf, entry, out = result.id](LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
    const sarvik::QueryEntry key = state.convert(entry);
    // An id with no row of its own is its own representative.
    auto var = rb.lookup_or_default(uf, std::span(&key, 1), key, ColumnId(1));
    if (!var) return corvane::err(BridgeError(std::move(var).error()));
    state.mapping.insert(out, sarvik::QueryEntry::var(var.value()));
    return corvane::Unit{};
  });
  return QueryEntry::var(std::move(result));
}

Variable RuleBuilder::call_external_func(ExternalFunctionId func, std::span<const QueryEntry> args, ColumnTy ret_ty,
                                         PanicMessage panic_msg) {
  Variable result = new_var(ret_ty);
  const ExternalFunctionId fallback = egraph_->register_failure_func(std::move(panic_msg));
  query_.actions.push_back([func, fallback, owned = copy(args), out = result.id](
                               LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
    const CoreEntries converted = state.convert_entries(owned);
    const sarvik::Variable var = rb.call_external_with_fallback(func, converted, fallback, {});
    state.mapping.insert(out, sarvik::QueryEntry::var(var));
    return corvane::Unit{};
  });
  return result;
}

void RuleBuilder::set(FunctionId func, std::span<const QueryEntry> entries) {
  set_with_subsume(func, entries, QueryEntry::constant(Value(0), ColumnTy::id()));
}

void RuleBuilder::set_with_subsume(FunctionId func, std::span<const QueryEntry> entries, QueryEntry subsume_entry) {
  const FunctionInfo& info = egraph_->function_info(func);
  if (query_.tracing) {
    // A write is the union of the row's value (found or created) with the
    // new one, so the proof of the new value is the union's reason.
    if (entries.empty()) throw corvane::InternalError("a set needs the row's entries");
    const std::span<const QueryEntry> keys = entries.first(entries.size() - 1);
    const auto [value, proof] =
        proof_lookup(func, keys, subsume_entry,
                     [] { return std::string("lookup failed during proof-enabled set; this is an internal proofs bug"); });
    unite(QueryEntry::var(value), entries.back());
    if (!info.can_subsume) return;
    const SchemaMath math = proof_math(info);
    std::vector<QueryEntry> row = copy(entries);
    query_.actions.push_back([table = info.table, math, row = std::move(row), proof = proof.id,
                              subsume_entry](LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
      CoreEntries converted = state.convert_entries(row);
      RowVals<sarvik::QueryEntry> tail;
      tail.ts = state.ts();
      // The lookup above bound the row's proof, also for a row it only
      // staged, which the table cannot return yet.
      tail.proof_id = state.convert(QueryEntry::var(Variable{proof, std::nullopt}));
      tail.subsume = state.convert(subsume_entry);
      math.write_table_row(converted, tail);
      auto done = rb.insert(table, converted);
      if (!done) return corvane::err(BridgeError(std::move(done).error()).context("set"));
      return corvane::Unit{};
    });
    return;
  }
  // The entry count is the core's to check: a wrong one fails the
  // lowering under "set", on every run.
  query_.actions.push_back(insert_step(info.table, write_math(info), copy(entries), std::move(subsume_entry), "set"));
}

void RuleBuilder::set_unless_held(FunctionId func, std::span<const QueryEntry> entries, const QueryEntry& held) {
  const FunctionInfo& info = egraph_->function_info(func);
  if (query_.tracing || entries.empty()) {
    set(func, entries);
    return;
  }
  // The value is the last of the entries; the columns after it are the
  // ones the step adds.
  const std::size_t value_at = entries.size() - 1;
  query_.actions.push_back(insert_step(
      info.table, write_math(info), copy(entries), id_constant(0), "set",
      [value_at, held](LoweringState& state, sarvik::RuleBuilder& rb, TableId table, const CoreEntries& row) {
        return rb.insert_if_ne(table, row[value_at], state.convert(held), row);
      }));
}

void RuleBuilder::set_if_made(FunctionId func, std::span<const QueryEntry> entries, const QueryEntry& made) {
  const FunctionInfo& info = egraph_->function_info(func);
  if (query_.tracing || entries.empty() || !made.is_var()) {
    set(func, entries);
    return;
  }
  query_.actions.push_back(insert_step(
      info.table, write_math(info), copy(entries), id_constant(0), "set",
      [made](LoweringState& state, sarvik::RuleBuilder& rb, TableId table, const CoreEntries& row) {
        const sarvik::QueryEntry drawn = state.convert(made);
        if (!drawn.is_var()) throw corvane::InternalError("a term made by a rule's lookup is no variable of the rule");
        return rb.insert_if_drawn(table, drawn.as_var(), row);
      }));
}

void RuleBuilder::remove(FunctionId func, std::span<const QueryEntry> keys) {
  const TableId table = egraph_->function_info(func).table;
  query_.actions.push_back([table, owned = copy(keys)](LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
    const CoreEntries converted = state.convert_entries(owned);
    auto done = rb.remove(table, converted);
    if (!done) return corvane::err(BridgeError(std::move(done).error()).context("remove"));
    return corvane::Unit{};
  });
}

void RuleBuilder::subsume(FunctionId func, std::span<const QueryEntry> keys) {
  const FunctionInfo& info = egraph_->function_info(func);
  if (!info.can_subsume) throw corvane::InternalError("assertion failed: info.can_subsume");
  if (keys.size() + 1 != info.schema.size()) {
    throw corvane::InternalError(fmt::format("assertion failed: subsume of {} keys on a function of {} columns",
                                             keys.size(), info.schema.size()));
  }
  const SchemaMath math = query_.tracing ? proof_math(info) : write_math(info);
  if (!math.subsume) throw corvane::InternalError("assertion failed: self.subsume");
  // A missing row is created already subsumed.
  const QueryEntry subsumed = id_constant(1);
  PanicMessage missing = [] { return std::string("subsumed a nonextestent row!"); };
  Variable value;
  std::optional<Variable> proof;
  if (query_.tracing) {
    std::tie(value, proof) = proof_lookup(func, keys, subsumed, std::move(missing));
  } else {
    LoweringStep bind = lookup_step(func, keys, Variable{query_.vars.next_id(), std::nullopt}, subsumed,
                                    std::move(missing));
    value = new_var(return_type(info));
    query_.actions.push_back(std::move(bind));
  }
  query_.actions.push_back([table = info.table, math, owned = copy(keys), value, proof](
                               LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
    const CoreEntries converted = state.convert_entries(owned);
    // The row the first step created for a missing key is only staged, so
    // the table does not have it yet. Reading its flag as 0 writes it again
    // subsumed (the merge keeps the larger flag) instead of dropping the
    // match, which would silently skip the rule's later actions; it also
    // subsumes a row an earlier lookup of this match created unsubsumed.
    auto flag = rb.lookup_or_default(table, converted, sarvik::QueryEntry::constant(Value(0)),
                                     ColumnId::from_usize(math.subsume_col()));
    if (!flag) return corvane::err(BridgeError(std::move(flag).error()));
    CoreEntries row = converted;
    row.push_back(state.convert(QueryEntry::var(value)));
    RowVals<sarvik::QueryEntry> tail;
    tail.ts = state.ts();
    if (proof) tail.proof_id = state.convert(QueryEntry::var(*proof));
    tail.subsume = sarvik::QueryEntry::constant(Value(1));
    math.write_table_row(row, tail);
    // Only a row not yet subsumed is written again.
    auto done = rb.insert_if_eq(table, sarvik::QueryEntry::var(flag.value()), sarvik::QueryEntry::constant(Value(0)),
                                row);
    if (!done) return corvane::err(BridgeError(std::move(done).error()));
    return corvane::Unit{};
  });
}

void RuleBuilder::unite(const QueryEntry& a_entry, const QueryEntry& b_entry) {
  const TableId uf = query_.uf_table;
  if (query_.tracing) {
    // Proofs unite terms, under the match's reason.
    query_.actions.push_back([uf, a = term_entry(a_entry), b = term_entry(b_entry)](
                                 LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
      if (!state.lhs_reason) throw corvane::InternalError("reason must be set");
      const sarvik::QueryEntry row[4] = {state.convert(a), state.convert(b), state.ts(), *state.lhs_reason};
      auto done = rb.insert(uf, row);
      if (!done) return corvane::err(BridgeError(std::move(done).error()).context("union"));
      return corvane::Unit{};
    });
    return;
  }
  const QueryEntry& a = a_entry;
  const QueryEntry& b = b_entry;
  query_.actions.push_back([uf, a, b](LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
    const sarvik::QueryEntry row[3] = {state.convert(a), state.convert(b), state.ts()};
    auto done = rb.insert(uf, row);
    if (!done) return corvane::err(BridgeError(std::move(done).error()).context("union"));
    return corvane::Unit{};
  });
}

void RuleBuilder::panic(std::string message) {
  const ExternalFunctionId func = egraph_->new_panic(std::move(message));
  const Variable result = new_var(ColumnTy::id());
  query_.actions.push_back([func, out = result.id](LoweringState& state, sarvik::RuleBuilder& rb) -> StepResult {
    // The call never yields, so no match gets past it.
    state.mapping.insert(out, sarvik::QueryEntry::var(rb.call_external(func, {})));
    return corvane::Unit{};
  });
}

RuleBuilder::BuildResult<corvane::Unit> RuleBuilder::check_for_update(std::span<const QueryEntry> before,
                                                                      std::span<const QueryEntry> after) {
  if (before.size() != after.size()) {
    return corvane::err(BridgeError(RuleBuilderError::arity_mismatch(before.size(), after.size())));
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!before[i].is_var() || !after[i].is_var()) continue;
    const ColumnTy& b = info_of(before[i].variable).ty;
    const ColumnTy& a = info_of(after[i].variable).ty;
    if (a == b) continue;
    return corvane::err(BridgeError(RuleBuilderError::type_mismatch(b, a))
                            .context(fmt::format("check_for_update: {} and {}, mismatch between {} and {}",
                                                 debug(before), debug(after), before[i].debug(), after[i].debug())));
  }
  query_.actions.push_back([old_row = copy(before), new_row = copy(after)](LoweringState& state,
                                                                           sarvik::RuleBuilder& rb) -> StepResult {
    const CoreEntries l = state.convert_entries(old_row);
    const CoreEntries r = state.convert_entries(new_row);
    auto done = rb.assert_any_ne(l, r);
    if (!done) return corvane::err(BridgeError(std::move(done).error()).context("check_for_update"));
    return corvane::Unit{};
  });
  return corvane::Unit{};
}

void RuleBuilder::rebuild_row(FunctionId func, std::span<const QueryEntry> before, std::span<const QueryEntry> after,
                              std::optional<Variable> subsumed_var) {
  if (before.size() != after.size()) {
    throw corvane::InternalError(fmt::format("assertion failed: rebuild_row of {} entries into {}", before.size(),
                                             after.size()));
  }
  if (before.empty()) throw corvane::InternalError("assertion failed: rebuild_row of an empty row");
  remove(func, before.first(before.size() - 1));
  const QueryEntry flag = subsumed_var ? QueryEntry::var(*subsumed_var) : id_constant(0);
  if (query_.tracing) {
    // The old row's value stands for its term, which the canonical row's
    // term is united with.
    const QueryEntry old_term = term_entry(before.back());
    if (!old_term.is_var()) throw corvane::InternalError("expected variable, found constant");
    const FunctionInfo& info = egraph_->function_info(func);
    RowRebuild rebuild;
    rebuild.subject = old_term.variable.id;
    rebuild.reason_table = egraph_->reason_table(ReasonSpec());
    rebuild.reason_spec = egraph_->base_reason_spec();
    rebuild.reason_counter = egraph_->reason_counter();
    rebuild.term_table = egraph_->term_table(info.table);
    rebuild.term_tag = Value::from_usize(func.index());
    rebuild.id_counter = query_.id_counter;
    rebuild.entries = copy(after);
    rebuild.term_var = new_var(ColumnTy::id()).id;
    rebuild.reason_var = new_var(ColumnTy::id()).id;
    rebuild.subsume_entry = flag;
    rebuild.uf_table = query_.uf_table;
    rebuild.table = info.table;
    rebuild.math = proof_math(info);
    query_.actions.push_back(rebuild_row_with_reason(std::move(rebuild)));
    return;
  }
  set_with_subsume(func, after, flag);
}

}  // namespace sarvik_bridge
