// Resolved merge functions: a function's MergeFn turned into a flat
// post-order program, with its panic functions and table actions in place,
// which a function table runs whenever a staged row meets the live row of
// its key. Running it needs no recursion, however deep the merge nests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/sorted_writes_table.h"
#include "sarvik/sarvik-bridge/function_config.h"
#include "sarvik/sarvik-bridge/ids.h"
#include "sarvik/sarvik-bridge/schema_math.h"
#include "sarvik/sarvik-bridge/table_action.h"

namespace sarvik_bridge {

class ResolvedMergeFn {
 public:
  // Resolves `merge` for the function `func_name`: one panic function per
  // message text (through new_panic), a table action per Function node.
  // Faults on an undeclared function, a Function node whose arity differs
  // from its function's, and Function nodes while proofs are on.
  static ResolvedMergeFn resolve(const MergeFn& merge, std::string_view func_name, BackendEGraph& egraph);

  // The merged value of (old, new) for a row written at `ts` whose first
  // key is `key` (read by Link only). Soft
  // failures record their message and keep `old_val`. Safe to run on many
  // threads at once, each with its own state.
  Value run(sarvik::ExecutionState& state, Value old_val, Value new_val, Value ts,
            std::optional<Value> key = std::nullopt) const;

  std::size_t step_count() const { return steps_.size(); }
  // Whether the merge is `old` alone, which keeps every stored value.
  bool keeps_old() const { return steps_.size() == 1 && steps_.front().op == Step::Op::Old; }

 private:
  struct Step {
    enum class Op : std::uint8_t { Const, Old, New, AssertEq, UnionId, Primitive, FunctionGuard, Function, Unite, Link };
    Op op = Op::Const;
    // Primitive, Function: the operands on the stack; FunctionGuard: the
    // step after its Function.
    std::uint32_t count = 0;
    // Function and its guard, Unite, Link: the table action.
    std::uint32_t action = 0;
    Value value;                    // Const
    ExternalFunctionId func;        // Primitive
    ExternalFunctionId panic;       // AssertEq, Primitive, Function
  };

  std::vector<Step> steps_;
  std::vector<TableAction> actions_;
  TableId uf_table_;
  bool tracing_ = false;
};

// The merge callback of a function table: runs the resolved merge on the
// value columns and merges the subsumed flags (a subsumed row stays
// subsumed); whether the stored row changes, with the new row in `out`.
bool merge_rows(const ResolvedMergeFn& merge, const SchemaMath& math, sarvik::ExecutionState& state,
                std::span<const Value> current, std::span<const Value> staged, std::vector<Value>& out);

// The table's callback object, owning the resolved merge and the layout;
// none for a merge that can change no stored row (`old` on a table
// without subsumed flags or proof ids), which the table then skips for
// every staged row that meets one: the proof functions of the term
// encoding with proofs all keep their old proof, and over half of an AC
// saturation's 3.0M writes to them met a stored row.
std::shared_ptr<const sarvik::MergeFn> make_merge_callback(ResolvedMergeFn merge, SchemaMath math);

}  // namespace sarvik_bridge
