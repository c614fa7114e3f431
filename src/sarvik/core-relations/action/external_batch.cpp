// Batch calls of external functions.
#include "sarvik/core-relations/action/external_batch.h"

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/action/masked_batch.h"
#include "sarvik/core-relations/database.h"

namespace sarvik {

template <bool General>
void invoke_batch(ExternalFunction& func, ExecutionState& state, Mask& mask, Bindings& bindings,
                  std::span<const QueryEntry> args, Variable dst) {
  const BatchOperands ops = operands_from_entries(args, bindings);
  Pooled<kValueVecs> out;
  out->reserve(mask.size());
  BasicMaskedBatch<General>(mask, ops).map_column(
      *out, [&](std::size_t, std::span<const Value> vals) { return func.invoke(state, vals); });
  bindings.insert(dst, *out);
}

template <bool General>
void invoke_batch_assign(ExternalFunction& func, ExecutionState& state, Mask& mask, Bindings& bindings,
                         std::span<const QueryEntry> args, Variable out_var) {
  const BatchOperands ops = operands_from_entries(args, bindings);
  std::optional<ExtractedBinding> column = bindings.take(out_var);
  if (!column) throw corvane::InternalError("out_var must be bound");
  BasicMaskedBatch<General>(mask, ops).assign_column_or_kill(
      *column->vals, [&](std::size_t, std::span<const Value> vals) { return func.invoke(state, vals); });
  bindings.replace(std::move(*column));
}

template void invoke_batch<false>(ExternalFunction&, ExecutionState&, Mask&, Bindings&, std::span<const QueryEntry>,
                                  Variable);
template void invoke_batch<true>(ExternalFunction&, ExecutionState&, Mask&, Bindings&, std::span<const QueryEntry>,
                                 Variable);
template void invoke_batch_assign<false>(ExternalFunction&, ExecutionState&, Mask&, Bindings&,
                                         std::span<const QueryEntry>, Variable);
template void invoke_batch_assign<true>(ExternalFunction&, ExecutionState&, Mask&, Bindings&,
                                        std::span<const QueryEntry>, Variable);

}  // namespace sarvik
