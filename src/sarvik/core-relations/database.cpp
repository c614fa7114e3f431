// The database: declaring tables, counters and external functions, the
// merge of staged writes level by level, rebuilds, size estimates and the
// constraints an atom answers from cached indexes.
#include "sarvik/core-relations/database.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/displaced_wrapper.h"
#include "sarvik/core-relations/pool.h"
#include "sarvik/core-relations/sorted_writes_wrapper.h"

namespace sarvik {

Counters::Counters(const Counters& other) : steady_(other.steady_) {
  cells_.reserve(other.cells_.size());
  for (const auto& c : other.cells_) cells_.push_back(std::make_unique<std::atomic<std::uint64_t>>(c->load()));
}

CounterId Counters::add() {
  CounterId id = CounterId::from_usize(cells_.size());
  cells_.push_back(std::make_unique<std::atomic<std::uint64_t>>(0));
  steady_.push_back(false);
  return id;
}

CounterId Counters::add_steady() {
  const CounterId id = add();
  steady_.back() = true;
  return id;
}

std::atomic<std::uint64_t>& Counters::cell(CounterId id) const {
  if (id.index() >= cells_.size()) throw corvane::InternalError(fmt::format("{} was never created", id));
  return *cells_[id.index()];
}

TableInfo::TableInfo(WrappedTable t, std::optional<std::string> n)
    : spec(t->spec()),
      table(std::move(t)),
      name(n ? std::make_shared<const std::string>(std::move(*n)) : nullptr),
      key_cache(std::make_unique<ReadOptimizedLock<KeyCache>>()),
      value_cache(std::make_unique<ReadOptimizedLock<ValueCache>>()) {}

TableInfo::TableInfo(const TableInfo& other) : TableInfo(other, other.table) {}

TableInfo::TableInfo(const TableInfo& other, WithoutStagedWrites)
    : TableInfo(other, other.table.copy_without_staged_writes()) {}

TableInfo::TableInfo(const TableInfo& other, WrappedTable copied)
    : spec(other.spec),
      table(std::move(copied)),
      name(other.name),
      id(other.id),
      index_reads(other.index_reads),
      key_cache(std::make_unique<ReadOptimizedLock<KeyCache>>()),
      value_cache(std::make_unique<ReadOptimizedLock<ValueCache>>()) {
  // Each source index is brought up to date with its table first.
  for (auto& [cols, index] : other.key_cache->unsynchronized()) {
    index->get(other.table);
    key_cache->unsynchronized().emplace_back(cols, std::make_shared<CachedKeyIndex>(*index));
  }
  for (auto& [col, index] : other.value_cache->unsynchronized()) {
    index->get(other.table);
    value_cache->unsynchronized().emplace_back(col, std::make_shared<CachedValueIndex>(*index));
  }
}

void TableInfo::list_index_reads(TableId table_id, std::shared_ptr<NotificationList<TableId>> reads) {
  id = table_id;
  index_reads = std::move(reads);
}

std::shared_ptr<CachedValueIndex> TableInfo::value_index(ColumnId col) {
  if (index_reads) index_reads->notify(id);
  {
    auto read = value_cache->read();
    for (const auto& [c, index] : *read) {
      if (c == col) return index;
    }
  }
  auto write = value_cache->lock();
  for (const auto& [c, index] : *write) {
    if (c == col) return index;
  }
  write->emplace_back(col, std::make_shared<CachedValueIndex>(std::vector<ColumnId>{col}));
  return write->back().second;
}

bool TableInfo::has_value_index(ColumnId col) const {
  auto read = value_cache->read();
  return std::any_of(read->begin(), read->end(), [&](const auto& entry) { return entry.first == col; });
}

std::shared_ptr<CachedKeyIndex> TableInfo::key_index(std::span<const ColumnId> cols) {
  auto same = [&](const std::vector<ColumnId>& c) { return std::equal(c.begin(), c.end(), cols.begin(), cols.end()); };
  if (index_reads) index_reads->notify(id);
  {
    auto read = key_cache->read();
    for (const auto& [c, index] : *read) {
      if (same(c)) return index;
    }
  }
  auto write = key_cache->lock();
  for (const auto& [c, index] : *write) {
    if (same(c)) return index;
  }
  std::vector<ColumnId> key(cols.begin(), cols.end());
  write->emplace_back(key, std::make_shared<CachedKeyIndex>(key));
  return write->back().second;
}

void TableInfo::reset_indexes() {
  auto check = [](long uses) {
    if (uses != 1) throw corvane::InternalError("a cached index is still held outside its cache");
  };
  for (auto& [col, index] : value_cache->unsynchronized()) {
    check(index.use_count());
    index->reset();
  }
  for (auto& [cols, index] : key_cache->unsynchronized()) {
    check(index.use_count());
    index->reset();
  }
}

Database::Database()
    : pending_(std::make_shared<NotificationList<TableId>>()),
      index_reads_(std::make_shared<NotificationList<TableId>>()) {}

Database::Database(const Database& other)
    : tables_(other.tables_),
      counters_(other.counters_),
      external_functions_(other.external_functions_.copy_with([](const std::shared_ptr<ExternalFunction>& f) {
        return f->shareable() ? f : std::shared_ptr<ExternalFunction>(f->clone());
      })),
      container_values_(other.container_values_),
      graph_(other.graph_),
      base_values_(other.base_values_),
      pending_(other.pending_),
      size_estimate_(other.size_estimate_),
      index_reads_(other.index_reads_),
      touched_(other.touched_),
      is_touched_(other.is_touched_),
      counted_(other.counted_) {
  // Whoever next writes a shared table takes over its staged writes; so
  // writes staged before the copy, which both sides hold, are copied now.
  for (std::size_t i = 0; i < tables_.slot_count(); ++i) {
    std::shared_ptr<TableInfo>* slot = tables_.get(TableId::from_usize(i));
    if (slot != nullptr && (*slot)->table->has_staged_writes()) *slot = std::make_shared<TableInfo>(**slot);
  }
}

Database::~Database() = default;

Database::CallerPoolsTrim::~CallerPoolsTrim() {
  // What a small database leaves is kept for the next: detection leases
  // and drops one per group of constraints, and each would otherwise make
  // its temporaries anew. A pool refuses to be cleared while in use; none
  // is while a database drops, and were one, its objects would only stay
  // kept.
  constexpr std::uint64_t kKeptOnDrop = kMiB;
  try {
    PoolSet& pools = with_pool_set();
    if (pools.total_bytes() > kKeptOnDrop) pools.clear();
  } catch (...) {
  }
}

TableId Database::add_table(std::unique_ptr<Table> table, std::optional<std::string> name,
                            std::span<const TableId> dependencies, std::span<const TableId> write_targets) {
  const TableId id = tables_.next_id();
  WrappedTable wrapped = [&] {
    if (table->type_id() == SortedWritesTable::kKind) {
      return WrappedTable(std::move(table), std::make_unique<SortedWritesWrapper>());
    }
    if (table->type_id() == DisplacedTable::kKind) {
      return WrappedTable(std::move(table), std::make_unique<DisplacedWrapper>());
    }
    throw corvane::InternalError("a table of an unknown kind was declared");
  }();
  auto info = std::make_shared<TableInfo>(std::move(wrapped), std::move(name));
  info->list_index_reads(id, index_reads_);
  tables_.insert(id, std::move(info));
  graph_.add_table(id, dependencies, write_targets);
  mark_touched(id);
  return id;
}

TableInfo& Database::get_table_info(TableId id) {
  TableInfo* info = find_table(id);
  if (info == nullptr) throw corvane::InternalError("must access a table that has been declared in this database");
  return *info;
}

const TableInfo& Database::get_table_info(TableId id) const {
  const TableInfo* info = find_table(id);
  if (info == nullptr) throw corvane::InternalError("must access a table that has been declared in this database");
  return *info;
}

std::size_t Database::estimate_size(TableId id, std::optional<ScanConstraint> c) const {
  const TableInfo* info = find_table(id);
  if (info == nullptr) throw corvane::InternalError("table must be declared in the current database");
  const Table& t = info->table.table();
  if (!c) return t.len();
  std::optional<Subset> rows = t.constraint_subset(*c);
  if (!rows) rows = t.filter(t.keep_live(t.all()), *c);
  return rows->size();
}

AtomConstraints Database::constrained_subset(TableId id, std::vector<ScanConstraint> constraints) {
  TableInfo& info = get_table_info(id);
  auto [fast, subset, slow] = info.table->split_constraints(constraints);
  AtomConstraints out;
  out.fast.assign(fast->begin(), fast->end());
  for (const ScanConstraint& c : *slow) {
    if (c.kind() != ScanConstraint::Kind::EqConst || info.spec.uncacheable(c.col())) {
      out.slow.push_back(c);
      continue;
    }
    out.fast.push_back(c);
    std::shared_ptr<CachedValueIndex> cached = info.value_index(c.col());
    const ValueIndex& index = cached->get(info.table);
    std::optional<SubsetView> rows = index.get(c.val());
    if (!rows) {
      subset = Subset(RowRange());
    } else if (index.key_count() != 1) {
      subset.intersect(*rows);
    }
    // Otherwise every row the index holds has the value, and those it lacks
    // were stale when it read them: the rows stay the range they were,
    // whose stale rows every reader skips. A term encoding's union-find and
    // view atoms ask for rows not subsumed, which are all of them, and the
    // list of their rows had left every index over them to be built again
    // on every run, rather than read from the table's shared one.
  }
  out.subset = std::move(subset);
  return out;
}

ExternalFunctionId Database::add_external_function(std::unique_ptr<ExternalFunction> f) {
  return external_functions_.add(std::move(f));
}

void Database::free_external_function(ExternalFunctionId id) { external_functions_.take(id); }

ExternalFunction& Database::external_function(ExternalFunctionId id) {
  std::shared_ptr<ExternalFunction>* f = external_functions_.get(id);
  if (f == nullptr || !*f) throw corvane::InternalError(fmt::format("{} holds no function", id));
  return **f;
}

bool Database::parallel_mode() const { return size_estimate_ > kDatabaseParallelThreshold && thread_count() >= 2; }

void Database::mark_touched(TableId id) {
  if (is_touched_.size() <= id.index()) is_touched_.resize(id.index() + 1, 0);
  if (is_touched_[id.index()] != 0) return;
  is_touched_[id.index()] = 1;
  touched_.push_back(id);
}

std::shared_ptr<TableInfo> Database::take_table(TableId id) {
  std::optional<std::shared_ptr<TableInfo>> info = tables_.take(id);
  if (!info) throw corvane::InternalError("must access a table that has been declared in this database");
  mark_touched(id);
  if (info->use_count() == 1) return std::move(*info);
  std::shared_ptr<TableInfo> shared = std::move(*info);
  std::shared_ptr<TableInfo> own;
  try {
    own = std::make_shared<TableInfo>(*shared, TableInfo::WithoutStagedWrites{});
  } catch (...) {
    tables_.insert(id, std::move(shared));
    throw;
  }
  own->table->take_staged_writes(shared->table.table());
  return own;
}

void Database::put_table(TableId id, std::shared_ptr<TableInfo> info) { tables_.insert(id, std::move(info)); }

bool Database::merge_table(TableId id) {
  std::shared_ptr<TableInfo> info = take_table(id);
  bool changed = false;
  {
    ExecutionState state(*this);
    try {
      changed = info->table->merge(state).changed || state.changed();
    } catch (...) {
      put_table(id, std::move(info));
      throw;
    }
    put_table(id, std::move(info));
  }
  return changed;
}

bool Database::merge_levels(const TableSet& merge_set) {
  const bool parallel = parallel_mode();
  bool result = false;
  struct Slot {
    std::optional<BufferMap> buffers;
    std::shared_ptr<TableInfo> info;
  };
  std::vector<Slot> slots(std::max<std::size_t>(tables_.slot_count(), 1));
  (void)TableId::from_usize(slots.size() - 1);
  const auto& levels = graph_.levels();
  for (std::size_t l = 0; l < levels.slot_count(); ++l) {
    const TableSet* level = levels.get(LevelId::from_usize(l));
    if (level == nullptr) continue;
    std::vector<TableId> here;
    for (TableId t : *level) {
      if (merge_set.contains(t)) here.push_back(t);
    }
    if (here.empty()) continue;
    for (TableId t : here) slots[t.index()].buffers = write_buffers(t);
    std::sort(here.begin(), here.end());
    // Side by side, a merge must meet no writes another merge of the level
    // stages meanwhile: in order, a table's merge applied those of the
    // tables before it and none of those after it. A table that merges
    // alone seals its writes first, so the unions staged by tables after
    // it wait for its next merge; other writes within a level keep the
    // level in order.
    const bool side_by_side = parallel && level_merges_side_by_side(here);
    for (TableId t : here) {
      slots[t.index()].info = take_table(t);
      if (side_by_side && slots[t.index()].info->table->merges_alone()) slots[t.index()].info->table->seal_staged_writes();
    }
    auto run = [&](TableId t) {
      Slot& slot = slots[t.index()];
      ExecutionState state(*this, std::move(*slot.buffers));
      slot.buffers.reset();
      return slot.info->table->merge(state).changed || state.changed();
    };
    std::atomic<bool> level_changed{false};
    try {
      if (side_by_side) {
        parallel_for(here.size(), [&](std::size_t begin, std::size_t end) {
          for (std::size_t i = begin; i < end; ++i) {
            if (run(here[i])) level_changed.store(true, std::memory_order_relaxed);
          }
        });
      } else {
        for (TableId t : here) {
          if (run(t)) level_changed.store(true, std::memory_order_relaxed);
        }
      }
    } catch (...) {
      for (TableId t : here) put_table(t, std::move(slots[t.index()].info));
      throw;
    }
    for (TableId t : here) {
      put_table(t, std::move(slots[t.index()].info));
      slots[t.index()] = Slot();
    }
    if (level_changed.load()) result = true;
  }
  return result;
}

BufferMap Database::write_buffers(TableId t) const {
  BufferMap buffers;
  for (TableId w : graph_.write_set(t)) {
    if (const TableInfo* target = find_table(w)) buffers.insert(w, target->table->new_buffer());
  }
  return buffers;
}

bool Database::level_merges_side_by_side(std::span<const TableId> level) const {
  for (TableId t : level) {
    for (TableId w : graph_.write_set(t)) {
      if (w == t || !std::binary_search(level.begin(), level.end(), w)) continue;
      const TableInfo* target = find_table(w);
      if (w > t || target == nullptr || !target->table->merges_alone()) return false;
    }
  }
  return true;
}

bool Database::sealable_in(TableId t, std::span<const TableId> tables) const {
  const LevelId* level = graph_.level_of(t);
  if (level == nullptr) return false;
  for (TableId other : tables) {
    if (other == t) continue;
    const LevelId* other_level = graph_.level_of(other);
    if (other_level == nullptr || *level < *other_level) return false;
    if (other < t && graph_.write_set(other).contains(t)) return false;
  }
  return true;
}

bool Database::merge_in_order(std::span<const TableId> drained) {
  auto serially = [&] {
    bool changed = false;
    for (TableId t : drained) {
      if (merge_table(t)) changed = true;
    }
    return changed;
  };
  if (!parallel_mode() || drained.size() < 2) return serially();
  // A table that merges alone (a union-find table) merges on the pool, on
  // the writes sealed before the function tables' merges start staging
  // unions into it, while the calling thread merges those tables: in order
  // it would have merged first, or after tables that do not stage into it.
  // Its merge and theirs meet no table in common, and their unions wait
  // for its next merge, as they did.
  std::vector<TableId> beside;
  std::vector<TableId> rest;
  for (TableId t : drained) {
    const TableInfo* info = find_table(t);
    const bool alone = info != nullptr && info->table->merges_alone() && sealable_in(t, drained);
    (alone ? beside : rest).push_back(t);
  }
  if (beside.empty() || rest.empty()) return serially();
  std::vector<BufferMap> buffers;
  buffers.reserve(rest.size());
  for (TableId t : rest) buffers.push_back(write_buffers(t));
  std::vector<std::shared_ptr<TableInfo>> taken(beside.size());
  std::vector<char> changed(beside.size(), 0);
  bool result = false;
  auto put_back = [&] {
    for (std::size_t i = 0; i < beside.size(); ++i) {
      if (taken[i]) put_table(beside[i], std::move(taken[i]));
    }
  };
  TaskScope scope;
  try {
    for (std::size_t i = 0; i < beside.size(); ++i) {
      taken[i] = take_table(beside[i]);
      taken[i]->table->seal_staged_writes();
    }
    for (std::size_t i = 0; i < beside.size(); ++i) {
      scope.spawn([&, i] {
        ExecutionState state(*this);
        changed[i] = taken[i]->table->merge(state).changed || state.changed();
      });
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
      std::shared_ptr<TableInfo> info = take_table(rest[i]);
      ExecutionState state(*this, std::move(buffers[i]));
      try {
        if (info->table->merge(state).changed || state.changed()) result = true;
      } catch (...) {
        put_table(rest[i], std::move(info));
        throw;
      }
      put_table(rest[i], std::move(info));
    }
    scope.wait();
  } catch (...) {
    try {
      scope.wait();
    } catch (...) {
    }
    put_back();
    throw;
  }
  put_back();
  for (char c : changed) {
    if (c != 0) result = true;
  }
  return result;
}

bool Database::merge_all() {
  bool result = false;
  bool one_at_a_time = false;
  TableSet merge_set;
  while (true) {
    merge_set.clear();
    NotificationList<TableId>::IdList drained = pending_->drain();
    if (drained.empty()) break;
    if (!one_at_a_time && drained.size() >= 4) {
      for (TableId t : drained) merge_set.insert(t);
      if (merge_levels(merge_set)) result = true;
      continue;
    }
    // Few tables: one at a time, in TableId order, not in the order the
    // tasks that staged for them happened to mark them.
    one_at_a_time = true;
    std::sort(drained.begin(), drained.end());
    if (merge_in_order(drained)) result = true;
  }
  // Every table a merge or rebuild could have moved, and every table whose
  // indexes were handed out: an index held outside its cache is a fault
  // for each of them. The others kept their rows, and nobody holds their
  // indexes, so their indexes and counts stand.
  if (counted_.size() < tables_.slot_count()) counted_.resize(tables_.slot_count(), 0);
  for (TableId id : index_reads_->drain()) mark_touched(id);
  // A table out of the map counts no rows and is counted again next time.
  // Counting is idempotent, so a fault part way leaves nothing wrong.
  std::vector<TableId> absent;
  for (TableId id : touched_) {
    TableInfo* info = find_table(id);
    std::size_t rows = 0;
    if (info == nullptr) {
      absent.push_back(id);
    } else {
      info->reset_indexes();
      rows = info->table->len();
    }
    size_estimate_ += rows;
    size_estimate_ -= counted_[id.index()];
    counted_[id.index()] = rows;
  }
  for (TableId id : touched_) is_touched_[id.index()] = 0;
  touched_.clear();
  for (TableId id : absent) mark_touched(id);
  return result;
}

bool Database::apply_rebuild(TableId uf, std::span<const TableId> tables, Value next_ts) {
  // The union-find table is only read: it leaves the map without being
  // made this database's own.
  std::optional<std::shared_ptr<TableInfo>> uf_slot = tables_.take(uf);
  if (!uf_slot) throw corvane::InternalError("must access a table that has been declared in this database");
  std::shared_ptr<TableInfo> uf_info = std::move(*uf_slot);
  // Tables the rebuild would leave as they are stay where they are (and
  // shared with a saved copy): most tables of a large program are empty
  // or saw no id displaced since their last rebuild.
  std::vector<TableId> work;
  work.reserve(tables.size());
  for (TableId id : tables) {
    const TableInfo* info = find_table(id);
    if (info == nullptr || !info->table->rebuild_is_noop(uf, uf_info->table)) work.push_back(id);
  }
  std::vector<std::pair<TableId, std::shared_ptr<TableInfo>>> taken;
  auto rebuild_one = [&](TableId id, TableInfo& info) {
    ExecutionState state(*this);
    if (info.table->apply_rebuild(uf, uf_info->table, next_ts, state)) pending_->notify(id);
  };
  auto put_back = [&] {
    for (auto& [id, info] : taken) {
      if (info) put_table(id, std::move(info));
    }
    taken.clear();
    put_table(uf, std::move(uf_info));
  };
  try {
    if (parallel_mode()) {
      for (TableId id : work) taken.emplace_back(id, take_table(id));
      parallel_for(taken.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) rebuild_one(taken[i].first, *taken[i].second);
      });
    } else {
      for (TableId id : work) {
        taken.emplace_back(id, take_table(id));
        rebuild_one(id, *taken.back().second);
        put_table(id, std::move(taken.back().second));
      }
    }
  } catch (...) {
    put_back();
    throw;
  }
  put_back();
  return merge_all();
}

bool Database::rebuild_containers(TableId uf) {
  ContainerValues values = std::move(container_values_);
  container_values_ = ContainerValues();
  bool changed = false;
  {
    ExecutionState state(*this);
    changed = values.rebuild(uf, get_table(uf), state);
  }
  container_values_ = std::move(values);
  return changed;
}

}  // namespace sarvik
