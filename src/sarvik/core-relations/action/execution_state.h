// ExecutionState: the handle through which merges, rebuilds and actions
// read the database and stage writes. Each table it writes gets a mutation
// buffer on first use; every staged write marks the table pending in the
// database. Destroying the state flushes its buffers. Each parallel task
// works on its own clone; a state and its clones share one stop flag.
//
// The rows a state creates for missing keys (through lookup-or-insert or
// the predict operations) are remembered in the state, so every later
// request for the same key in the same state gets the same row; a clone
// starts without them.
//
// A state made without a database (single-table tests and benchmarks) has
// no tables to stage into.
#pragma once

#include <absl/container/inlined_vector.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sarvik/core-relations/action/draw_tags.h"
#include "sarvik/core-relations/action/fresh_ids.h"
#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/pool.h"
#include "sarvik/core-relations/raw_table.h"
#include "sarvik/core-relations/table.h"
#include "sarvik/numeric-id/dense_id_map.h"

namespace sarvik {

class Database;
class Bindings;
class LookupMemo;
class Mask;
class WrappedTable;
struct Instr;
struct QueryEntry;
struct WriteVal;
struct BatchOperand;
using BatchOperands = absl::InlinedVector<BatchOperand, 4>;

// A default of the predict operations: a fresh value from a counter, or a
// constant.
struct MergeVal {
  static MergeVal counter(CounterId c) { return {true, c, Value(0)}; }
  static MergeVal constant(Value v) { return {false, CounterId(0), v}; }

  bool is_counter;
  CounterId counter_id;
  Value value;
};

using BufferMap = DenseIdMap<TableId, std::unique_ptr<MutationBuffer>>;

// The fresh values one counter gave a batch run out of the serial order:
// from `first` on, `drawn` of them so far, at most `limit` in a range
// reserved for it.
struct FreshDraw {
  CounterId counter;
  std::uint64_t first = 0;
  std::uint64_t drawn = 0;
  std::uint64_t limit = 0;
};

// The early-stop flag every clone of a state shares. It fills cache lines
// of its own, apart from the shared pointer's counts: a join reads it for
// every row while clones made and dropped on other threads write the
// counts, and one line holding both bounced between the cores.
struct alignas(128) StopFlag {
  std::atomic<bool> set{false};
};

class ExecutionState {
 public:
  ExecutionState() : stop_(new StopFlag) {}
  // A fresh state over `db`: no buffers, a new stop flag.
  explicit ExecutionState(Database& db) : ExecutionState() { db_ = &db; }
  // A fresh state whose buffers are given (a level merge makes them before
  // its tables leave the database).
  ExecutionState(Database& db, BufferMap buffers) : ExecutionState(db) { buffers_ = std::move(buffers); }
  ExecutionState(const ExecutionState&) = delete;
  ExecutionState& operator=(const ExecutionState&) = delete;
  ExecutionState(ExecutionState&&) noexcept = default;
  // The state given up is ended as its destructor ends it (a default
  // assignment would flush a counting state's buffers).
  ExecutionState& operator=(ExecutionState&& other) noexcept {
    if (this != &other) {
      std::destroy_at(this);
      std::construct_at(this, std::move(other));
    }
    return *this;
  }
  // Flushes the buffers, unless the state is counting (see
  // count_fresh_values).
  ~ExecutionState();

  // A state for another task: a fresh handle for each buffer, in TableId
  // order, the same database and stop flag, the changed flag clear.
  ExecutionState clone() const;

  // The state's buffer of the table, made on first use (the table must be
  // declared and in the database).
  MutationBuffer& ensure_buffer(TableId table);

  // Stages through the table's buffer (made on first use) and marks the
  // table pending.
  void stage_insert(TableId table, std::span<const Value> row);
  void stage_remove(TableId table, std::span<const Value> key);
  // As stage_insert, into a buffer that must exist already.
  void stage_insert_buffered(TableId table, std::span<const Value> row);

