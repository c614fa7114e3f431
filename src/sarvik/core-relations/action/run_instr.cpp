// The action interpreter's step: one instruction over the live rows of a
// batch. Lookups and calls that fall back work on a clone of the mask, find
// the rows the first step killed by xor with the live mask, and merge the
// rows the fallback accepted back with a union.
#include <fmt/format.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#include "sarvik/core-relations/action/batch_lookup.h"
#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/core-relations/action/external_batch.h"
#include "sarvik/core-relations/action/lookup_memo.h"
#include "sarvik/core-relations/action/masked_batch.h"
#include "sarvik/core-relations/database.h"
#include "support/overloaded.h"

namespace sarvik {
namespace run_instr_detail {

void kill_all(Mask& mask) {
  mask.for_each_live([&](std::size_t i) { mask.kill(i); });
}

// Kills the live rows where the two operands compare as `keep_equal` says
// not to.
void retain_compared(Mask& mask, const Bindings& bindings, const QueryEntry& l, const QueryEntry& r, bool keep_equal) {
  if (!l.is_var() && !r.is_var()) {
    if ((l.as_const() == r.as_const()) != keep_equal) kill_all(mask);
    return;
  }
  const QueryEntry pair[2] = {l, r};
  const BatchOperands ops = operands_from_entries(pair, bindings);
  MaskedBatch(mask, ops).retain([&](std::span<const Value> v) { return (v[0] == v[1]) == keep_equal; });
}

}  // namespace run_instr_detail

void ExecutionState::lookup_rows(const Instr& instr, TableId table, Mask& mask, Bindings& bindings,
                                 std::span<const QueryEntry> key, ColumnId col, Variable dst) {
  const WrappedTable& wrapped = get_table(table);
  if (tracks_draws()) {
    for (const QueryEntry& e : key) {
      const std::uint8_t* tags = draws_.of_entry(e);
      if (tags == nullptr) continue;
      mask.for_each_live([&](std::size_t i) {
        if (tags[i] != 0) mask.kill(i);
      });
    }
  } else if (!fresh_ids_.empty()) {
    for (const QueryEntry& e : key) {
      const std::uint8_t* fresh = e.is_var() ? fresh_ids_.column(e.as_var()) : nullptr;
      if (fresh == nullptr) continue;
      mask.for_each_live([&](std::size_t i) {
        if (fresh[i] != 0) mask.kill(i);
      });
    }
  }
  switch (memo_mode_) {
    case MemoMode::kOff:
      return wrapped.lookup_batch(mask, bindings, key, col, dst);
    case MemoMode::kRecording:
      return memo_->record(&instr, wrapped, mask, bindings, key, col, dst);
    case MemoMode::kReplaying:
      return memo_->replay(&instr, wrapped, mask, bindings, key, col, dst);
  }
}

template <class Keep>
void ExecutionState::stage_rows(TableId table, bool removal, Mask& mask, std::span<const QueryEntry> entries,
                                const BatchOperands& ops, Keep&& keep) {
  if (!stages_writes()) return;
  MutationBuffer* buffer = nullptr;
  // Where the next row staged lands among the buffer's, for its draws.
  std::size_t staged_at = 0;
  auto stage = [&](std::span<const Value> row) {
    const bool first = buffer == nullptr;
    if (first) {
      buffer = &ensure_buffer(table);
      staged_at = buffer->staged_count(removal);
    }
    if (removal) {
      buffer->stage_remove(row);
    } else {
      buffer->stage_insert(row);
    }
    if (first) {
      mark_pending(table);
      changed_ = true;
    }
  };
  // The operands that carry draws, with their tags.
  absl::InlinedVector<std::pair<std::size_t, const std::uint8_t*>, 4> drawn;
  if (tracks_draws()) {
    for (std::size_t j = 0; j < entries.size(); ++j) {
      const std::uint8_t* tags = draws_.of_entry(entries[j]);
      if (tags != nullptr) drawn.emplace_back(j, tags);
    }
  }
  if (drawn.empty()) {
    MaskedBatch(mask, ops).for_each([&](std::size_t i, std::span<const Value> row) {
      if (keep(i)) stage(row);
    });
    return;
  }
  StagedDraws& staged = draws_.staged_into(table, removal);
  staged.reserve_more(mask.count_live() * drawn.size());
  MaskedBatch(mask, ops).for_each([&](std::size_t i, std::span<const Value> row) {
    if (!keep(i)) return;
    stage(row);
    for (const auto& [j, tags] : drawn) {
      if (tags[i] != 0) staged.note(staged_at, j, tags[i], row[j]);
    }
    ++staged_at;
  });
}

void ExecutionState::run_instr(const Instr& instr, Mask& mask, Bindings& bindings) {
  using namespace run_instr_detail;
  if (tracks_draws()) {
    // What a count follows: a value bound by anything but lookup-or-insert
    // is read from a table or is a constant, never a draw, unless it is a
    // fallback variable's; a call out may be anything, but a pure function
    // or a comparison over values none of which is a draw answers as in
    // the run. A count that cannot follow its draws stops staging, and its
    // batch runs again.
    std::visit(
        [&](const auto& op) {
          using Op = std::decay_t<decltype(op)>;
          if constexpr (std::is_same_v<Op, Instr::CallExternal>) {
            if (answers_as_run(op.func, op.args)) {
              draws_.unbind(op.dst_var);
            } else {
              stop_count_staging();
            }
          } else if constexpr (std::is_same_v<Op, Instr::LookupWithFallback> ||
                               std::is_same_v<Op, Instr::CallExternalWithFallback>) {
            stop_count_staging();
          } else if constexpr (std::is_same_v<Op, Instr::LookupWithDefault>) {
            if (op.fallback.is_var() && draws_.column(op.fallback.as_var()) != nullptr) {
              stop_count_staging();
            } else {
              draws_.unbind(op.dst_var);
            }
          } else if constexpr (!std::is_same_v<Op, Instr::LookupOrInsert> && requires { op.dst_var; }) {
            draws_.unbind(op.dst_var);
          }
        },
        instr.op);
  } else if (!fresh_ids_.empty()) {
    // Only lookup-or-insert binds a variable to ids it draws; any other
    // binding is of values that may be stored. With no variable bound to
    // drawn ids, nothing can be unbound.
    std::visit(
        [&](const auto& op) {
          using Op = std::decay_t<decltype(op)>;
          if constexpr (!std::is_same_v<Op, Instr::LookupOrInsert> && requires { op.dst_var; }) {
            fresh_ids_.unbind(op.dst_var);
          }
        },
        instr.op);
  }
  // Stages the rows of the live matches whose operands compare equal
  // when `keep_equal`, unequal otherwise; the mask stays as it was.
  auto insert_if_compared = [&](TableId table, const QueryEntry& l, const QueryEntry& r, const Entries& vals,
                                bool keep_equal) {
    if (!l.is_var() && !r.is_var()) {
      if ((l.as_const() == r.as_const()) != keep_equal) return;
    }
    const QueryEntry pair[2] = {l, r};
    const BatchOperands compared = operands_from_entries(pair, bindings);
    masked_batch_detail::check_columns(compared, mask.size());
    const BatchOperands ops = operands_from_entries(vals, bindings);
    stage_rows(table, false, mask, vals, ops,
               [&](std::size_t i) { return (compared[0].at(i) == compared[1].at(i)) == keep_equal; });
  };
  auto external = [&](ExternalFunctionId id) -> ExternalFunction& {
    if (db_ == nullptr) throw corvane::InternalError("an execution state without a database has no external functions");
    return db_->external_function(id);
  };
  std::visit(
      corvane::Overloaded{
          [&](const Instr::LookupOrInsert& op) {
            if (stages_writes()) ensure_buffer(op.table);
            // The clone keeps the rows the lookup found; xor with the live
            // mask turns it into the rows it missed.
            Mask misses = mask.clone();
            lookup_rows(instr, op.table, misses, bindings, op.args, op.dst_col, op.dst_var);
            misses.xor_with(mask);
            // A row the table holds is no draw.
            std::span<std::uint8_t> tags;
            std::span<std::uint8_t> drawn;
            if (tracks_draws()) {
              tags = draws_.bind(op.dst_var, mask.size());
            } else if (misses.is_empty()) {
              fresh_ids_.unbind(op.dst_var);
            } else {
              drawn = fresh_ids_.bind(op.dst_var, mask.size());
            }
            if (misses.is_empty()) return;
            std::optional<ExtractedBinding> column = bindings.take(op.dst_var);
            insert_default_rows(misses, op.args, op.table, op.defaults, op.dst_col, *column->vals, bindings, tags,
                                drawn);
            bindings.replace(std::move(*column));
          },
          [&](const Instr::LookupWithDefault& op) {
            get_table(op.table).lookup_batch_with_default(mask, bindings, op.args, op.dst_col, op.fallback, op.dst_var);
          },
          [&](const Instr::Lookup& op) { lookup_rows(instr, op.table, mask, bindings, op.args, op.dst_col, op.dst_var); },
          [&](const Instr::LookupWithFallback& op) {
            Mask found = mask.clone();
            get_table(op.table).lookup_batch(found, bindings, op.args, op.dst_col, op.dst_var);
            Mask misses = found.clone();
            misses.xor_with(mask);
            if (misses.is_empty()) return;
            invoke_batch_assign(external(op.func), *this, misses, bindings, op.func_args,
                                op.dst_var);
            found.union_with(misses);
            mask = std::move(found);
          },
          [&](const Instr::Insert& op) {
            const BatchOperands ops = operands_from_entries(op.vals, bindings);
            stage_rows(op.table, false, mask, op.vals, ops, [](std::size_t) { return true; });
          },
          [&](const Instr::InsertIfEq& op) { insert_if_compared(op.table, op.l, op.r, op.vals, true); },
          [&](const Instr::InsertIfNe& op) { insert_if_compared(op.table, op.l, op.r, op.vals, false); },
          [&](const Instr::InsertIfDrawn& op) {
            // Counted runs follow draws by tag, the others by flag; a
            // variable that holds no draw has neither.
            const std::uint8_t* drawn = tracks_draws() ? draws_.of_entry(QueryEntry::var(op.drawn))
                                                       : fresh_ids_.column(op.drawn);
            if (drawn == nullptr) return;
            const BatchOperands ops = operands_from_entries(op.vals, bindings);
            stage_rows(op.table, false, mask, op.vals, ops, [&](std::size_t i) { return drawn[i] != 0; });
          },
          [&](const Instr::Remove& op) {
            const BatchOperands ops = operands_from_entries(op.args, bindings);
            stage_rows(op.table, true, mask, op.args, ops, [](std::size_t) { return true; });
          },
          [&](const Instr::CallExternal& op) {
            invoke_batch(external(op.func), *this, mask, bindings, op.args, op.dst_var);
          },
          [&](const Instr::CallExternalWithFallback& op) {
            Mask first = mask.clone();
            invoke_batch(external(op.f1), *this, first, bindings, op.args1, op.dst_var);
            Mask misses = first.clone();
            misses.xor_with(mask);
            if (misses.is_empty()) return;
            invoke_batch_assign(external(op.f2), *this, misses, bindings, op.args2, op.dst_var);
            first.union_with(misses);
            mask = std::move(first);
          },
          [&](const Instr::AssertEq& op) { retain_compared(mask, bindings, op.l, op.r, true); },
          [&](const Instr::AssertNe& op) { retain_compared(mask, bindings, op.l, op.r, false); },
          [&](const Instr::AssertAnyNe& op) {
            const std::size_t n = op.ops.size();
            if (op.divider > n) {
              throw corvane::InternalError(
                  fmt::format("a divider of {} splits a list of {} operands", op.divider, n));
            }
            const std::size_t d = op.divider;
            const std::size_t pairs = std::min(d, n - d);
            if (pairs == 0) {
              kill_all(mask);
              return;
            }
            const BatchOperands ops = operands_from_entries(op.ops, bindings);
            MaskedBatch(mask, ops).retain([&](std::span<const Value> v) {
              for (std::size_t j = 0; j < pairs; ++j) {
                if (v[j] != v[d + j]) return true;
              }
              return false;
            });
          },
          [&](const Instr::ReadCounter& op) {
            const Value v = Value::from_usize(read_counter(op.counter));
            Pooled<kValueVecs> column;
            column->assign(mask.size(), v);
            bindings.insert(op.dst_var, *column);
          },
      },
      instr.op);
}

}  // namespace sarvik
