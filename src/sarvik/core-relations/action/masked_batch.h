// Masked iteration: the one place where the action layer does per-row work.
// An operation walks the rows of a batch in increasing order, skips the dead
// ones, gathers each live row's operand values (a column's value at the row,
// or a constant) and calls a row function with the row index and those
// values.
//
// The common operand shapes (every list of up to two operands, three with at
// most one constant, four columns) run a loop made for the shape, which
// gathers into a fixed local array and sets the constants once. Every other
// shape runs the general form, which gathers each live row into one vector
// from the thread's pool. Both visit the same rows with the same values, so
// a caller cannot tell which one ran.
#pragma once

#include <absl/container/inlined_vector.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/action/instr.h"
#include "sarvik/core-relations/action/mask.h"
#include "sarvik/core-relations/pool.h"

namespace sarvik {

// A column of the batch (read at the row) or a constant.
struct BatchOperand {
  static BatchOperand column(std::span<const Value> col) { return {col.data(), col.size(), Value(0), true}; }
  static BatchOperand constant(Value v) { return {nullptr, 0, v, false}; }

  Value at(std::size_t row) const { return is_column ? data[row] : value; }

  const Value* data;
  std::size_t len;
  Value value;
  bool is_column;
};

using BatchOperands = absl::InlinedVector<BatchOperand, 4>;

// A `Var` entry becomes its variable's column (which must be bound), a
// `Const` entry a constant, in entry order.
BatchOperands operands_from_entries(std::span<const QueryEntry> entries, const Bindings& bindings);

namespace masked_batch_detail {

// Faults unless every column covers the mask's rows.
void check_columns(std::span<const BatchOperand> ops, std::size_t rows);

template <bool... IsColumn, class OnLive, class OnDead>
void shaped_rows(const Mask& mask, const BatchOperand* ops, OnLive& on_live, OnDead& on_dead) {
  constexpr std::size_t kN = sizeof...(IsColumn);
  constexpr std::array<bool, kN> kColumn = {IsColumn...};
  std::array<Value, kN> row{};
  for (std::size_t k = 0; k < kN; ++k) {
    if (!kColumn[k]) row[k] = ops[k].value;
  }
  const std::size_t n = mask.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!mask.is_live(i)) {
      on_dead(i);
      continue;
    }
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      ((kColumn[K] ? (row[K] = ops[K].data[i], 0) : 0), ...);
    }(std::make_index_sequence<kN>{});
    on_live(i, std::span<const Value>(row.data(), kN));
  }
}

template <class OnLive, class OnDead>
void general_rows(const Mask& mask, std::span<const BatchOperand> ops, OnLive& on_live, OnDead& on_dead) {
  // One vector from the pool serves every row: a loop keeps one row alive
  // at a time, and a row function that runs a loop of its own takes another.
  Pooled<kValueVecs> row;
  row->reserve(ops.size());
  const std::size_t n = mask.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!mask.is_live(i)) {
      on_dead(i);
      continue;
    }
    row->clear();
    for (const BatchOperand& op : ops) row->push_back(op.at(i));
    on_live(i, std::span<const Value>(row->data(), row->size()));
  }
}

// Faults unless an output column has a slot per row of the mask.
void check_output(std::size_t slots, std::size_t rows);

// Calls on_live(row, values) for each live row and on_dead(row) for each
// dead one, in row order, through the loop of the operands' shape.
template <class OnLive, class OnDead>
void masked_rows(const Mask& mask, std::span<const BatchOperand> ops, OnLive&& on_live, OnDead&& on_dead) {
  check_columns(ops, mask.size());
  const BatchOperand* o = ops.data();
  auto col = [&](std::size_t k) { return o[k].is_column; };
  switch (ops.size()) {
    case 0:
      return shaped_rows<>(mask, o, on_live, on_dead);
    case 1:
      if (col(0)) return shaped_rows<true>(mask, o, on_live, on_dead);
      return shaped_rows<false>(mask, o, on_live, on_dead);
    case 2:
      if (col(0) && col(1)) return shaped_rows<true, true>(mask, o, on_live, on_dead);
      if (col(0)) return shaped_rows<true, false>(mask, o, on_live, on_dead);
      if (col(1)) return shaped_rows<false, true>(mask, o, on_live, on_dead);
      return shaped_rows<false, false>(mask, o, on_live, on_dead);
    case 3:
      if (col(0) && col(1) && col(2)) return shaped_rows<true, true, true>(mask, o, on_live, on_dead);
      if (col(0) && col(1) && !col(2)) return shaped_rows<true, true, false>(mask, o, on_live, on_dead);
      if (col(0) && !col(1) && col(2)) return shaped_rows<true, false, true>(mask, o, on_live, on_dead);
      if (!col(0) && col(1) && col(2)) return shaped_rows<false, true, true>(mask, o, on_live, on_dead);
      break;
    case 4:
      if (col(0) && col(1) && col(2) && col(3)) return shaped_rows<true, true, true, true>(mask, o, on_live, on_dead);
      break;
    default:
      break;
  }
  general_rows(mask, ops, on_live, on_dead);
}