  // A batch whose fresh values must be the serial order's, run as a task,
  // is counted first. Counting, it draws stand-ins from each counter's
  // current value on without moving the counter; reserved, it draws only
  // from the ranges a prefix sum over the counts gave it, and faults past
  // them. Batches of a run cannot see each other (writes land at the next
  // merge, and each batch has a clone of its own), and a stand-in, at or
  // above its counter, names no row as a fresh id does, so the count is
  // what the batch draws in the serial order, and its run takes the same
  // steps with the ids in place of the stand-ins.
  //
  // So a count stages its writes as a run does, noting which staged values
  // are stand-ins (DrawTags), and keep_counted_writes makes them the run's
  // by putting in the ids. A count that meets what it does not follow (a
  // call out, the predict operations, more than 255 counters) stops
  // staging, and the batch then runs again, reserved. A counting state
  // never flushes, not even when it is destroyed: only the writes of a
  // count that is kept are handed on.
  void count_fresh_values() {
    // A count follows its draws from its first instruction on.
    adopt_scratch();
    fresh_mode_ = FreshMode::kCounting;
    fresh_.clear();
    count_stages_ = true;
  }
  void reserve_fresh_values(std::vector<FreshDraw> ranges) {
    fresh_mode_ = FreshMode::kReserved;
    fresh_ = std::move(ranges);
  }
  bool counting_fresh_values() const { return fresh_mode_ == FreshMode::kCounting; }
  // Whether the count staged all its batch's writes, so that it can stand
  // for the batch's run.
  bool count_holds_run() const { return counting_fresh_values() && count_stages_; }
  // Whether a count of the program can hold its run: it makes no call out
  // but of pure functions and comparisons, which it follows while no
  // argument holds a draw (answers_as_run).
  bool count_can_hold_run(std::span<const Instr> instrs) const;
  // Ends a count that holds its run: each staged stand-in becomes the id
  // `ranges` (the batch's, one per counter it drew from, as reserve takes
  // them) gives the draw, the tables are marked pending, and the buffers
  // flush as any state's do (when it is destroyed, so under the key of the
  // work that destroys it).
  void keep_counted_writes(std::span<const FreshDraw> ranges);
  // Hands the storage of the rows a count created to the calling thread's
  // spares and forgets its variables' draw tags, keeping only what
  // keep_counted_writes reads (the staged writes and their draws). Called
  // where the count ran, as the state then goes to whichever worker keeps
  // its writes: left to that worker, the storage went to its spares or,
  // those full, to the allocator, while the counting threads found none
  // and grew their own (at AC N = 11 on 15 threads, 45% of the counts).
  void give_back_created_rows() noexcept;
  const std::vector<FreshDraw>& fresh_draws() const { return fresh_; }
  // The table lookups of the counting run are kept in `memo`, and the
  // drawing run reads them from it rather than probing the tables again
  // (see LookupMemo for when it still probes). The memo must outlive the
  // runs.
  void record_lookups(LookupMemo& memo) {
    memo_ = &memo;
    memo_mode_ = MemoMode::kRecording;
  }
  void replay_lookups(LookupMemo& memo) {
    memo_ = &memo;
    memo_mode_ = MemoMode::kReplaying;
  }

  std::uint64_t inc_counter(CounterId counter) const;
  // The counter a state in shared mode may draw from with a plain load and
  // store, since no other thread draws meanwhile: it holds its database
  // alone, or its pool runs everything on the calling thread (one engine
  // thread; a deep plan's thread runs while its caller waits). Null when it
  // draws otherwise. For a caller that draws from it once per row.
  std::atomic<std::uint64_t>* alone_counter(CounterId counter) const;
  std::uint64_t read_counter(CounterId counter) const;
  // The counter's value before an increment, as a Value: past 32 bits the
  // id overflow fault.
  Value fresh_value(CounterId counter) const { return Value::from_usize(inc_counter(counter)); }

  // The registered function's answer for `args`, called with this state.
  std::optional<Value> call_external_func(ExternalFunctionId func, std::span<const Value> args);
  const WrappedTable& get_table(TableId table) const;
  // The table's name, or null when it has none.
  const std::string* table_name(TableId table) const;
  // The live rows of the named tables whose names do not begin with '@'
  // and, when `names` is not empty, are among `names`: what the size
  // primitive reports.
  std::uint64_t named_table_rows(std::span<const std::string_view> names) const;

  // The row of `key` in the table: its live row, else the row this state
  // created for the key, else a new row (the key, then one value per
  // default), staged and remembered.
  Pooled<kValueVecs> predict_row(TableId table, std::span<const Value> key, std::span<const MergeVal> defaults);
  // One column of that row; the table's own row is read in place.
  Value predict_col(TableId table, std::span<const Value> key, std::span<const MergeVal> defaults, ColumnId col);
  Value predict_col(TableId table, std::span<const Value> key, std::optional<MergeVal> fallback, ColumnId col);
  // predict_col for a key no stored row can have, as one holding an id
  // this state drew: the table is not probed, only the rows the state
  // created.
  Value predict_unstored_col(TableId table, std::span<const Value> key, std::span<const MergeVal> defaults,
                             ColumnId col);
  // predict_unstored_col for a key that no row this state created holds
  // either, which the caller vouches for: the row is made at once and not
  // remembered, so a later request for the key makes another row. A caller
  // that can ask for the key again keeps the row's step to find it by
  // itself; the created rows' table is then neither probed for the key nor
  // grown by it.
  Value make_unremembered_col(TableId table, std::span<const Value> key, std::span<const MergeVal> defaults,
                              ColumnId col);

