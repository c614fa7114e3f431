// Batch calls of external functions from rule actions: one call per live
// row with the row's argument values and the task's execution state.
#pragma once

#include <span>

#include "sarvik/core-relations/ids.h"

namespace sarvik {

class Bindings;
class ExecutionState;
class ExternalFunction;
class Mask;
struct QueryEntry;

// Binds `dst` to the answers; a live row without an answer is killed and,
// like a dead row, gets the stale marker. `General` forces the general
// masked loop.
template <bool General = false>
void invoke_batch(ExternalFunction& func, ExecutionState& state, Mask& mask, Bindings& bindings,
                  std::span<const QueryEntry> args, Variable dst);

// Writes the answers into the slots of the already bound `out_var`, for the
// live rows of `mask` only; a live row without an answer is killed in
// `mask` and keeps its slot.
template <bool General = false>
void invoke_batch_assign(ExternalFunction& func, ExecutionState& state, Mask& mask, Bindings& bindings,
                         std::span<const QueryEntry> args, Variable out_var);

}  // namespace sarvik
