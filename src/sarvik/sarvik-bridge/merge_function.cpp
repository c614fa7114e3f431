// Resolving merge functions into flat programs, running them, and the
// merge callback of function tables.
#include "sarvik/sarvik-bridge/merge_function.h"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include <fmt/format.h>

#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "support/internal_error.h"

namespace sarvik_bridge {

namespace {

// Records a soft failure; a failure function never yields a value.
void fail(sarvik::ExecutionState& state, ExternalFunctionId panic) {
  if (state.call_external_func(panic, {})) {
    throw corvane::InternalError("a failure function of a merge yielded a value");
  }
}

// Stages the keys and value of a row of the action's table, written at
// `ts`. Built here rather than by TableAction::insert, whose scratch row
// two shards merging at once would share.
void stage_row(sarvik::ExecutionState& state, const TableAction& action, std::initializer_list<Value> entries,
               Value ts) {
  absl::InlinedVector<Value, 8> row(entries);
  RowVals<Value> vals;
  vals.ts = ts;
  if (action.table_math().subsume) vals.subsume = Value(0);
  action.table_math().write_table_row(row, vals);
  state.stage_insert(action.table(), row);
}

}  // namespace

ResolvedMergeFn ResolvedMergeFn::resolve(const MergeFn& merge, std::string_view func_name, BackendEGraph& egraph) {
  using Op = Step::Op;
  ResolvedMergeFn out;
  out.uf_table_ = egraph.uf_table();
  out.tracing_ = egraph.tracing();
  // A node whose arguments are still being emitted: the node, the next
  // argument, and the step its result comes from once they are done (with
  // the guard to patch for a Function).
  struct Frame {
    const MergeFn* node;
    std::size_t next_arg;
    Step step;
    std::size_t guard;
  };
  std::vector<Frame> todo;
  auto enter = [&](const MergeFn& node) {
    Step step;
    switch (node.tag()) {
      case MergeFn::Tag::Const:
        step.op = Op::Const;
        step.value = node.value();
        break;
      case MergeFn::Tag::Old:
        step.op = Op::Old;
        break;
      case MergeFn::Tag::New:
        step.op = Op::New;
        break;
      case MergeFn::Tag::AssertEq:
        step.op = Op::AssertEq;
        step.panic = egraph.new_panic(fmt::format("Illegal merge attempted for function {}", func_name));
        break;
      case MergeFn::Tag::UnionId:
        step.op = Op::UnionId;
        break;
      case MergeFn::Tag::Unite:
        step.op = Op::Unite;
        step.action = static_cast<std::uint32_t>(out.actions_.size());
        out.actions_.emplace_back(egraph, node.func());
        break;
      case MergeFn::Tag::Link:
        step.op = Op::Link;
        step.action = static_cast<std::uint32_t>(out.actions_.size());
        out.actions_.emplace_back(egraph, node.func());
        break;
      case MergeFn::Tag::Primitive:
        step.op = Op::Primitive;
        step.func = node.prim();
        step.count = static_cast<std::uint32_t>(node.args().size());
        step.panic = egraph.new_panic(fmt::format("Merge function for {} primitive call failed", func_name));
        todo.push_back(Frame{&node, 0, step, 0});
        return;
      case MergeFn::Tag::Function: {
        const FunctionInfo& target = egraph.function_info(node.func());
        if (target.schema.size() != node.args().size() + 1) {
          throw corvane::InternalError(
              fmt::format("Merge function for {} must match function arity for {}", func_name, *target.name));
        }
        if (egraph.tracing()) {  // proofs
          throw corvane::InternalError("proofs not supported yet");
        }
        step.op = Op::Function;
        step.count = static_cast<std::uint32_t>(node.args().size());
        step.action = static_cast<std::uint32_t>(out.actions_.size());
        out.actions_.emplace_back(egraph, node.func());
        step.panic = egraph.new_panic(
            fmt::format("Lookup on {} failed in the merge function for {}", *target.name, func_name));
        Step guard;
        guard.op = Op::FunctionGuard;
        guard.action = step.action;
        out.steps_.push_back(guard);
        todo.push_back(Frame{&node, 0, step, out.steps_.size() - 1});
        return;
      }
    }
    out.steps_.push_back(step);
  };
  enter(merge);
  while (!todo.empty()) {
    Frame& top = todo.back();
    if (top.next_arg < top.node->args().size()) {
      const MergeFn& arg = top.node->args()[top.next_arg++];
      enter(arg);  // may grow `todo`; `top` is not used after this
      continue;
    }
    const Frame done = top;
    todo.pop_back();
    out.steps_.push_back(done.step);
    if (done.step.op == Op::Function) out.steps_[done.guard].count = static_cast<std::uint32_t>(out.steps_.size());
  }
  return out;
}

Value ResolvedMergeFn::run(sarvik::ExecutionState& state, Value old_val, Value new_val, Value ts,
                           std::optional<Value> key) const {
  using Op = Step::Op;
  absl::InlinedVector<Value, 8> stack;
  auto pop_args = [&](std::uint32_t count) { stack.resize(stack.size() - count); };
  auto args_of = [&](std::uint32_t count) {
    return std::span<const Value>(stack.data() + stack.size() - count, count);
  };
  std::size_t pc = 0;
  while (pc < steps_.size()) {
    const Step& step = steps_[pc];
    switch (step.op) {
      case Op::Const:
        stack.push_back(step.value);
        break;
      case Op::Old:
        stack.push_back(old_val);
        break;
      case Op::New:
        stack.push_back(new_val);
        break;
      case Op::AssertEq:
        if (old_val != new_val) fail(state, step.panic);
        stack.push_back(old_val);
        break;
      case Op::UnionId:
        if (old_val == new_val || tracing_) {
          stack.push_back(old_val);
          break;
        }
        {
          const Value row[3] = {old_val, new_val, ts};
          state.stage_insert(uf_table_, row);
        }
        stack.push_back(std::min(old_val, new_val));
        break;
      case Op::Unite: {
        if (old_val == new_val) {
          stack.push_back(old_val);
          break;
        }
        // The two terms' entries as the index held them before this merge
        // (a term without one is its own): uniting those joins the two
        // classes with no chain for compression to shorten, and nothing is
        // needed when they are one already. The larger's entry alone does
        // it: the index's own merge keeps whatever parent it lowers, so an
        // edge beside it, read and set again, had only repeated it.
        const TableAction& index = actions_[step.action];
        const Value old_parent = index.lookup_or_default(state, std::span(&old_val, 1)).value_or(old_val);
        const Value new_parent = index.lookup_or_default(state, std::span(&new_val, 1)).value_or(new_val);
        stack.push_back(std::min(old_val, new_val));
        if (old_parent == new_parent) break;
        const Value larger = std::max(old_parent, new_parent);
        const Value smaller = std::min(old_parent, new_parent);
        stage_row(state, index, {larger, smaller}, ts);
        break;
      }
      case Op::Link: {
        const Value larger = std::max(old_val, new_val);
        const Value smaller = std::min(old_val, new_val);
        stack.push_back(smaller);
        // A key that held itself is a leader the write has just put under
        // the smaller; any other larger id is a parent left behind.
        if (old_val == new_val || larger == key) break;
        stage_row(state, actions_[step.action], {larger, smaller, smaller}, ts);
        break;
      }
      case Op::Primitive: {
        const std::optional<Value> result = state.call_external_func(step.func, args_of(step.count));
        pop_args(step.count);
        if (!result) fail(state, step.panic);
        stack.push_back(result.value_or(old_val));
        break;
      }
      case Op::FunctionGuard:
        // Equal values need no lookup, and the arguments are not evaluated.
        if (old_val == new_val) {
          stack.push_back(old_val);
          pc = step.count;
          continue;
        }
        break;
      case Op::Function: {
        const std::optional<Value> result = actions_[step.action].lookup_or_default(state, args_of(step.count));
        pop_args(step.count);
        if (!result) fail(state, step.panic);
        stack.push_back(result.value_or(old_val));
        break;
      }
    }
    ++pc;
  }
  if (stack.size() != 1) throw corvane::InternalError("a merge program left other than one value");
  return stack.back();
}

bool merge_rows(const ResolvedMergeFn& merge, const SchemaMath& math, sarvik::ExecutionState& state,
                std::span<const Value> current, std::span<const Value> staged, std::vector<Value>& out) {
  const std::size_t n = math.func_cols;
  const Value ts = staged[n];
  const Value merged = merge.run(state, current[n - 1], staged[n - 1], ts, n >= 2 ? std::optional<Value>(current[0]) : std::nullopt);
  bool changed = merged != current[n - 1];
  RowVals<Value> vals;
  vals.ret_val = merged;
  vals.ts = ts;
  if (math.subsume) {
    const std::size_t k = math.subsume_col();
    if (current[k] < staged[k]) changed = true;
    // A subsumed row stays subsumed.
    vals.subsume = std::max(current[k], staged[k]);
  }
  if (math.tracing) {
    // The smaller proof id wins; a smaller new one alone is a change.
    const std::size_t p = math.func_cols + 1;
    if (!changed && staged[p] >= current[p]) return false;
    vals.proof_id = std::min(current[p], staged[p]);
  } else if (!changed) {
    return false;
  }
  out.assign(staged.begin(), staged.begin() + static_cast<std::ptrdiff_t>(n));
  math.write_table_row(out, vals);
  return true;
}

std::shared_ptr<const sarvik::MergeFn> make_merge_callback(ResolvedMergeFn merge, SchemaMath math) {
  if (merge.keeps_old() && !math.subsume && !math.tracing) return nullptr;
  auto shared = std::make_shared<const ResolvedMergeFn>(std::move(merge));
  return std::make_shared<const sarvik::MergeFn>(
      [shared, math](sarvik::ExecutionState& state, std::span<const Value> current, std::span<const Value> staged,
                     std::vector<Value>& out) { return merge_rows(*shared, math, state, current, staged, out); });
}

}  // namespace sarvik_bridge