  // Completes a lookup-or-insert for the live rows of `misses` (rows whose
  // key the table lacks): each gets, in its slot of `out`, column `dst_col`
  // of the row this state created for its key, created now from `defaults`
  // when there is none. The table's buffer must exist. `General` forces the
  // general masked loop. A state that follows draws sets the tag of each
  // such slot in `out_tags`, a tag per row of the batch. Where `drawn_rows`
  // is given (a flag per row of the batch), the rows whose slot is an id
  // drawn now for a row created now are flagged; the others are left.
  template <bool General = false>
  void insert_default_rows(Mask& misses, std::span<const QueryEntry> key, TableId table,
                           std::span<const WriteVal> defaults, ColumnId dst_col, std::span<Value> out,
                           const Bindings& bindings, std::span<std::uint8_t> out_tags = {},
                           std::span<std::uint8_t> drawn_rows = {});

  void trigger_early_stop() noexcept { stop_->set.store(true, std::memory_order_relaxed); }
  bool should_stop() const noexcept { return stop_->set.load(std::memory_order_relaxed); }

  bool changed() const { return changed_; }
  // Marks the state as the only one at work on its database until it is
  // ended: shared stores it writes through (the containers) need not lock,
  // nor its draws from the counters.
  // A clone does not inherit it.
  void hold_database_alone() { alone_ = true; }
  bool holds_database_alone() const { return alone_; }
  // The number of rows this state created for missing keys.
  std::size_t pending_row_count() const { return pending_rows_.size(); }
  // Room for `rows` more rows created for missing keys, `values` values in
  // all, for a caller that knows how many keys it may look up one at a
  // time: those rows are otherwise made one by one, their table and values
  // doubling up to their number, each time rehashing or moving all made
  // before.
  void reserve_created_rows(std::size_t rows, std::size_t values);
  // Room for `rows` more rows staged into `table`, as reserve_created_rows.
  void reserve_staged_inserts(TableId table, std::size_t rows);

  // Starts a program's run over a batch: the ids the run before drew are
  // forgotten, as its variables are not this run's. run_instrs starts each
  // of its runs; a caller that runs the instructions one by one starts the
  // run first.
  void start_program() noexcept { fresh_ids_.reset(); }
  // Runs one action instruction over the live rows of the batch, killing
  // the rows it rejects and binding its output variable.
  void run_instr(const Instr& instr, Mask& mask, Bindings& bindings);
  // Runs a program over the batch and returns how many matches survive it.
  // A batch that binds no variable is one match, so a rule without
  // variables fires once.
  std::size_t run_instrs(std::span<const Instr> instrs, Bindings& bindings);

  Database* database() const { return db_; }

 private:
  // A clone's start: the flag is shared, not made and then replaced, which
  // took a heap block per batch on the thread feeding a parallel run.
  ExecutionState(Database* db, std::shared_ptr<StopFlag> stop) : db_(db), stop_(std::move(stop)) {}
  // Marks the table pending unless this state did so since the last drain:
  // a mark per staged row would make every task of a parallel run contend
  // on the list. A count only notes the table, for keep_counted_writes.
  void mark_pending(TableId table);
  // Whether staged writes go to the buffers: always, but in a count that
  // stopped staging.
  bool stages_writes() const { return fresh_mode_ != FreshMode::kCounting || count_stages_; }
  // Whether draws are followed: in a count that stages.
  bool tracks_draws() const { return count_holds_run(); }
  void stop_count_staging() const { count_stages_ = false; }
  // Whether a count follows a call of the function over `arity`
  // arguments: it is pure, or a comparison of two values.
  bool follows_calls_of(ExternalFunctionId func, std::size_t arity) const;
  // Whether a counted call answers as the run's: its function is followed
  // and none of its arguments holds a draw, so that its answers are the
  // run's, none of them a draw.
  bool answers_as_run(ExternalFunctionId func, std::span<const QueryEntry> args) const;
  // The tag of the draw just made from `counter` (see DrawTags).
  std::uint8_t draw_tag(CounterId counter) const;
  // Stages the live rows of `ops`, noting their draws (`entries` gives
  // the operands' variables) when the state follows them; `keep(i)` picks
  // the rows. The buffer is found and the table marked once, at the first
  // row staged.
  template <class Keep>
  void stage_rows(TableId table, bool removal, Mask& mask, std::span<const QueryEntry> entries,
                  const BatchOperands& ops, Keep&& keep);

