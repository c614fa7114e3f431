// SchemaMath: the row layout of a function table. A function of n schema
// columns stores its keys (columns 0 .. n-2), its value (n-1), the write
// timestamp (n, the sort column), a proof id when proofs are traced (n+1)
// and a subsumed flag when rows can be subsumed (n+1+tracing).
//
// write_table_row appends that tail to the entries the caller gave. It
// keeps the given entries as they are: a row built from too few or too
// many entries keeps its wrong length, so the table's arity check refuses
// it instead of a resize padding it with the timestamp or cutting it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "support/internal_error.h"

namespace sarvik_bridge {

// The optional parts of a row's tail, of the row's element type.
template <class T>
struct RowVals {
  std::optional<T> ret_val;
  std::optional<T> proof_id;
  std::optional<T> subsume;
  T ts;
};

struct SchemaMath {
  bool tracing = false;
  bool subsume = false;
  std::size_t func_cols = 0;

  // Keys, value, timestamp, then the optional columns.
  std::size_t table_columns() const { return func_cols + 1 + (tracing ? 1 : 0) + (subsume ? 1 : 0); }
  std::size_t num_keys() const { return func_cols - 1; }
  std::size_t ret_val_col() const { return func_cols - 1; }
  std::size_t ts_col() const { return func_cols; }
  // Faults unless proofs are traced.
  std::size_t proof_id_col() const;
  // Faults unless rows can be subsumed.
  std::size_t subsume_col() const;

  // Appends the tail to `row`, which holds the caller's keys and value: the
  // timestamp, then the proof id and the subsumed flag where the layout has
  // them. A given `ret_val` replaces the value column and needs a row of
  // exactly `func_cols` entries.
  template <class Row, class T>
  void write_table_row(Row& row, const RowVals<T>& vals) const {
    if (vals.ret_val) {
      if (row.size() != func_cols) {
        throw corvane::InternalError(
            fmt::format("a row of {} entries where the value column of {} was to be replaced", row.size(), func_cols));
      }
      row[func_cols - 1] = *vals.ret_val;
    }
    row.push_back(vals.ts);
    if (tracing) {
      if (!vals.proof_id) throw corvane::InternalError("proof_id must be provided if tracing is enabled");
      row.push_back(*vals.proof_id);
    }
    if (subsume) {
      if (!vals.subsume) throw corvane::InternalError("subsume flag must be provided if subsumption is enabled");
      row.push_back(*vals.subsume);
    }
  }

  friend bool operator==(const SchemaMath&, const SchemaMath&) = default;
  // "SchemaMath { tracing: false, subsume: true, func_cols: 2 }"
  std::string debug() const;
};

}  // namespace sarvik_bridge
