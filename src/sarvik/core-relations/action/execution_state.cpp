// The database side of execution states: buffers made on first use,
// pending marks, counters, clones, and the rows a state creates for
// missing keys.
#include "sarvik/core-relations/action/execution_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "sarvik/core-relations/action/masked_batch.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/hash.h"

namespace sarvik {

ExecutionState ExecutionState::clone() const {
  ExecutionState copy;
  copy.db_ = db_;
  copy.stop_ = stop_;
  for (std::size_t i = 0; i < buffers_.slot_count(); ++i) {
    const TableId id = TableId::from_usize(i);
    if (const std::unique_ptr<MutationBuffer>* b = buffers_.get(id)) copy.buffers_.insert(id, (*b)->fresh_handle());
  }
  return copy;
}

MutationBuffer& ExecutionState::ensure_buffer(TableId table) {
  if (std::unique_ptr<MutationBuffer>* b = buffers_.get(table)) return **b;
  if (db_ == nullptr) throw corvane::InternalError("an execution state without a database cannot stage writes");
  std::unique_ptr<MutationBuffer> made = db_->get_table(table)->new_buffer();
  MutationBuffer& out = *made;
  buffers_.insert(table, std::move(made));
  return out;
}

void ExecutionState::mark_pending(TableId table) {
  NotificationList<TableId>& pending = db_->pending();
  const std::uint64_t stamp = pending.epoch() + 1;
  if (const std::uint64_t* last = marked_.get(table); last != nullptr && *last == stamp) return;
  pending.notify(table);
  marked_.insert(table, stamp);
}

void ExecutionState::stage_insert(TableId table, std::span<const Value> row) {
  if (counting_fresh_values()) return;
  ensure_buffer(table).stage_insert(row);
  mark_pending(table);
  changed_ = true;
}

void ExecutionState::stage_remove(TableId table, std::span<const Value> key) {
  if (counting_fresh_values()) return;
  ensure_buffer(table).stage_remove(key);
  mark_pending(table);
  changed_ = true;
}

void ExecutionState::stage_insert_buffered(TableId table, std::span<const Value> row) {
  if (counting_fresh_values()) return;
  std::unique_ptr<MutationBuffer>* b = buffers_.get(table);
  if (b == nullptr) throw corvane::InternalError(fmt::format("no mutation buffer for {} was made", table));
  (*b)->stage_insert(row);
  mark_pending(table);
  changed_ = true;
}

std::uint64_t ExecutionState::inc_counter(CounterId counter) const {
  if (db_ == nullptr) throw corvane::InternalError("an execution state without a database has no counters");
  if (fresh_mode_ != FreshMode::kShared) return draw_apart(counter);
  return db_->counters().inc(counter);
}

std::uint64_t ExecutionState::draw_apart(CounterId counter) const {
  auto it = std::find_if(fresh_.begin(), fresh_.end(), [&](const FreshDraw& d) { return d.counter == counter; });
  if (fresh_mode_ == FreshMode::kCounting) {
    if (it == fresh_.end()) {
      fresh_.push_back(FreshDraw{counter, db_->counters().read(counter), 0, 0});
      it = fresh_.end() - 1;
    }
    return it->first + it->drawn++;
  }
  if (it == fresh_.end() || it->drawn == it->limit) {
    throw corvane::InternalError(fmt::format("a batch drew more fresh values of {} than it had counted", counter));
  }
  return it->first + it->drawn++;
}

std::uint64_t ExecutionState::read_counter(CounterId counter) const {
  if (db_ == nullptr) throw corvane::InternalError("an execution state without a database has no counters");
  return db_->counters().read(counter);
}

std::optional<Value> ExecutionState::call_external_func(ExternalFunctionId func, std::span<const Value> args) {
  if (db_ == nullptr) throw corvane::InternalError("an execution state without a database has no external functions");
  return db_->external_function(func).invoke(*this, args);
}

const WrappedTable& ExecutionState::get_table(TableId table) const {
  if (db_ == nullptr) throw corvane::InternalError("an execution state without a database has no tables");
  return db_->get_table(table);
}

const std::string* ExecutionState::table_name(TableId table) const {
  if (db_ == nullptr) throw corvane::InternalError("an execution state without a database has no tables");
  return db_->get_table_info(table).name.get();
}

std::uint64_t ExecutionState::named_table_rows(std::span<const std::string_view> names) const {
  if (db_ == nullptr) throw corvane::InternalError("an execution state without a database has no tables");
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < db_->table_count(); ++i) {
    const TableId id = TableId::from_usize(i);
    if (!db_->has_table(id)) continue;
    const TableInfo& info = db_->get_table_info(id);
    if (info.name == nullptr || (!info.name->empty() && info.name->front() == '@')) continue;
    if (!names.empty() && std::find(names.begin(), names.end(), std::string_view(*info.name)) == names.end()) continue;
    total += info.table->len();
  }
  return total;
}