// Runs the general form whatever the shape: what the shaped loops must
// agree with.
template <class OnLive, class OnDead>
void general_masked_rows(const Mask& mask, std::span<const BatchOperand> ops, OnLive&& on_live, OnDead&& on_dead) {
  check_columns(ops, mask.size());
  general_rows(mask, ops, on_live, on_dead);
}

inline constexpr auto kNoDeadWork = [](std::size_t) {};

}  // namespace masked_batch_detail

// One masked operation over a mask and an operand list. `General` forces
// the general form (the tests compare the two).
template <bool General = false>
class BasicMaskedBatch {
 public:
  BasicMaskedBatch(Mask& mask, std::span<const BatchOperand> ops) : mask_(mask), ops_(ops) {}

  // f(row, values) for each live row.
  template <class F>
  void for_each(F&& f) && {
    rows(f, masked_batch_detail::kNoDeadWork);
  }

  // Kills each live row whose values fail `keep`.
  template <class P>
  void retain(P&& keep) && {
    rows([&](std::size_t i, std::span<const Value> vals) {
      if (!keep(vals)) mask_.kill(i);
    }, masked_batch_detail::kNoDeadWork);
  }

  // Appends one value per row to `out`: f's value for a live row where it
  // yields one; the stale value for a dead row, or a live row where f
  // yields nothing, which is killed. The slots are made at once and written
  // in place, as a push per row was not inlined into the batch lookups'
  // loops; should f fault, `out` keeps the slots of every row.
  template <class F>
  void map_column(std::vector<Value>& out, F&& f) && {
    std::move(*this).map_column_found(out, [&](std::size_t i, std::span<const Value> vals, Value& slot) {
      const std::optional<Value> v = f(i, vals);
      if (v) slot = *v;
      return v.has_value();
    });
  }

  // map_column for an f(row, values, slot) that writes its value into the
  // row's slot and returns true, or returns false to have the row killed:
  // an f returning an optional had its result stored and read back in
  // pieces, which stalled a batch lookup's every row.
  template <class F>
  void map_column_found(std::vector<Value>& out, F&& f) && {
    const std::size_t base = out.size();
    out.resize(base + mask_.size());
    Value* slots = out.data() + base;
    rows(
        [&](std::size_t i, std::span<const Value> vals) {
          if (!f(i, vals, slots[i])) {
            mask_.kill(i);
            slots[i] = kStaleValue;
          }
        },
        [&](std::size_t i) { slots[i] = kStaleValue; });
  }

  // Writes f's value into slot `row` of `out` for each live row.
  template <class F>
  void assign_column(std::span<Value> out, F&& f) && {
    check_output(out);
    rows([&](std::size_t i, std::span<const Value> vals) { out[i] = f(i, vals); }, masked_batch_detail::kNoDeadWork);
  }

  // As assign_column, but a live row where f yields nothing is killed and
  // keeps its slot.
  template <class F>
  void assign_column_or_kill(std::span<Value> out, F&& f) && {
    check_output(out);
    rows(
        [&](std::size_t i, std::span<const Value> vals) {
          std::optional<Value> v = f(i, vals);
          if (v) {
            out[i] = *v;
          } else {
            mask_.kill(i);
          }
        },
        masked_batch_detail::kNoDeadWork);
  }

 private:
  template <class OnLive, class OnDead>
  void rows(OnLive&& on_live, OnDead&& on_dead) {
    if constexpr (General) {
      masked_batch_detail::general_masked_rows(mask_, ops_, on_live, on_dead);
    } else {
      masked_batch_detail::masked_rows(mask_, ops_, on_live, on_dead);
    }
  }
  void check_output(std::span<Value> out) const { masked_batch_detail::check_output(out.size(), mask_.size()); }

  Mask& mask_;
  std::span<const BatchOperand> ops_;
};

using MaskedBatch = BasicMaskedBatch<false>;
using GeneralMaskedBatch = BasicMaskedBatch<true>;

}  // namespace sarvik