  // A created row: the hash of its table and key, and where its values
  // (the key first) sit in `created_values_`. The table compares keys in
  // place there, so a lookup builds no key of its own.
  struct CreatedRow {
    std::uint64_t hash = 0;
    TableId table;
    std::uint32_t key_size = 0;
    std::size_t start = 0;
    std::size_t size = 0;
  };
  // What a state keeps of the rows it created and the draws it followed,
  // handed on to the next state that creates a row on the same thread:
  // every action batch runs on a state of its own, and growing these from
  // nothing in each, then freeing them on whichever worker ended the state,
  // had the workers of a parallel run contending for the allocator.
  struct Scratch {
    RawTable<CreatedRow> rows;
    std::vector<Value> values;
    std::vector<std::uint8_t> tags;
    DrawTags draws;
  };
  // The thread's spare scratch; null once the thread's locals are being
  // destroyed.
  static std::vector<Scratch>* spare_scratch() noexcept;
  // Takes a spare scratch, if the thread has one, before the first row.
  void adopt_scratch();
  // The thread's spares when this state's scratch may join them (it has
  // grown, is small, and there is room); else null.
  std::vector<Scratch>* spares_taking_scratch() const noexcept;
  // Gives the scratch to the thread's spares, if it is small and there is
  // room; never throws.
  void give_back_scratch() noexcept;
  static std::uint64_t pending_hash(TableId table, std::span<const Value> key);
  CreatedRow* find_created(std::uint64_t hash, TableId table, std::span<const Value> key);

  // The row this state created for the key, else a new one from the
  // defaults.
  std::span<const Value> created_or_new_row(TableId table, std::span<const Value> key,
                                            std::span<const MergeVal> defaults);
  // A new row for the key from the defaults, staged, and remembered under
  // `hash`.
  std::span<const Value> new_row(TableId table, std::span<const Value> key, std::uint64_t hash,
                                 std::span<const MergeVal> defaults);
  // Builds a row of `width` values, the key first, whose other values
  // fill(row, tags) writes, with the tag of every value of the row when
  // the state follows draws (`tags` is empty otherwise); stages it into `buffer` (none when the state does not stage) and
  // remembers it under the key, whose pending_hash is `hash` and for which
  // no row was created yet. The caller marks the table pending. The span
  // lasts until the next row is created.
  template <class Fill>
  std::span<const Value> create_row(TableId table, std::span<const Value> key, std::uint64_t hash,
                                    std::size_t width,
                                    MutationBuffer* buffer, Fill&& fill);
  // Room for `rows` more created rows, `values` values in all; `doubling`
  // for a caller that asks per batch, so that its batches move the values
  // a few times only.
  void reserve_created(std::size_t rows, std::size_t values, bool doubling);
  // Room for one more created row of `width` values, where there was none.
  void grow_created(std::size_t width);

  enum class FreshMode : std::uint8_t { kShared, kCounting, kReserved };
  std::uint64_t draw_apart(CounterId counter) const;

  // The table lookup of a lookup instruction, through the memo when the
  // state keeps or reads one. No key holding a draw is looked up: a
  // stand-in, as the fresh id it stands for, is in no table, so the row
  // misses without a probe (a count follows its draws in `draws_`, any
  // other run in `fresh_ids_`).
  void lookup_rows(const Instr& instr, TableId table, Mask& mask, Bindings& bindings, std::span<const QueryEntry> key,
                   ColumnId col, Variable dst);
  enum class MemoMode : std::uint8_t { kOff, kRecording, kReplaying };

  BufferMap buffers_;
  // Drawn through the const counter calls, as the database's counters are.
  FreshMode fresh_mode_ = FreshMode::kShared;
  mutable std::vector<FreshDraw> fresh_;
  // A count's: whether it still stages, the tables it staged into (marked
  // pending only if its writes are kept), its draws followed, and the tags
  // of its created rows, beside `created_values_`.
  mutable bool count_stages_ = false;
  std::vector<TableId> count_marks_;
  DrawTags draws_;
  std::vector<std::uint8_t> created_tags_;
  // The ids the running program drew, when it is no count that follows
  // them; reset by every run of a program.
  FreshIds fresh_ids_;
  MemoMode memo_mode_ = MemoMode::kOff;
  LookupMemo* memo_ = nullptr;
  // The created rows back to back, each built in place, so that creating
  // one allocates nothing once the vectors have grown. The first
  // `created_size_` values are rows; the vector is sized to its room, so
  // that a row is placed without a resize call per row.
  RawTable<CreatedRow> pending_rows_;
  std::vector<Value> created_values_;
  std::size_t created_size_ = 0;
  // Per table, 1 + the pending list's epoch when this state last marked it.
  DenseIdMap<TableId, std::uint64_t> marked_;
  Database* db_ = nullptr;
  std::shared_ptr<StopFlag> stop_;
  bool changed_ = false;
  bool alone_ = false;
};

}  // namespace sarvik