std::uint64_t ExecutionState::pending_hash(TableId table, std::span<const Value> key) {
  ValueHasher h;
  h.add(table.raw());
  for (Value v : key) h.add(v.raw());
  return h.finish();
}

ExecutionState::CreatedRow* ExecutionState::find_created(std::uint64_t hash, TableId table,
                                                         std::span<const Value> key) {
  return pending_rows_.find(hash, [&](const CreatedRow& r) {
    if (r.hash != hash || r.table != table || r.key_size != key.size()) return false;
    return std::equal(key.begin(), key.end(), created_values_.begin() + static_cast<std::ptrdiff_t>(r.start));
  });
}

template <class Fill>
std::span<const Value> ExecutionState::create_row(TableId table, std::span<const Value> key, std::uint64_t hash,
                                                  std::size_t width, MutationBuffer* buffer, Fill&& fill) {
  if (key.size() > width || key.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw corvane::InternalError("a created row is shorter than its key");
  }
  // Built in place after the rows created before it. `fill` may draw fresh
  // values but creates no row itself; should it fault, the values it left
  // at the end are no row's and the next row is built after them.
  const std::size_t start = created_values_.size();
  created_values_.resize(start + width);
  const std::span<Value> row(created_values_.data() + start, width);
  std::copy(key.begin(), key.end(), row.begin());
  fill(row);
  if (buffer != nullptr) buffer->stage_insert(row);
  const CreatedRow created{hash, table, static_cast<std::uint32_t>(key.size()), start, width};
  pending_rows_.insert(hash, created, [](const CreatedRow& r) { return r.hash; });
  return row;
}

void ExecutionState::reserve_created(std::size_t rows, std::size_t width) {
  if (pending_rows_.capacity() < pending_rows_.size() + rows) {
    pending_rows_.reserve(pending_rows_.size() + rows, [](const CreatedRow& r) { return r.hash; });
  }
  const std::size_t values = created_values_.size() + rows * width;
  if (created_values_.capacity() < values) created_values_.reserve(std::max(values, 2 * created_values_.capacity()));
}

namespace execution_state_detail {

Value column_of(std::span<const Value> row, ColumnId col) {
  if (col.index() >= row.size()) {
    throw corvane::InternalError(fmt::format("{} is beyond a created row of {} values", col, row.size()));
  }
  return row[col.index()];
}

// A default of lookup-or-insert with its operand resolved once per batch.
struct ResolvedDefault {
  enum class Kind : std::uint8_t { Operand, Counter, Current } kind;
  BatchOperand operand;
  CounterId counter;
  std::size_t index;
};

}  // namespace execution_state_detail

Pooled<kValueVecs> ExecutionState::predict_row(TableId table, std::span<const Value> key,
                                               std::span<const MergeVal> defaults) {
  if (auto found = get_table(table)->get_row(key)) return std::move(found->first);
  const std::span<const Value> row = created_or_new_row(table, key, defaults);
  return pooled_values(row.data(), row.size());
}

Value ExecutionState::predict_col(TableId table, std::span<const Value> key, std::span<const MergeVal> defaults,
                                  ColumnId col) {
  if (std::optional<Value> found = get_table(table)->lookup(key, col)) return *found;
  return execution_state_detail::column_of(created_or_new_row(table, key, defaults), col);
}

std::span<const Value> ExecutionState::created_or_new_row(TableId table, std::span<const Value> key,
                                                          std::span<const MergeVal> defaults) {
  const std::uint64_t hash = pending_hash(table, key);
  if (const CreatedRow* r = find_created(hash, table, key)) {
    return std::span<const Value>(created_values_).subspan(r->start, r->size);
  }
  MutationBuffer* buffer = counting_fresh_values() ? nullptr : &ensure_buffer(table);
  const std::span<const Value> row =
      create_row(table, key, hash, key.size() + defaults.size(), buffer, [&](std::span<Value> values) {
        for (std::size_t j = 0; j < defaults.size(); ++j) {
          const MergeVal& d = defaults[j];
          values[key.size() + j] = d.is_counter ? fresh_value(d.counter_id) : d.value;
        }
      });
  if (buffer != nullptr) {
    mark_pending(table);
    changed_ = true;
  }
  return row;
}

