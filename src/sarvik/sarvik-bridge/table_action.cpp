// Table actions: one function's rows read and written from inside an
// action, and unions staged by primitives.
#include "sarvik/sarvik-bridge/table_action.h"

#include <fmt/format.h>

#include "sarvik/core-relations/hash.h"
#include "sarvik/core-relations/wrapped_table.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "support/internal_error.h"

namespace sarvik_bridge {

namespace {

// Lets a running action read and write one function's table, or stage unions, through an execution
// state. The constructors copy table ids, layout, default and clock counter out of the e-graph, so
// later calls need only the state. Lookups go to lookup_or_make when the function has a default
// and otherwise just read the table; insert and remove stage their changes. insert builds its row
// in the member scratch_, so one action must not run insert on two threads at once.
std::optional<sarvik::MergeVal> default_of(const BackendEGraph& egraph, const FunctionDefault& d) {
  switch (d.tag) {
    case FunctionDefault::Tag::FreshId:
      return sarvik::MergeVal::counter(egraph.id_counter());
    case FunctionDefault::Tag::Const:
      return sarvik::MergeVal::constant(d.value);
    case FunctionDefault::Tag::Fail:
      // No default at all: a lookup that misses then yields none instead of making a row.
      return std::nullopt;
  }
  return std::nullopt;
}

std::string debug_default(const std::optional<sarvik::MergeVal>& d) {
  if (!d) return "None";
  if (d->is_counter) return fmt::format("Some(Counter({}))", d->counter_id);
  return fmt::format("Some(Constant({}))", d->value);
}

// The clock's value as a row's timestamp column.
Value read_timestamp(const sarvik::ExecutionState& state, CounterId counter) {
  return Value(Timestamp::from_usize(state.read_counter(counter)).raw());
}

}  // namespace

TableAction::TableAction(const BackendEGraph& egraph, FunctionId func) {
  if (egraph.tracing()) {  // proofs
    throw corvane::InternalError("proofs not supported yet");
  }
  const FunctionInfo& info = egraph.function_info(func);
  table_ = info.table;
  // Tracing can be fixed to false because the check above refuses a tracing e-graph; rows built
  // from this layout carry no proof.
  table_math_ = SchemaMath{false, info.can_subsume, info.schema.size()};
  default_ = default_of(egraph, info.default_val);
  timestamp_ = egraph.ts_counter();
}

Value TableAction::current_ts(const sarvik::ExecutionState& state) const { return read_timestamp(state, timestamp_); }

std::optional<Value> TableAction::lookup_or_default(sarvik::ExecutionState& state, std::span<const Value> key) const {
  const std::size_t n = table_math_.func_cols;
  if (key.size() != table_math_.num_keys()) {
    throw corvane::InternalError(
        fmt::format("TableAction: table {} has {} keys but got {}", table_, table_math_.num_keys(), key.size()));
  }
  if (!default_) {
    auto row = state.get_table(table_)->get_row(key);
    if (!row) return std::nullopt;
    return (*row->first)[n - 1];
  }
  return lookup_or_make(state, key);
}

Value TableAction::lookup_or_make(sarvik::ExecutionState& state, std::span<const Value> key, KeyReach reach) const {
  const std::size_t n = table_math_.func_cols;
  // Checked here as well as in lookup_or_default, since callers may come straight to this method.
  if (key.size() != table_math_.num_keys()) {
    throw corvane::InternalError(
        fmt::format("TableAction: table {} has {} keys but got {}", table_, table_math_.num_keys(), key.size()));
  }
  if (!default_) throw corvane::InternalError(fmt::format("TableAction: table {} has no default to make", table_));
  // These entries follow the key: value, timestamp, subsumed flag. With two keys, n is 3 and they
  // land in columns 2, 3 and 4; the value is read back from column n - 1, which is 2.
  const sarvik::MergeVal tail[3] = {*default_, sarvik::MergeVal::constant(current_ts(state)),
                                    sarvik::MergeVal::constant(Value(0))};
  // The flag is passed only when the layout has that column; otherwise the row would be one entry
  // too long.
  const std::span<const sarvik::MergeVal> defaults(tail, table_math_.subsume ? 3 : 2);
  const ColumnId col = ColumnId::from_usize(n - 1);
  switch (reach) {
    case KeyReach::kCreated:
      return state.predict_unstored_col(table_, key, defaults, col);
    case KeyReach::kNowhere:
      return state.make_unremembered_col(table_, key, defaults, col);
    case KeyReach::kAnywhere:
      break;
  }
  return state.predict_col(table_, key, defaults, col);
}

void TableAction::insert(sarvik::ExecutionState& state, std::span<const Value> row) {
  if (row.size() != table_math_.func_cols) {
    throw corvane::InternalError(fmt::format("TableAction: table {} takes {} keys and values but got {}", table_,
                                             table_math_.func_cols, row.size()));
  }
  // Reuses the buffer's capacity between calls. The finished row stays in it afterwards and shows
  // up in debug, but equality and hash ignore it.
  scratch_.assign(row.begin(), row.end());
  RowVals<Value> vals;
  if (table_math_.subsume) vals.subsume = Value(0);
  vals.ts = current_ts(state);
  table_math_.write_table_row(scratch_, vals);
  state.stage_insert(table_, scratch_);
}

void TableAction::remove(sarvik::ExecutionState& state, std::span<const Value> key) const {
  if (key.size() != table_math_.num_keys()) {
    throw corvane::InternalError(
        fmt::format("TableAction: table {} has {} keys but got {}", table_, table_math_.num_keys(), key.size()));
  }
  state.stage_remove(table_, key);
}

bool operator==(const TableAction& a, const TableAction& b) {
  auto same_default = [](const std::optional<sarvik::MergeVal>& x, const std::optional<sarvik::MergeVal>& y) {
    if (x.has_value() != y.has_value()) return false;
    if (!x) return true;
    if (x->is_counter != y->is_counter) return false;
    // Only the field that is_counter selects is compared, so a difference in the other one does
    // not make two defaults unequal.
    return x->is_counter ? x->counter_id == y->counter_id : x->value == y->value;
  };
  return a.table_ == b.table_ && a.table_math_ == b.table_math_ && same_default(a.default_, b.default_) &&
         a.timestamp_ == b.timestamp_;
}

// Feeds the same fields that equality compares, so equal actions hash alike; a field added to one
// must be added to the other.
std::size_t TableAction::hash() const {
  sarvik::ValueHasher h;
  h.add(table_.raw());
  h.add(table_math_.func_cols);
  // Packs both flags into one number: tracing adds 1 and subsume adds 2.
  h.add((table_math_.tracing ? 1 : 0) | (table_math_.subsume ? 2 : 0));
  if (!default_) {
    // The leading 0, 1 or 2 tells the kinds of default apart, so counter 5 and constant 5 feed
    // different sequences.
    h.add(0);
  } else if (default_->is_counter) {
    h.add(1);
    h.add(default_->counter_id.raw());
  } else {
    h.add(2);
    h.add(default_->value.raw());
  }
  h.add(timestamp_.raw());
  return static_cast<std::size_t>(h.finish());
}

std::string TableAction::debug() const {
  std::string scratch = "[";
  for (std::size_t i = 0; i < scratch_.size(); ++i) {
    if (i > 0) scratch += ", ";
    scratch += fmt::format("{}", scratch_[i]);
  }
  scratch += "]";
  return fmt::format("TableAction {{ table: {}, table_math: {}, default: {}, timestamp: {}, scratch: {} }}", table_,
                     table_math_.debug(), debug_default(default_), timestamp_, scratch);
}

UnionAction::UnionAction(const BackendEGraph& egraph) {
  const auto [uf, ts] = egraph.primitive_counters();
  uf_table_ = uf;
  timestamp_ = ts;
}

void UnionAction::unite(sarvik::ExecutionState& state, Value a, Value b) const {
  // The clock is read at the call, so the union carries the timestamp current when it is staged.
  const Value row[3] = {a, b, read_timestamp(state, timestamp_)};
  state.stage_insert(uf_table_, row);
}

}  // namespace sarvik_bridge
