// Batch calls of external functions.
#include "sarvik/core-relations/action/external_batch.h"

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/action/masked_batch.h"
#include "sarvik/core-relations/database.h"

namespace sarvik {
namespace {

// A comparison answers a call of two arguments only; any other call goes
// through invoke, which reports the wrong arity as it always has.
std::optional<ValueComparison> comparison_of(const ExternalFunction& func, const BatchOperands& ops) {
  if (ops.size() != 2) return std::nullopt;
  return func.comparison();
}

}  // namespace

// Answers the batch in one of three ways: one invoke_rows call for all live rows, a direct
// comparison, or one invoke per live row. Each fills `out` with a slot per row of the mask, and
// `dst` is bound only after that, because the operands read from columns held by `bindings`.
template <bool General>
void invoke_batch(ExternalFunction& func, ExecutionState& state, Mask& mask, Bindings& bindings,
                  std::span<const QueryEntry> args, Variable dst) {
  const BatchOperands ops = operands_from_entries(args, bindings);
  Pooled<kValueVecs> out;
  out->reserve(mask.size());
  // A call without arguments skips this path: its packed rows would hold no values, whatever the
  // number of live rows.
  if (func.takes_rows() && !ops.empty()) {
    // The live rows' values, row after row, written in place: gathered
    // through a row function, a row of a collector's five or six values had
    // cost more than the call it replaced.
    masked_batch_detail::check_columns(ops, mask.size());
    const std::size_t n = mask.size();
    Pooled<kValueVecs> rows;
    // Sized as if every row were live, then cut to what was written. With 4 rows, 3 of them live,
    // and 2 operands, 8 slots are made and 6 are kept.
    rows->resize(n * ops.size());
    Value* at = rows->data();
    for (std::size_t i = 0; i < n; ++i) {
      if (!mask.is_live(i)) continue;
      for (const BatchOperand& op : ops) *at++ = op.at(i);
    }
    rows->resize(static_cast<std::size_t>(at - rows->data()));
    // One answer stands for the whole batch, so packed rows need no mapping back to batch rows.
    // Without an answer, control falls through to the paths below, which start from a still empty
    // `out`.
    if (const std::optional<Value> answer = func.invoke_rows(state, *rows, ops.size())) {
      // No row is killed here. With rows live, dead, live and answer a, the column becomes a,
      // stale, a.
      out->resize(n, kStaleValue);
      for (std::size_t i = 0; i < n; ++i) {
        if (mask.is_live(i)) (*out)[i] = *answer;
      }
      bindings.insert(dst, *out);
      return;
    }
  }
  // The kind of comparison is picked once per batch and becomes a template argument, so the loop
  // never calls `func`.
  if (const std::optional<ValueComparison> kind = comparison_of(func, ops)) {
    with_value_comparison(*kind, [&]<ValueComparison K>() {
      BasicMaskedBatch<General>(mask, ops).map_column(
          *out, [](std::size_t, std::span<const Value> vals) { return compare_values<K>(vals[0], vals[1]); });
    });
  } else {
    BasicMaskedBatch<General>(mask, ops).map_column(
        *out, [&](std::size_t, std::span<const Value> vals) { return func.invoke(state, vals); });
  }
  bindings.insert(dst, *out);
}

template <bool General>
void invoke_batch_assign(ExternalFunction& func, ExecutionState& state, Mask& mask, Bindings& bindings,
                         std::span<const QueryEntry> args, Variable out_var) {
  // Operands are resolved before the column is taken out, so an argument naming `out_var` is
  // looked up while it is still bound.
  const BatchOperands ops = operands_from_entries(args, bindings);
  std::optional<ExtractedBinding> column = bindings.take(out_var);
  if (!column) throw corvane::InternalError("out_var must be bound");
  if (const std::optional<ValueComparison> kind = comparison_of(func, ops)) {
    with_value_comparison(*kind, [&]<ValueComparison K>() {
      BasicMaskedBatch<General>(mask, ops).assign_column_or_kill(
          *column->vals, [](std::size_t, std::span<const Value> vals) { return compare_values<K>(vals[0], vals[1]); });
    });
  } else {
    BasicMaskedBatch<General>(mask, ops).assign_column_or_kill(
        *column->vals, [&](std::size_t, std::span<const Value> vals) { return func.invoke(state, vals); });
  }
  // The column was out of `bindings` during the loop; later instructions find `out_var` again only
  // after this.
  bindings.replace(std::move(*column));
}

// The templates are defined in this source file, so both values of `General` must be instantiated
// here for other files to link.
template void invoke_batch<false>(ExternalFunction&, ExecutionState&, Mask&, Bindings&, std::span<const QueryEntry>,
                                  Variable);
template void invoke_batch<true>(ExternalFunction&, ExecutionState&, Mask&, Bindings&, std::span<const QueryEntry>,
                                 Variable);
template void invoke_batch_assign<false>(ExternalFunction&, ExecutionState&, Mask&, Bindings&,
                                         std::span<const QueryEntry>, Variable);
template void invoke_batch_assign<true>(ExternalFunction&, ExecutionState&, Mask&, Bindings&,
                                        std::span<const QueryEntry>, Variable);

}  // namespace sarvik