Value ExecutionState::predict_col(TableId table, std::span<const Value> key, std::optional<MergeVal> fallback,
                                  ColumnId col) {
  return predict_col(table, key, fallback ? std::span<const MergeVal>(&*fallback, 1) : std::span<const MergeVal>(), col);
}

template <bool General>
void ExecutionState::insert_default_rows(Mask& misses, std::span<const QueryEntry> key, TableId table,
                                         std::span<const WriteVal> defaults, ColumnId dst_col, std::span<Value> out,
                                         const Bindings& bindings) {
  using execution_state_detail::ResolvedDefault;
  absl::InlinedVector<ResolvedDefault, 4> resolved;
  for (const WriteVal& d : defaults) {
    ResolvedDefault r{ResolvedDefault::Kind::Operand, BatchOperand::constant(Value(0)), CounterId(0), 0};
    if (const auto* e = std::get_if<WriteVal::Entry>(&d.val)) {
      r.operand = operands_from_entries(std::span<const QueryEntry>(&e->entry, 1), bindings)[0];
      masked_batch_detail::check_columns(std::span<const BatchOperand>(&r.operand, 1), misses.size());
    } else if (const auto* c = std::get_if<WriteVal::IncCounter>(&d.val)) {
      r.kind = ResolvedDefault::Kind::Counter;
      r.counter = c->counter;
    } else {
      r.kind = ResolvedDefault::Kind::Current;
      r.index = std::get<WriteVal::CurrentVal>(d.val).index;
    }
    resolved.push_back(r);
  }
  const BatchOperands ops = operands_from_entries(key, bindings);
  // Room for every miss to create a row, so that neither the created rows
  // nor the staged ones grow within the batch.
  const std::size_t width = key.size() + resolved.size();
  const std::size_t live = misses.count_live();
  reserve_created(live, width);
  MutationBuffer* buffer = nullptr;
  if (!counting_fresh_values()) {
    buffer = &ensure_buffer(table);
    buffer->reserve(live, 0);
  }
  // The table is marked pending once, after the first row staged.
  bool marked = false;
  BasicMaskedBatch<General>(misses, ops).assign_column(out, [&](std::size_t i, std::span<const Value> k) {
    const std::uint64_t hash = pending_hash(table, k);
    if (const CreatedRow* r = find_created(hash, table, k)) {
      return execution_state_detail::column_of(std::span<const Value>(created_values_).subspan(r->start, r->size),
                                               dst_col);
    }
    const std::span<const Value> row = create_row(table, k, hash, width, buffer, [&](std::span<Value> values) {
      for (std::size_t j = 0; j < resolved.size(); ++j) {
        const ResolvedDefault& d = resolved[j];
        Value& slot = values[key.size() + j];
        switch (d.kind) {
          case ResolvedDefault::Kind::Operand:
            slot = d.operand.at(i);
            break;
          case ResolvedDefault::Kind::Counter:
            slot = fresh_value(d.counter);
            break;
          case ResolvedDefault::Kind::Current:
            if (d.index >= key.size() + j) {
              throw corvane::InternalError(
                  fmt::format("a default copies position {} of a row of {} values", d.index, key.size() + j));
            }
            slot = values[d.index];
            break;
        }
      }
    });
    if (buffer != nullptr && !marked) {
      mark_pending(table);
      changed_ = true;
      marked = true;
    }
    return execution_state_detail::column_of(row, dst_col);
  });
}

template void ExecutionState::insert_default_rows<false>(Mask&, std::span<const QueryEntry>, TableId,
                                                         std::span<const WriteVal>, ColumnId, std::span<Value>,
                                                         const Bindings&);
template void ExecutionState::insert_default_rows<true>(Mask&, std::span<const QueryEntry>, TableId,
                                                        std::span<const WriteVal>, ColumnId, std::span<Value>,
                                                        const Bindings&);

}  // namespace sarvik
