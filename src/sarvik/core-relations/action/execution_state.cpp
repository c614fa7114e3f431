// The database side of execution states: buffers made on first use,
// pending marks, counters, clones, and the rows a state creates for
// missing keys.
#include "sarvik/core-relations/action/execution_state.h"

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/masked_batch.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/hash.h"

namespace sarvik {

ExecutionState ExecutionState::clone() const {
  ExecutionState copy(db_, stop_);
  for (std::size_t i = 0; i < buffers_.slot_count(); ++i) {
    const TableId id = TableId::from_usize(i);
    if (const std::unique_ptr<MutationBuffer>* b = buffers_.get(id)) copy.buffers_.insert(id, (*b)->fresh_handle());
  }
  return copy;
}

ExecutionState::~ExecutionState() {
  give_back_scratch();
  if (!counting_fresh_values()) return;
  for (auto&& [table, buffer] : buffers_) {
    if (buffer != nullptr) buffer->discard();
  }
}

namespace {

// Spare scratches a thread keeps, and the most values and table slots one
// may hold: enough for the states a worker has alive at once, and for
// batches of 128 rows of a program that creates a dozen rows a match, as a
// proof run's rewrites and rebuild rules do (their terms and the proof
// terms over them), so that what a thread keeps stays small (some 130 KiB
// a scratch) and a small state does not empty a much larger table of a
// state before it. Below those sizes a quarter of a proof run's states had
// kept none and grown their own, doubling and rehashing from nothing.
constexpr std::size_t kSpareScratches = 4;
constexpr std::size_t kSpareScratchValues = 16384;
constexpr std::size_t kSpareScratchSlots = 2048;

// Trivially destroyed, so still readable while the thread's other locals
// (the list itself among them) are destroyed.
thread_local bool spare_scratch_closed = false;

}  // namespace

std::vector<ExecutionState::Scratch>* ExecutionState::spare_scratch() noexcept {
  if (spare_scratch_closed) return nullptr;
  struct List {
    List() { items.reserve(kSpareScratches); }
    ~List() { spare_scratch_closed = true; }
    std::vector<Scratch> items;
  };
  try {
    thread_local List list;
    return &list.items;
  } catch (...) {
    return nullptr;
  }
}

void ExecutionState::adopt_scratch() {
  std::vector<Scratch>* spare = spare_scratch();
  if (spare == nullptr || spare->empty()) return;
  Scratch& s = spare->back();
  // Each part only where the state has not started its own.
  if (pending_rows_.slot_count() == 0) pending_rows_ = std::move(s.rows);
  if (created_values_.capacity() == 0) created_values_ = std::move(s.values);
  if (created_tags_.capacity() == 0) created_tags_ = std::move(s.tags);
  if (draws_.empty()) draws_ = std::move(s.draws);
  spare->pop_back();
}

std::vector<ExecutionState::Scratch>* ExecutionState::spares_taking_scratch() const noexcept {
  if (created_values_.capacity() == 0 || created_values_.size() > kSpareScratchValues ||
      pending_rows_.slot_count() > kSpareScratchSlots) {
    return nullptr;
  }
  std::vector<Scratch>* spare = spare_scratch();
  return spare != nullptr && spare->size() < kSpareScratches ? spare : nullptr;
}

void ExecutionState::give_back_scratch() noexcept {
  std::vector<Scratch>* spare = spares_taking_scratch();
  if (spare == nullptr) return;
  // The values and tags past a row are written before they are read, so
  // only the table and the draws are emptied.
  pending_rows_.clear();
  draws_.clear();
  spare->push_back(Scratch{std::move(pending_rows_), std::move(created_values_), std::move(created_tags_),
                           std::move(draws_)});
}

void ExecutionState::give_back_created_rows() noexcept {
  std::vector<Scratch>* spare = spares_taking_scratch();
  if (spare == nullptr) return;
  // The state keeps none of it: its rows are not looked up again. The
  // staged draws stay for keep_counted_writes, so the next state here
  // grows its own.
  RawTable<CreatedRow> rows = std::exchange(pending_rows_, RawTable<CreatedRow>{});
  rows.clear();
  draws_.forget_columns();
  spare->push_back(
      Scratch{std::move(rows), std::exchange(created_values_, {}), std::exchange(created_tags_, {}), DrawTags{}});
  created_size_ = 0;
}

bool ExecutionState::count_can_hold_run(std::span<const Instr> instrs) const {
  return std::none_of(instrs.begin(), instrs.end(), [&](const Instr& instr) {
    if (const auto* call = std::get_if<Instr::CallExternal>(&instr.op)) {
      return !follows_calls_of(call->func, call->args.size());
    }
    return std::holds_alternative<Instr::LookupWithFallback>(instr.op) ||
           std::holds_alternative<Instr::CallExternalWithFallback>(instr.op);
  });
}

bool ExecutionState::follows_calls_of(ExternalFunctionId func, std::size_t arity) const {
  if (db_ == nullptr) return false;
  const ExternalFunction& f = db_->external_function(func);
  return f.pure() || (arity == 2 && f.comparison().has_value());
}

bool ExecutionState::answers_as_run(ExternalFunctionId func, std::span<const QueryEntry> args) const {
  if (!follows_calls_of(func, args.size())) return false;
  return std::all_of(args.begin(), args.end(), [&](const QueryEntry& e) { return draws_.of_entry(e) == nullptr; });
}

void ExecutionState::keep_counted_writes(std::span<const FreshDraw> ranges) {
  if (!count_holds_run()) throw corvane::InternalError("a count that stopped staging cannot stand for its run");
  // The tag's counter: its stand-ins began at the count's `first`, its ids
  // begin at the range's.
  std::vector<std::int64_t> shift(fresh_.size());
  for (std::size_t t = 0; t < fresh_.size(); ++t) {
    const FreshDraw& drawn = fresh_[t];
    auto range =
        std::find_if(ranges.begin(), ranges.end(), [&](const FreshDraw& r) { return r.counter == drawn.counter; });
    if (range == ranges.end() || range->limit != drawn.drawn) {
      throw corvane::InternalError(fmt::format("a batch was given other ids of {} than it had counted", drawn.counter));
    }
    shift[t] = static_cast<std::int64_t>(range->first) - static_cast<std::int64_t>(drawn.first);
  }
  for (StagedDraws& d : draws_.staged()) {
    // A list found for a batch that then staged nothing names no buffer.
    if (d.values.empty()) continue;
    for (std::size_t k = 0; k < d.values.size(); ++k) {
      Value& v = d.values[k].value;
      v = Value::from_usize(static_cast<std::size_t>(static_cast<std::int64_t>(v.raw()) + shift[d.tags[k] - 1]));
    }
    (*buffers_.get(d.table))->rewrite_staged(d.removal, d.values);
  }
  fresh_mode_ = FreshMode::kShared;
  fresh_.clear();
  count_stages_ = false;
  for (TableId table : std::exchange(count_marks_, {})) mark_pending(table);
}

std::uint8_t ExecutionState::draw_tag(CounterId counter) const {
  for (std::size_t t = 0; t < fresh_.size(); ++t) {
    if (fresh_[t].counter == counter) {
      if (t < 255) return static_cast<std::uint8_t>(t + 1);
      stop_count_staging();
      return 0;
    }
  }
  throw corvane::InternalError(fmt::format("{} was not drawn from", counter));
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
  if (counting_fresh_values()) {
    if (std::find(count_marks_.begin(), count_marks_.end(), table) == count_marks_.end()) count_marks_.push_back(table);
    return;
  }
  NotificationList<TableId>& pending = db_->pending();
  const std::uint64_t stamp = pending.epoch() + 1;
  if (const std::uint64_t* last = marked_.get(table); last != nullptr && *last == stamp) return;
  pending.notify(table);
  marked_.insert(table, stamp);
}

void ExecutionState::stage_insert(TableId table, std::span<const Value> row) {
  if (!stages_writes()) return;
  ensure_buffer(table).stage_insert(row);
  mark_pending(table);
  changed_ = true;
}

void ExecutionState::stage_remove(TableId table, std::span<const Value> key) {
  if (!stages_writes()) return;
  ensure_buffer(table).stage_remove(key);
  mark_pending(table);
  changed_ = true;
}

void ExecutionState::stage_insert_buffered(TableId table, std::span<const Value> row) {
  if (!stages_writes()) return;
  std::unique_ptr<MutationBuffer>* b = buffers_.get(table);
  if (b == nullptr) throw corvane::InternalError(fmt::format("no mutation buffer for {} was made", table));
  (*b)->stage_insert(row);
  mark_pending(table);
  changed_ = true;
}

std::uint64_t ExecutionState::inc_counter(CounterId counter) const {
  if (db_ == nullptr) throw corvane::InternalError("an execution state without a database has no counters");
  // A parallel run lets batches read a steady counter in any order.
  if (db_->counters().steady(counter)) throw corvane::InternalError(fmt::format("{} moves only between runs", counter));
  if (fresh_mode_ != FreshMode::kShared) return draw_apart(counter);
  if (alone_) return db_->counters().inc_alone(counter);
  return db_->counters().inc(counter);
}

std::atomic<std::uint64_t>* ExecutionState::alone_counter(CounterId counter) const {
  if (db_ == nullptr || fresh_mode_ != FreshMode::kShared) return nullptr;
  if (!alone_ && !pool_runs_on_caller_alone()) return nullptr;
  return &db_->counters().alone_cell(counter);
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
  // What a function does with the state is not followed.
  stop_count_staging();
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
                                                  std::size_t width,
                                                  MutationBuffer* buffer, Fill&& fill) {
  if (key.size() > width || key.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw corvane::InternalError("a created row is shorter than its key");
  }
  // Built in place after the rows created before it. `fill` may draw fresh
  // values but creates no row itself; should it fault, the values it left
  // at the end are no row's and the next row is built after them.
  const std::size_t start = created_size_;
  if (created_values_.size() < start + width) [[unlikely]] grow_created(width);
  created_size_ = start + width;
  const std::span<Value> row(created_values_.data() + start, width);
  std::copy(key.begin(), key.end(), row.begin());
  std::span<std::uint8_t> tags;
  if (tracks_draws()) {
    // Grown as the values grow, not per row; `fill` sets every tag of the
    // row.
    if (created_tags_.size() < start + width) created_tags_.resize(created_values_.size());
    tags = std::span<std::uint8_t>(created_tags_.data() + start, width);
  }
  fill(row, tags);
  // `fill` may have stopped the count's staging (a draw past 255 counters).
  if (buffer != nullptr && stages_writes()) buffer->stage_insert(row);
  const CreatedRow created{hash, table, static_cast<std::uint32_t>(key.size()), start, width};
  pending_rows_.insert(hash, created, [](const CreatedRow& r) { return r.hash; });
  return row;
}

void ExecutionState::reserve_created(std::size_t rows, std::size_t values, bool doubling) {
  if (created_values_.capacity() == 0) adopt_scratch();
  if (pending_rows_.capacity() < pending_rows_.size() + rows) {
    pending_rows_.reserve(pending_rows_.size() + rows, [](const CreatedRow& r) { return r.hash; });
  }
  const std::size_t needed = created_size_ + values;
  if (created_values_.size() >= needed) return;
  created_values_.resize(doubling ? std::max(needed, 2 * created_values_.size()) : needed);
}

void ExecutionState::reserve_created_rows(std::size_t rows, std::size_t values) {
  reserve_created(rows, values, false);
}

void ExecutionState::reserve_staged_inserts(TableId table, std::size_t rows) {
  if (rows == 0 || !stages_writes()) return;
  ensure_buffer(table).reserve(rows, 0);
}

void ExecutionState::grow_created(std::size_t width) {
  if (created_values_.capacity() == 0) adopt_scratch();
  created_values_.resize(std::max(created_size_ + width, 2 * created_values_.size()));
}

namespace execution_state_detail {

[[noreturn, gnu::noinline, gnu::cold]] void fault_beyond_row(std::span<const Value> row, ColumnId col) {
  throw corvane::InternalError(fmt::format("{} is beyond a created row of {} values", col, row.size()));
}

// Read once per created row: the check stays inline, the message out of it.
inline Value column_of(std::span<const Value> row, ColumnId col) {
  if (col.index() >= row.size()) [[unlikely]] fault_beyond_row(row, col);
  return row[col.index()];
}

// A default of lookup-or-insert with its operand resolved once per batch.
struct ResolvedDefault {
  enum class Kind : std::uint8_t { Operand, Counter, Current } kind;
  BatchOperand operand;
  CounterId counter;
  // A counter's cell when the state draws from it alone (alone_counter).
  std::atomic<std::uint64_t>* alone = nullptr;
  std::size_t index;
  // A counter's draw tag, once drawn from in a count.
  std::uint8_t tag = 0;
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

Value ExecutionState::predict_unstored_col(TableId table, std::span<const Value> key,
                                           std::span<const MergeVal> defaults, ColumnId col) {
  return execution_state_detail::column_of(created_or_new_row(table, key, defaults), col);
}

std::span<const Value> ExecutionState::created_or_new_row(TableId table, std::span<const Value> key,
                                                          std::span<const MergeVal> defaults) {
  const std::uint64_t hash = pending_hash(table, key);
  if (const CreatedRow* r = find_created(hash, table, key)) {
    return std::span<const Value>(created_values_).subspan(r->start, r->size);
  }
  return new_row(table, key, hash, defaults);
}

Value ExecutionState::make_unremembered_col(TableId table, std::span<const Value> key,
                                            std::span<const MergeVal> defaults, ColumnId col) {
  // No one reads a row that is not remembered but its buffer, which copies
  // it: it is built here rather than among the created rows, whose room a
  // long list of ground facts had filled and paged in row by row for
  // nothing. Draws, staging and marks follow new_row's order.
  stop_count_staging();
  MutationBuffer* buffer = stages_writes() ? &ensure_buffer(table) : nullptr;
  absl::InlinedVector<Value, 8> row(key.begin(), key.end());
  for (const MergeVal& d : defaults) row.push_back(d.is_counter ? fresh_value(d.counter_id) : d.value);
  if (buffer != nullptr) {
    buffer->stage_insert(row);
    mark_pending(table);
    changed_ = true;
  }
  return execution_state_detail::column_of(row, col);
}

std::span<const Value> ExecutionState::new_row(TableId table, std::span<const Value> key, std::uint64_t hash,
                                               std::span<const MergeVal> defaults) {
  // The predict operations are not followed: a count that meets them
  // leaves its batch to run again.
  stop_count_staging();
  MutationBuffer* buffer = stages_writes() ? &ensure_buffer(table) : nullptr;
  const std::span<const Value> row =
      create_row(table, key, hash, key.size() + defaults.size(), buffer, [&](std::span<Value> values, auto) {
        for (std::size_t j = 0; j < defaults.size(); ++j) {
          const MergeVal& d = defaults[j];
          values[key.size() + j] = d.is_counter ? fresh_value(d.counter_id) : d.value;
        }
      });
  if (buffer != nullptr && stages_writes()) {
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
                                         const Bindings& bindings, std::span<std::uint8_t> out_tags,
                                         std::span<std::uint8_t> drawn_rows) {
  using execution_state_detail::ResolvedDefault;
  absl::InlinedVector<ResolvedDefault, 4> resolved;
  for (const WriteVal& d : defaults) {
    ResolvedDefault r{ResolvedDefault::Kind::Operand, BatchOperand::constant(Value(0)), CounterId(0), nullptr, 0, 0};
    if (const auto* e = std::get_if<WriteVal::Entry>(&d.val)) {
      r.operand = operands_from_entries(std::span<const QueryEntry>(&e->entry, 1), bindings)[0];
      masked_batch_detail::check_columns(std::span<const BatchOperand>(&r.operand, 1), misses.size());
    } else if (const auto* c = std::get_if<WriteVal::IncCounter>(&d.val)) {
      r.kind = ResolvedDefault::Kind::Counter;
      r.counter = c->counter;
      // Found once per batch: at one thread each of a proof run's five
      // million draws had been a locked add, behind two calls and the
      // counter's lookup.
      r.alone = alone_counter(c->counter);
    } else {
      r.kind = ResolvedDefault::Kind::Current;
      r.index = std::get<WriteVal::CurrentVal>(d.val).index;
    }
    resolved.push_back(r);
  }
  // Whether the slot of a row created now is a fresh id.
  const bool dst_drawn = dst_col.index() >= key.size() && dst_col.index() < key.size() + resolved.size() &&
                         resolved[dst_col.index() - key.size()].kind == ResolvedDefault::Kind::Counter;
  if (!dst_drawn) drawn_rows = {};
  if (!drawn_rows.empty() && drawn_rows.size() < misses.size()) {
    throw corvane::InternalError("a lookup-or-insert has fewer flags of drawn rows than rows");
  }
  const BatchOperands ops = operands_from_entries(key, bindings);
  // Room for every miss to create a row, so that neither the created rows
  // nor the staged ones grow within the batch.
  const std::size_t width = key.size() + resolved.size();
  const std::size_t live = misses.count_live();
  reserve_created(live, live * width, true);
  MutationBuffer* buffer = nullptr;
  // Where the next row staged lands among the buffer's, for its draws.
  std::size_t staged_at = 0;
  StagedDraws* staged_draws = nullptr;
  if (stages_writes()) {
    buffer = &ensure_buffer(table);
    buffer->reserve(live, 0);
    staged_at = buffer->staged_count(false);
    if (tracks_draws()) {
      staged_draws = &draws_.staged_into(table, false);
      staged_draws->reserve_more(live * width);
    }
  }
  // The draws the key and the operand defaults carry, when followed.
  DrawTags::EntryTags key_tags;
  DrawTags::EntryTags default_tags(resolved.size(), nullptr);
  if (tracks_draws()) {
    if (out_tags.size() < misses.size()) throw corvane::InternalError("a followed lookup-or-insert has no tags to set");
    key_tags = draws_.of_entries(key);
    for (std::size_t j = 0; j < defaults.size(); ++j) {
      if (const auto* e = std::get_if<WriteVal::Entry>(&defaults[j].val)) {
        default_tags[j] = draws_.of_entries(std::span<const QueryEntry>(&e->entry, 1))[0];
      }
    }
  }
  auto tag_of = [](const std::uint8_t* tags, std::size_t i) -> std::uint8_t { return tags == nullptr ? 0 : tags[i]; };
  // The table is marked pending once, after the first row staged.
  bool marked = false;
  BasicMaskedBatch<General>(misses, ops).assign_column(out, [&](std::size_t i, std::span<const Value> k) {
    const std::uint64_t hash = pending_hash(table, k);
    if (const CreatedRow* r = find_created(hash, table, k)) {
      const Value v = execution_state_detail::column_of(
          std::span<const Value>(created_values_).subspan(r->start, r->size), dst_col);
      if (tracks_draws()) out_tags[i] = created_tags_[r->start + dst_col.index()];
      return v;
    }
    const std::span<const Value> row =
        create_row(table, k, hash, width, buffer, [&](std::span<Value> values, std::span<std::uint8_t> tags) {
          if (!tags.empty()) {
            for (std::size_t j = 0; j < key.size(); ++j) tags[j] = tag_of(key_tags[j], i);
          }
          for (std::size_t j = 0; j < resolved.size(); ++j) {
            ResolvedDefault& d = resolved[j];
            const std::size_t at = key.size() + j;
            Value& slot = values[at];
            switch (d.kind) {
              case ResolvedDefault::Kind::Operand:
                slot = d.operand.at(i);
                if (!tags.empty()) tags[at] = tag_of(default_tags[j], i);
                break;
              case ResolvedDefault::Kind::Counter:
                slot = d.alone != nullptr ? Value::from_usize(Counters::inc_alone_at(*d.alone))
                                          : fresh_value(d.counter);
                if (!tags.empty()) {
                  // The counter's tag is known from its first draw on.
                  if (d.tag == 0) d.tag = draw_tag(d.counter);
                  tags[at] = d.tag;
                }
                break;
              case ResolvedDefault::Kind::Current:
                if (d.index >= at) {
                  throw corvane::InternalError(
                      fmt::format("a default copies position {} of a row of {} values", d.index, at));
                }
                slot = values[d.index];
                if (!tags.empty()) tags[at] = tags[d.index];
                break;
            }
          }
        });
    const Value v = execution_state_detail::column_of(row, dst_col);
    if (!drawn_rows.empty()) drawn_rows[i] = 1;
    if (buffer == nullptr || !stages_writes()) return v;
    if (!marked) {
      mark_pending(table);
      changed_ = true;
      marked = true;
    }
    if (tracks_draws()) {
      const std::uint8_t* tags = created_tags_.data() + (row.data() - created_values_.data());
      for (std::size_t j = 0; j < row.size(); ++j) {
        if (tags[j] != 0) staged_draws->note(staged_at, j, tags[j], row[j]);
      }
      out_tags[i] = tags[dst_col.index()];
    }
    ++staged_at;
    return v;
  });
}

template void ExecutionState::insert_default_rows<false>(Mask&, std::span<const QueryEntry>, TableId,
                                                         std::span<const WriteVal>, ColumnId, std::span<Value>,
                                                         const Bindings&, std::span<std::uint8_t>,
                                                         std::span<std::uint8_t>);
template void ExecutionState::insert_default_rows<true>(Mask&, std::span<const QueryEntry>, TableId,
                                                        std::span<const WriteVal>, ColumnId, std::span<Value>,
                                                        const Bindings&, std::span<std::uint8_t>,
                                                        std::span<std::uint8_t>);

}  // namespace sarvik
