// Building an Extractor: the extractable constructors reachable from the
// root sorts, the best cost of every e-class by a fixed point over their
// rows, and one chosen row per e-class that never leads back to itself;
// then term reconstruction along the chosen rows.
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>
#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <utility>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/prefetch.h"
#include "sarvik/core-relations/radix_sort.h"
#include "sarvik/core-relations/row_buffer.h"
#include "sarvik/extraction/ascending_rows.h"
#include "sarvik/extraction/extract.h"
#include "support/internal_error.h"

namespace sarvik {

const SortPtr& extraction_output_sort(const Function& function) {
  if (function.decl.term_constructor) {
    if (function.schema.input.empty()) {
      throw corvane::InternalError("a term constructor needs an input: " + function.decl.name);
    }
    return function.schema.input.back();
  }
  return function.schema.output;
}

namespace {

bool extractable(const Function& function, const ExtractionFilter& filter) {
  const auto& decl = function.decl;
  if (decl.subtype != DeclSubtype::Constructor) return false;
  if (filter.skip_unextractable && decl.unextractable) return false;
  if (filter.skip_term_constructor_functions && decl.term_constructor) return false;
  if (filter.skip_hidden && decl.internal_hidden) return false;
  return true;
}

std::size_t child_count(const Function& function) {
  const std::size_t inputs = function.schema.input.size();
  return function.decl.term_constructor ? inputs - 1 : inputs;
}

}  // namespace

// The lists a build makes per row, per id and per read, each as large as
// the rows it reaches: the extractor's own while it lives, and the
// relaxation's and the walk's scratch. Emptied between builds, they keep
// their capacity.
struct Extractor::KeptLists final : SpareCapacity::Lists {
  // A row's read of an e-class, with the table it reads (an id may be
  // produced in several tables).
  struct Read {
    std::uint32_t row;
    std::uint32_t table;
  };
  // By id number: the first row producing the id, and the table of the
  // first e-class reached with that id.
  struct Produced {
    std::uint32_t first = kNone;
    std::uint32_t reached_table = kNone;
  };

  // The entry store's.
  std::vector<std::uint32_t> slots;
  std::vector<Entry> entries;
  std::unique_ptr<EntryStore::Packed[]> chosen;
  std::size_t chosen_room = 0;
  // The extractor's, by row.
  std::vector<Row> rows;
  std::vector<Value> row_columns;
  std::vector<Cost> row_costs;
  std::vector<std::uint64_t> row_settled;
  std::vector<std::uint32_t> row_entries;
  // The walk's (collect_rows_reaching).
  std::vector<Produced> produced;
  std::vector<std::uint32_t> next_row;
  std::vector<char> kept;
  // The relaxation's (relax_all).
  std::vector<std::uint32_t> targets;
  std::vector<std::pair<std::uint32_t, Read>> found;
  std::vector<std::uint32_t> leaves_at;
  std::vector<std::uint32_t> run_start;
  std::vector<Read> readers;
  std::vector<std::uint32_t> uncosted;
  std::vector<char> in_pass;
  std::vector<char> in_next;

  template <typename T>
  static std::size_t held(const std::vector<T>& list) {
    return list.capacity() * sizeof(T);
  }
  std::size_t bytes() const noexcept override {
    return held(slots) + held(entries) + chosen_room * sizeof(EntryStore::Packed) + held(rows) + held(row_columns) +
           held(row_costs) + held(row_settled) + held(row_entries) + held(produced) + held(next_row) + held(kept) +
           held(targets) + held(found) + held(leaves_at) + held(run_start) + held(readers) + held(uncosted) +
           held(in_pass) + held(in_next);
  }
  // A list the build is done with before its end: emptied with its
  // capacity kept while the lists are within what an instance keeps, and
  // past that freed here, as it was before lists were kept, so that the
  // peak of a large build (proof search reads millions of rows) stays
  // where it was.
  template <typename T>
  void release(std::vector<T>& list) noexcept {
    if (bytes() > SpareCapacity::kMaxBytes) {
      std::vector<T>().swap(list);
      return;
    }
    list.clear();
  }
  // Every list emptied, its capacity kept.
  void clear() noexcept {
    slots.clear();
    entries.clear();
    rows.clear();
    row_columns.clear();
    row_costs.clear();
    row_settled.clear();
    row_entries.clear();
    produced.clear();
    next_row.clear();
    kept.clear();
    targets.clear();
    found.clear();
    leaves_at.clear();
    run_start.clear();
    readers.clear();
    uncosted.clear();
    in_pass.clear();
    in_next.clear();
  }
};

Extractor::Extractor(Extractor&&) noexcept = default;
Extractor& Extractor::operator=(Extractor&&) noexcept = default;

Extractor::~Extractor() {
  if (spare_ == nullptr || kept_ == nullptr) return;
  entries_.trade_lists(*kept_);
  std::swap(rows_, kept_->rows);
  std::swap(row_columns_, kept_->row_columns);
  std::swap(row_costs_, kept_->row_costs);
  std::swap(row_settled_, kept_->row_settled);
  std::swap(row_entries_, kept_->row_entries);
  kept_->clear();
  spare_->keep(std::move(kept_));
}

void Extractor::EntryStore::trade_lists(KeptLists& kept) noexcept {
  std::swap(slots_, kept.slots);
  std::swap(entries_, kept.entries);
  std::swap(chosen_, kept.chosen);
  std::swap(chosen_room_, kept.chosen_room);
  chosen_count_ = 0;
}

EngineResult<Extractor> Extractor::compute_costs(EGraph& egraph, std::optional<std::vector<SortPtr>> root_sorts,
                                                 std::unique_ptr<ExtractionCostModel> cost_model,
                                                 ExtractionFilter filter) {
  return build(egraph, std::move(root_sorts), nullptr, std::move(cost_model), filter);
}

EngineResult<Extractor> Extractor::compute_costs_reaching(EGraph& egraph,
                                                          std::optional<std::vector<SortPtr>> root_sorts,
                                                          std::span<const std::pair<Value, SortPtr>> values,
                                                          std::unique_ptr<ExtractionCostModel> cost_model,
                                                          ExtractionFilter filter) {
  return build(egraph, std::move(root_sorts), &values, std::move(cost_model), filter);
}

EngineResult<Extractor> Extractor::build(EGraph& egraph, std::optional<std::vector<SortPtr>> root_sorts,
                                         const std::span<const std::pair<Value, SortPtr>>* values,
                                         std::unique_ptr<ExtractionCostModel> cost_model, ExtractionFilter filter) {
  Extractor extractor;
  extractor.spare_ = &egraph.spare_capacity();
  extractor.kept_ = extractor.spare_->take<KeptLists>();
  if (extractor.kept_ == nullptr) extractor.kept_ = std::make_unique<KeptLists>();
  extractor.entries_.trade_lists(*extractor.kept_);
  std::swap(extractor.rows_, extractor.kept_->rows);
  std::swap(extractor.row_columns_, extractor.kept_->row_columns);
  std::swap(extractor.row_costs_, extractor.kept_->row_costs);
  std::swap(extractor.row_settled_, extractor.kept_->row_settled);
  std::swap(extractor.row_entries_, extractor.kept_->row_entries);
  extractor.cost_model_ = std::move(cost_model);
  extractor.sums_ = dynamic_cast<const SumCostModel*>(extractor.cost_model_.get()) != nullptr;

  // The extractable functions under the name of the sort they produce,
  // each list in declaration order.
  tsl::ordered_map<std::string, std::vector<const Function*>> by_sort;
  std::vector<SortPtr> produced;
  for (const auto& [name, function] : egraph.functions()) {
    if (!extractable(function, filter)) continue;
    const SortPtr& sort = extraction_output_sort(function);
    auto [it, fresh] = by_sort.try_emplace(sort->name());
    if (fresh) produced.push_back(sort);
    it.value().push_back(&function);
  }
  extractor.root_sorts_ = root_sorts ? std::move(*root_sorts) : std::move(produced);

  // Breadth first over sorts: a function takes part once the sort it
  // produces is reached.
  std::deque<SortPtr> queue;
  tsl::ordered_set<std::string> seen;
  for (const SortPtr& sort : extractor.root_sorts_) {
    if (seen.insert(sort->name()).second) queue.push_back(sort);
  }
  std::vector<const Function*> reached;
  tsl::ordered_set<const Function*> taken;
  while (!queue.empty()) {
    SortPtr sort = std::move(queue.front());
    queue.pop_front();
    if (sort->is_container_sort()) {
      for (const SortPtr& inner : sort->inner_sorts()) {
        if (seen.insert(inner->name()).second) queue.push_back(inner);
      }
      continue;
    }
    if (!sort->is_eq_sort()) continue;
    const auto listed = by_sort.find(sort->name());
    if (listed == by_sort.end()) continue;
    for (const Function* function : listed->second) {
      if (!taken.insert(function).second) continue;
      for (std::size_t i = 0; i < child_count(*function); ++i) {
        const SortPtr& child = function->schema.input[i];
        if (seen.insert(child->name()).second) queue.push_back(child);
      }
      reached.push_back(function);
    }
  }

  for (const Function* function : reached) {
    const std::string name = extraction_output_sort(*function)->name();
    if (extractor.table_index_.contains(name)) continue;
    extractor.table_index_.emplace(name, extractor.tables_.size());
    extractor.tables_.push_back(SortTable{name});
  }
  for (const Function* function : reached) {
    extractor.extractable_names_.push_back(function->decl.name);
    extractor.candidates_.push_back(extractor.make_candidate(*function));
    extractor.candidate_index_.emplace(function->decl.name, extractor.candidates_.size() - 1);
  }

  if (values == nullptr) {
    extractor.collect_rows(egraph);
  } else {
    extractor.collect_rows_reaching(egraph, *values);
  }
  try {
    std::vector<std::uint32_t>& targets = extractor.kept_->targets;
    extractor.row_targets(targets);
    // A listing's rows after the schedule's rebuild are mostly one per
    // e-class (every one of the 120,009 rows 10^4 detected hints reach),
    // where relaxing them had been half of the costing.
    if (values == nullptr || !extractor.sums_ || !extractor.settle_in_order(egraph, targets)) {
      extractor.relax_all(egraph, targets);
      extractor.choose_nodes();
    }
    extractor.kept_->release(targets);
  } catch (const CostModelRefusal& refusal) {
    return corvane::err(Error(Error::ExtractError{refusal.what()}));
  }
  return extractor;
}

Extractor::Candidate Extractor::make_candidate(const Function& function) const {
  Candidate candidate;
  candidate.function = &function;
  candidate.head = AppHead(function.decl.term_constructor ? *function.decl.term_constructor : function.decl.name);
  candidate.eclass_column = child_count(function);
  candidate.table = table_of(extraction_output_sort(function)->name());
  for (std::size_t i = 0; i < candidate.eclass_column; ++i) {
    candidate.children.push_back(classify(*function.schema.input[i]));
  }
  candidate.width = function.schema.input.size() + 1;
  candidate.own = function.decl.cost.value_or(1);
  return candidate;
}

std::size_t Extractor::table_of(const std::string& sort) const {
  const auto it = table_index_.find(sort);
  return it == table_index_.end() ? kNoTable : it->second;
}

Extractor::Column Extractor::classify(const Sort& sort) const {
  if (sort.is_container_sort()) return Column{Column::Kind::Container, &sort, kNoTable};
  if (sort.is_eq_sort()) return Column{Column::Kind::EClass, &sort, table_of(sort.name())};
  return Column{Column::Kind::Primitive, &sort, kNoTable};
}

Extractor::Column Extractor::column_of(const Sort& sort, const SortPtr* held) const {
  auto [it, fresh] = columns_.try_emplace(&sort);
  if (fresh) {
    it->second.second = classify(sort);
    if (held != nullptr) it->second.first = *held;
  }
  return it->second.second;
}

const Extractor::FlatLeaves* Extractor::known_flat_leaves(const Sort& sort, Value value) const {
  const auto it = flat_leaves_.find(std::pair(&sort, value.raw()));
  return it == flat_leaves_.end() || !it->second ? nullptr : &*it->second;
}

Extractor::Column Extractor::known_column(const Sort& sort) const {
  const auto it = columns_.find(&sort);
  return it == columns_.end() ? classify(sort) : it->second.second;
}

// A range at most this many times as wide as its e-classes, and some
// slack for small extractions, is held directly: a slot is an eighth of
// an entry.
constexpr std::uint64_t kDirectSpread = 16;
constexpr std::uint64_t kDirectSlack = 4096;
constexpr std::uint32_t kNoSlot = std::numeric_limits<std::uint32_t>::max();
// settle_in_order is tried while at most one row in this many shares its
// e-class with an earlier one.
constexpr std::size_t kSharedRowsPerSettle = 16;

namespace {

// A dense number for each id of the e-classes rows produce, so that what
// is kept per e-class is a vector rather than a hash table: the id's
// offset in the ids' range when that range is dense enough (ids are drawn
// from one counter for all sorts), else a number handed out per id. One
// id produced in several tables has one number.
class ProducedIds {
 public:
  explicit ProducedIds(std::span<const std::uint32_t> targets)
      : ProducedIds(targets.size(), [&](auto&& visit) {
          for (const std::uint32_t id : targets) visit(id);
        }) {}
  // The `count` ids `for_each(visit)` calls visit with, in their order:
  // a reader of rows in place passes over them rather than holding a copy.
  template <typename ForEach>
  ProducedIds(std::size_t count, ForEach&& for_each) {
    if (count >= kNoSlot) throw corvane::InternalError("too many rows to extract");
    if (count == 0) return;
    std::uint32_t low = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t high = 0;
    for_each([&](std::uint32_t id) {
      low = std::min(low, id);
      high = std::max(high, id);
    });
    const std::uint64_t width = std::uint64_t{high} - low + 1;
    if (width <= kDirectSpread * count + kDirectSlack) {
      low_ = low;
      count_ = static_cast<std::size_t>(width);
      direct_ = true;
      return;
    }
    for_each([&](std::uint32_t id) { sparse_.try_emplace(id, static_cast<std::uint32_t>(sparse_.size())); });
    count_ = sparse_.size();
  }
  // The numbers run from 0 to count() - 1.
  std::size_t count() const { return count_; }
  // The number of an id, or kNoSlot for an id no row produces.
  std::uint32_t number(std::uint32_t id) const {
    if (direct_) return id >= low_ && id - low_ < count_ ? id - low_ : kNoSlot;
    const auto it = sparse_.find(id);
    return it == sparse_.end() ? kNoSlot : it->second;
  }

 private:
  bool direct_ = false;
  std::uint32_t low_ = 0;
  std::size_t count_ = 0;
  // Looked up only, never iterated.
  absl::flat_hash_map<std::uint32_t, std::uint32_t> sparse_;
};

}  // namespace

void Extractor::EntryStore::reserve_range(Value low, Value high, std::size_t count) {
  if (high.raw() < low.raw()) return;
  const std::uint64_t width = std::uint64_t{high.raw()} - low.raw() + 1;
  if (width > kDirectSpread * count + kDirectSlack) return;
  low_ = low.raw();
  slots_.assign(width, kNoSlot);
  entries_.reserve(count);
}

std::pair<Extractor::Entry*, bool> Extractor::EntryStore::try_emplace(std::uint32_t table, Value value,
                                                                      const Entry& made) {
  if (Entry* found = find(table, value)) return {found, false};
  if (entries_.size() >= kNoSlot) throw corvane::InternalError("too many e-classes to extract");
  const auto slot = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back(made);
  entries_.back().table = table;
  if (direct(value) && slots_[value.raw() - low_] == kNoSlot) {
    slots_[value.raw() - low_] = slot;
  } else {
    sparse_.emplace(key(table, value), slot);
  }
  return {&entries_.back(), true};
}

namespace {

// Slots of the view by id filled per chunk of the pool: a slot is a read of
// its entry, most of them misses of the cache.
constexpr std::size_t kChosenPerChunk = 16384;

}  // namespace

// Each slot is written by its chunk alone, and from the entries only, so
// the view is the same whatever the chunks and threads; the slots, some
// millions of bytes at 10^4 detected hints, are first written there too,
// rather than cleared on the calling thread before.
void Extractor::EntryStore::keep_chosen(std::size_t tables, std::size_t functions, std::size_t columns) {
  chosen_count_ = 0;
  // Every table and function number, and every offset, below the packed
  // sentinels; anything larger is left to find.
  if (tables >= kPackedNone || functions >= kPackedNone || columns > std::numeric_limits<std::uint32_t>::max()) {
    return;
  }
  const std::size_t count = slots_.size();
  if (chosen_room_ < count) {
    chosen_ = std::make_unique_for_overwrite<Packed[]>(count);
    chosen_room_ = count;
  }
  chosen_count_ = count;
  parallel_for(
      count,
      [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
          if (slots_[i] == kNoSlot) {
            chosen_[i] = Packed{kPackedNone, kPackedNone, 0};
            continue;
          }
          const Entry& entry = entries_[slots_[i]];
          if (entry.chosen_function == kNone) {
            chosen_[i] = Packed{static_cast<std::uint16_t>(entry.table), kPackedNone, 0};
            continue;
          }
          chosen_[i] = Packed{static_cast<std::uint16_t>(entry.table),
                              static_cast<std::uint16_t>(entry.chosen_function),
                              static_cast<std::uint32_t>(entry.chosen_offset)};
        }
      },
      kChosenPerChunk);
}

void Extractor::EntryStore::prefetch_chosen(Value value) const {
  if (direct(value) && chosen_count_ != 0) prefetch_read(&chosen_[value.raw() - low_]);
}

std::optional<Cost> Extractor::column_cost(EGraph& egraph, const Column& column, Value value,
                                           std::uint64_t* settled) const {
  switch (column.kind) {
    case Column::Kind::EClass:
      return eclass_cost(column, value, settled);
    case Column::Kind::Container:
      return container_cost(egraph, *column.sort, value, settled);
    case Column::Kind::Primitive:
      if (sums_) return Cost{1};
      return cost_model_->primitive_value_cost(egraph, *column.sort, value);
  }
  return std::nullopt;
}

std::uint64_t Extractor::column_stamp(EGraph& egraph, const Column& column, Value value) const {
  switch (column.kind) {
    case Column::Kind::EClass: {
      const Entry* entry = entry_of(column.table, value);
      return entry == nullptr ? kMaxCost : entry->stamp;
    }
    case Column::Kind::Container:
      return container_stamp(egraph, *column.sort, value);
    case Column::Kind::Primitive:
      return 0;
  }
  return 0;
}

namespace {

// A container's elements as flat_leaves reads them, each with its sort as
// the container's sort holds it.
using ReadElements = std::vector<std::pair<const SortPtr*, Value>>;

// Appends the elements of a container to `read`. Each comes with a pointer
// to the element sort its container sort holds rather than a handle of its
// own: the containers a detection reaches are sets of sources, and a handle
// per element had raised and dropped one count of that one sort from every
// thread reading sets.
void append_elements(const ContainerValues& containers, const Sort& sort, Value value, ReadElements& read) {
  sort.for_each_inner_value(containers, value,
                            [&read](const SortPtr& element_sort, Value element) {
                              read.emplace_back(&element_sort, element);
                            });
}

}  // namespace

// Containers may nest containers to any depth: both walks keep their own
// stack.
const Extractor::FlatLeaves* Extractor::flat_leaves(EGraph& egraph, const Sort& sort, Value value) const {
  if (const auto it = flat_leaves_.find(std::pair(&sort, value.raw())); it != flat_leaves_.end()) {
    return it->second ? &*it->second : nullptr;
  }
  ReadElements read;
  append_elements(egraph.database().container_values(), sort, value, read);
  return keep_flat_leaves(sort, value, read);
}

const Extractor::FlatLeaves* Extractor::keep_flat_leaves(
    const Sort& sort, Value value, std::span<const std::pair<const SortPtr*, Value>> elements) const {
  const auto [it, fresh] = flat_leaves_.try_emplace(std::pair(&sort, value.raw()));
  if (!fresh) return it->second ? &*it->second : nullptr;
  // The key's sort is held from now on, so that no other sort takes its
  // address; a sort no pointer owns is read every time instead. A run of
  // containers is mostly of one sort, held once.
  if (&sort != last_leaf_sort_) {
    if (!leaf_sorts_.contains(&sort)) {
      SortPtr held = sort.weak_from_this().lock();
      if (held == nullptr) {
        flat_leaves_.erase(it);
        return nullptr;
      }
      leaf_sorts_.emplace(&sort, std::move(held));
    }
    last_leaf_sort_ = &sort;
  }
  const std::size_t offset = leaf_columns_.size();
  for (const auto& [inner, inner_value] : elements) {
    if (&**inner != last_element_sort_) {
      last_element_column_ = element_column(*inner);
      last_element_sort_ = &**inner;
    }
    const Column column = last_element_column_;
    if (column.kind == Column::Kind::Container) {
      leaf_columns_.resize(offset);
      return nullptr;
    }
    leaf_columns_.emplace_back(column, inner_value);
  }
  it->second = FlatLeaves{offset, leaf_columns_.size() - offset};
  return &*it->second;
}

namespace {

// Containers read from the store per chunk of the pool: a read takes some
// hundreds of nanoseconds, most of it waiting on memory.
constexpr std::size_t kContainersPerChunk = 256;

}  // namespace

// At 10^4 detected hints the set of sources of every hint is reached, each
// read by its id on the calling thread as the walk met it, a few misses of
// the cache in the store's maps one after the other: a fifth of the
// costing, serial at every thread count. Read on the pool, each chunk's
// elements in a list of its own, and kept in the children's order; rows
// the walk does not reach may have their containers read for nothing.
// They are read in the order of their ids, which is the order the store
// made their contents in, and so near the order of those in memory: in
// the rows' order, which is no order of the ids, each read had waited on
// memory far from the one before it.
void Extractor::read_containers_ahead(EGraph& egraph,
                                      std::span<const std::pair<const Sort*, Value>> children) const {
  // The children by id, each id's in the children's order: the first
  // meeting of each container not read yet is the first of its sort
  // among those of its id. A table of the containers met had cost a miss
  // of the cache per child.
  const std::size_t met = children.size();
  if (met >= kNoSlot) throw corvane::InternalError("too many containers to extract");
  std::vector<std::uint32_t> by_id(met);
  for (std::size_t i = 0; i < met; ++i) by_id[i] = static_cast<std::uint32_t>(i);
  radix_sort_by_key(by_id, [&](std::uint32_t i) { return std::uint64_t{children[i].second.raw()}; });
  std::vector<char> first(met, 0);
  std::vector<const Sort*> sorts;
  for (std::size_t k = 0; k < met;) {
    const Value value = children[by_id[k]].second;
    sorts.clear();
    for (; k < met && children[by_id[k]].second == value; ++k) {
      const Sort* sort = children[by_id[k]].first;
      if (std::find(sorts.begin(), sorts.end(), sort) != sorts.end()) continue;
      sorts.push_back(sort);
      first[by_id[k]] = !flat_leaves_.contains(std::pair(sort, value.raw()));
    }
  }
  // unread: those first meetings in the children's order; numbered[i],
  // child i's place among them.
  std::vector<std::pair<const Sort*, Value>> unread;
  std::vector<std::uint32_t> numbered(met, 0);
  for (std::size_t i = 0; i < met; ++i) {
    if (!first[i]) continue;
    numbered[i] = static_cast<std::uint32_t>(unread.size());
    unread.push_back(children[i]);
  }
  struct Chunk {
    ReadElements read;
    // By container of the chunk, where its elements end.
    std::vector<std::size_t> ends;
  };
  const std::size_t count = unread.size();
  // order[k]: the k-th container by id, of those unread; at[i]: where the
  // i-th unread container is read in that order.
  std::vector<std::uint32_t> order;
  order.reserve(count);
  for (const std::uint32_t i : by_id) {
    if (first[i]) order.push_back(numbered[i]);
  }
  std::vector<std::uint32_t> at(count);
  for (std::size_t k = 0; k < count; ++k) at[order[k]] = static_cast<std::uint32_t>(k);
  const std::size_t chunk_size = parallel_chunk_size(count, kContainersPerChunk);
  std::vector<Chunk> chunks(count == 0 ? 0 : (count + chunk_size - 1) / chunk_size);
  const ContainerValues& containers = egraph.database().container_values();
  parallel_for(
      count,
      [&](std::size_t begin, std::size_t end) {
        Chunk& chunk = chunks[begin / chunk_size];
        chunk.ends.reserve(end - begin);
        for (std::size_t k = begin; k < end; ++k) {
          const auto& [sort, value] = unread[order[k]];
          append_elements(containers, *sort, value, chunk.read);
          chunk.ends.push_back(chunk.read.size());
        }
      },
      kContainersPerChunk);
  for (std::size_t i = 0; i < count; ++i) {
    const Chunk& chunk = chunks[at[i] / chunk_size];
    const std::size_t j = at[i] % chunk_size;
    const std::size_t start = j == 0 ? 0 : chunk.ends[j - 1];
    const std::span<const std::pair<const SortPtr*, Value>> elements(chunk.read);
    const auto& [sort, value] = unread[i];
    keep_flat_leaves(*sort, value, elements.subspan(start, chunk.ends[j] - start));
  }
}

std::optional<Cost> Extractor::container_cost(EGraph& egraph, const Sort& sort, Value value,
                                              std::uint64_t* settled) const {
  return container_cost(egraph, sort, value, flat_leaves(egraph, sort, value), settled);
}

std::optional<Cost> Extractor::container_cost(EGraph& egraph, const Sort& sort, Value value, const FlatLeaves* leaves,
                                              std::uint64_t* settled) const {
  // A container of e-classes and base values, the common case (a set of
  // sources per detected hint, costed at every relaxation of its row),
  // needs no stack: its element costs go to a buffer kept for that.
  if (leaves == nullptr) {
    const std::optional<Cost> cost = nested_container_cost(egraph, sort, value);
    if (cost && settled != nullptr) *settled = std::max(*settled, container_stamp(egraph, sort, value));
    return cost;
  }
  const FlatLeaves run = *leaves;
  if (sums_) {
    Cost total = 0;
    for (std::size_t i = run.offset; i < run.offset + run.count; ++i) {
      const auto& [column, inner_value] = leaf_columns_[i];
      if (!add_child_cost(egraph, column, inner_value, settled, total)) return std::nullopt;
    }
    return total;
  }
  element_costs_.clear();
  for (std::size_t i = run.offset; i < run.offset + run.count; ++i) {
    const auto& [column, inner_value] = leaf_columns_[i];
    const std::optional<Cost> cost = column_cost(egraph, column, inner_value, settled);
    if (!cost) return std::nullopt;
    element_costs_.push_back(*cost);
  }
  return cost_model_->container_value_cost(egraph, sort, value, element_costs_);
}

std::optional<Cost> Extractor::nested_container_cost(EGraph& egraph, const Sort& sort, Value value) const {
  struct Frame {
    const Sort* sort;
    Value value;
    std::vector<std::pair<SortPtr, Value>> elements;
    std::size_t next = 0;
    std::vector<Cost> costs;
  };
  ContainerValues& containers = egraph.database().container_values();
  std::vector<Frame> stack;
  stack.push_back(Frame{&sort, value, sort.inner_values(containers, value), 0, {}});
  while (true) {
    Frame& frame = stack.back();
    if (frame.next < frame.elements.size()) {
      const auto& [inner, inner_value] = frame.elements[frame.next++];
      const Column column = element_column(inner);
      if (column.kind == Column::Kind::Container) {
        const Sort* inner_sort = inner.get();
        stack.push_back(Frame{inner_sort, inner_value, inner_sort->inner_values(containers, inner_value), 0, {}});
        continue;
      }
      const std::optional<Cost> cost = column_cost(egraph, column, inner_value);
      if (!cost) return std::nullopt;
      frame.costs.push_back(*cost);
      continue;
    }
    const Cost cost = cost_model_->container_value_cost(egraph, *frame.sort, frame.value, frame.costs);
    stack.pop_back();
    if (stack.empty()) return cost;
    stack.back().costs.push_back(cost);
  }
}

template <typename Visit>
void Extractor::for_each_leaf(EGraph& egraph, const Sort& sort, Value value, Visit&& visit) const {
  if (const FlatLeaves* leaves = flat_leaves(egraph, sort, value)) {
    // By position: a visit may read another container and grow the store.
    const FlatLeaves run = *leaves;
    for (std::size_t i = run.offset; i < run.offset + run.count; ++i) {
      const auto [column, inner_value] = leaf_columns_[i];
      visit(column, inner_value);
    }
    return;
  }
  ContainerValues& containers = egraph.database().container_values();
  std::vector<std::pair<const Sort*, Value>> stack{{&sort, value}};
  // Keeps the element sorts alive while their values wait on the stack.
  std::vector<SortPtr> held;
  while (!stack.empty()) {
    const auto [container, container_value] = stack.back();
    stack.pop_back();
    for (auto& [inner, inner_value] : container->inner_values(containers, container_value)) {
      const Column column = element_column(inner);
      if (column.kind == Column::Kind::Container) {
        stack.emplace_back(inner.get(), inner_value);
        held.push_back(std::move(inner));
        continue;
      }
      visit(column, inner_value);
    }
  }
}

std::uint64_t Extractor::container_stamp(EGraph& egraph, const Sort& sort, Value value) const {
  std::uint64_t stamp = 0;
  for_each_leaf(egraph, sort, value, [&](const Column& column, Value inner_value) {
    stamp = std::max(stamp, column_stamp(egraph, column, inner_value));
  });
  return stamp;
}

std::optional<Cost> Extractor::candidate_cost(EGraph& egraph, const Candidate& candidate, std::span<const Value> row,
                                              std::uint64_t* settled,
                                              const std::optional<FlatLeaves>* leaves) const {
  const std::size_t children = std::min(candidate.children.size(), row.size());
  // A container child's cost, from its leaves when they were read before.
  auto child = [&](const Column& column, Value value) {
    if (leaves == nullptr || column.kind != Column::Kind::Container) return column_cost(egraph, column, value, settled);
    const std::optional<FlatLeaves>& known = *leaves++;
    return container_cost(egraph, *column.sort, value, known ? &*known : nullptr, settled);
  };
  if (sums_) {
    // The default model's total: the own cost, then each child's added,
    // none once one child has none.
    Cost total = candidate.own;
    for (std::size_t i = 0; i < children; ++i) {
      const Column& column = candidate.children[i];
      if (column.kind != Column::Kind::Container) {
        if (!add_child_cost(egraph, column, row[i], settled, total)) return std::nullopt;
        continue;
      }
      const std::optional<Cost> cost = child(column, row[i]);
      if (!cost) return std::nullopt;
      total = saturating_add(total, *cost);
    }
    return total;
  }
  child_costs_.clear();
  for (std::size_t i = 0; i < children; ++i) {
    const std::optional<Cost> cost = child(candidate.children[i], row[i]);
    if (!cost) return std::nullopt;
    child_costs_.push_back(*cost);
  }
  const Cost own = cost_model_->node_own_cost(egraph, *candidate.function, row);
  return cost_model_->node_total(candidate.head.name(), child_costs_, own);
}

std::optional<Cost> Extractor::value_cost(EGraph& egraph, Value value, const Sort& sort) const {
  return column_cost(egraph, classify(sort), value);
}

std::optional<Cost> Extractor::value_cost(EGraph& egraph, Value value, const SortPtr& sort) const {
  return column_cost(egraph, column_of(*sort, &sort), value);
}

std::optional<Cost> Extractor::row_cost(EGraph& egraph, std::span<const Value> row, const Function& function) const {
  const auto it = candidate_index_.find(function.decl.name);
  if (it != candidate_index_.end()) return candidate_cost(egraph, candidates_[it->second], row);
  return candidate_cost(egraph, make_candidate(function), row);
}

std::uint64_t Extractor::value_stamp(EGraph& egraph, Value value, const Sort& sort) const {
  return column_stamp(egraph, classify(sort), value);
}

std::optional<Extractor::ChosenNode> Extractor::chosen_node(Value value, const std::string& sort) const {
  const Entry* entry = entry_of(table_of(sort), value);
  if (entry == nullptr || entry->chosen_function == kNone) return std::nullopt;
  const Candidate& candidate = candidates_[entry->chosen_function];
  const std::size_t width = candidate.function->schema.input.size() + 1;
  return ChosenNode{&candidate.function->decl.name,
                    std::span<const Value>(row_columns_).subspan(entry->chosen_offset, width)};
}

std::optional<std::uint64_t> Extractor::improvement_stamp(Value value, const std::string& sort) const {
  const Entry* entry = entry_of(table_of(sort), value);
  if (entry == nullptr) return std::nullopt;
  return entry->stamp;
}

void Extractor::collect_rows(EGraph& egraph) {
  for (std::size_t index = 0; index < candidates_.size(); ++index) {
    const Candidate& candidate = candidates_[index];
    const std::size_t width = candidate.function->schema.input.size() + 1;
    egraph.backend().for_each(candidate.function->backend_id, [&](const sarvik_bridge::FunctionRow& row) {
      if (row.vals.size() < width) {
        throw corvane::InternalError("a row is shorter than its e-class column: " + candidate.function->decl.name);
      }
      rows_.push_back(Row{static_cast<std::uint32_t>(index), row.subsumed, row_columns_.size()});
      row_columns_.insert(row_columns_.end(), row.vals.begin(), row.vals.begin() + static_cast<std::ptrdiff_t>(width));
    });
  }
}

namespace {

// Every row of the candidates' tables, read where the tables store them,
// before it is known which of them an extraction reaches: each
// candidate's rows are one run of its table's store, numbered in table
// order after the previous candidate's, stale rows among them (they
// produce nothing and are never kept). The proof tables of a run hold
// millions of rows, of which a proof reaches a few hundred: a record and
// a copy per row had been all of a prove's time, and a copy of their
// columns alone the largest block of its memory. The tables do not change
// while an extractor is built, so the views hold.
class ScannedRows {
 public:
  struct Run {
    std::uint32_t candidate;
    std::size_t first_row;
    std::size_t width;
    std::size_t eclass_column;
    sarvik_bridge::StoredRows stored;
  };

  // Adds the rows of one candidate's table; `containers` are the sorts
  // of its container children by column (null for the others).
  void scan(std::uint32_t candidate, std::size_t width, std::size_t eclass_column, const std::string& name,
            const std::vector<const Sort*>& containers, const sarvik_bridge::StoredRows& stored) {
    // An empty table holds no row to find: most of the reachable tables
    // of a detection are, and each would lengthen every search of a
    // row's run.
    if (stored.count == 0) return;
    if (stored.stride < width) throw corvane::InternalError("a row is shorter than its e-class column: " + name);
    runs_.push_back(Run{candidate, count_, width, eclass_column, stored});
    count_ += stored.count;
    const Value* row = stored.values;
    for (std::size_t i = 0; i < stored.count; ++i, row += stored.stride) {
      if (row[0] == kStale) continue;
      ++live_;
      for (std::size_t c = 0; c < containers.size() && c < width; ++c) {
        if (containers[c] != nullptr) container_children_.emplace_back(containers[c], row[c]);
      }
    }
  }
  // Every row, stale ones among them.
  std::size_t size() const { return count_; }
  const std::vector<Run>& runs() const { return runs_; }
  // Calls visit(row, e-class) for every live row, in row order.
  template <typename Visit>
  void for_each_target(Visit&& visit) const {
    for (const Run& run : runs_) {
      const Value* row = run.stored.values;
      for (std::size_t i = 0; i < run.stored.count; ++i, row += run.stored.stride) {
        if (row[0] != kStale) visit(run.first_row + i, row[run.eclass_column].raw());
      }
    }
  }
  // As for_each_target, last row first.
  template <typename Visit>
  void for_each_target_backwards(Visit&& visit) const {
    for (std::size_t r = runs_.size(); r-- > 0;) {
      const Run& run = runs_[r];
      for (std::size_t i = run.stored.count; i-- > 0;) {
        const Value* at = run.stored.values + i * run.stored.stride;
        if (at[0] != kStale) visit(run.first_row + i, at[run.eclass_column].raw());
      }
    }
  }
  // The number of live rows.
  std::size_t live() const { return live_; }
  // The run holding row `i`.
  const Run& run_of(std::size_t i) const {
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), i,
                                        [](std::size_t row, const Run& run) { return row < run.first_row; });
    return *(after - 1);
  }
  static const Value* row(const Run& run, std::size_t i) {
    return run.stored.values + (i - run.first_row) * run.stored.stride;
  }
  static std::span<const Value> columns(const Run& run, std::size_t i) { return {row(run, i), run.width}; }
  static bool subsumed(const Run& run, std::size_t i) {
    return run.stored.subsume_column != sarvik_bridge::StoredRows::kNoColumn &&
           row(run, i)[run.stored.subsume_column] == Value(1);
  }
  // Every container child of the live rows, with its sort, in row order.
  const std::vector<std::pair<const Sort*, Value>>& container_children() const { return container_children_; }

 private:
  std::vector<Run> runs_;
  std::vector<std::pair<const Sort*, Value>> container_children_;
  std::size_t count_ = 0;
  std::size_t live_ = 0;
};

}  // namespace

// Whether each table's e-classes can be reached from the values' sorts at
// all: through the children of the tables' candidates, and the element
// sorts of containers at any depth. A row of any other table is never
// kept, so its table is not read (proof search lists every sort, and the
// union-find and request tables of the encoding are as large as the terms
// they serve).
std::vector<char> Extractor::tables_reachable(std::span<const std::pair<Value, SortPtr>> values) const {
  std::vector<char> reached(tables_.size(), 0);
  std::vector<std::size_t> pending;
  std::vector<const Sort*> sorts;
  absl::flat_hash_set<const Sort*> seen;  // looked up only, never iterated
  // The inner sorts of containers are held here while they are walked.
  std::vector<SortPtr> held;
  auto reach = [&](const Sort* start) {
    sorts.push_back(start);
    while (!sorts.empty()) {
      const Sort* sort = sorts.back();
      sorts.pop_back();
      if (!seen.insert(sort).second) continue;
      const Column column = classify(*sort);
      if (column.kind == Column::Kind::Container) {
        for (SortPtr& inner : sort->inner_sorts()) {
          sorts.push_back(inner.get());
          held.push_back(std::move(inner));
        }
        continue;
      }
      if (column.kind != Column::Kind::EClass || column.table == kNoTable || reached[column.table]) continue;
      reached[column.table] = 1;
      pending.push_back(column.table);
    }
  };
  for (const auto& [value, sort] : values) reach(sort.get());
  while (!pending.empty()) {
    const std::size_t table = pending.back();
    pending.pop_back();
    for (const Candidate& candidate : candidates_) {
      if (candidate.table != table) continue;
      for (const Column& child : candidate.children) reach(child.sort);
    }
  }
  return reached;
}

// A row's cost reads only its children, so the costs of the reached
// e-classes come from the reached rows alone, and relaxing those rows in
// their order settles them in the order of the whole relaxation: the
// chosen rows (first qualifying in row order) are the same too.
//
// The rows producing each id are a list through `next`, headed by the
// id's number; a list holds the rows of every table producing that id,
// and the walk keeps those of the reached e-class's table. Only the kept
// rows become rows of the extractor.
void Extractor::collect_rows_reaching(EGraph& egraph, std::span<const std::pair<Value, SortPtr>> values) {
  const sarvik_bridge::BackendEGraph& backend = egraph.backend();
  const std::vector<char> reachable = tables_reachable(values);
  ScannedRows scanned;
  for (std::size_t index = 0; index < candidates_.size(); ++index) {
    if (!reachable[candidates_[index].table]) continue;
    const Function& function = *candidates_[index].function;
    std::vector<const Sort*> containers;
    for (const Column& child : candidates_[index].children) {
      containers.push_back(child.kind == Column::Kind::Container ? child.sort : nullptr);
    }
    scanned.scan(static_cast<std::uint32_t>(index), function.schema.input.size() + 1,
                 candidates_[index].eclass_column, function.decl.name, containers,
                 backend.stored_rows(function.backend_id));
  }
  const std::size_t count = scanned.size();
  if (count >= kNoSlot) throw corvane::InternalError("too many rows to extract");
  auto key = [](std::size_t table, Value value) { return (std::uint64_t{table} << 32) | value.raw(); };
  const ProducedIds ids(scanned.live(), [&](auto&& visit) {
    scanned.for_each_target([&](std::size_t, std::uint32_t id) { visit(id); });
  });
  // By number: the first row producing the id, and the table of the first
  // e-class reached with that id (the others go to `shared`). Side by
  // side, since reaching an e-class reads both: the numbers span the ids'
  // whole range, a few times the rows, and two arrays of them had cost
  // two misses of the cache per reached e-class.
  std::vector<KeptLists::Produced>& produced = kept_->produced;
  produced.assign(ids.count(), KeptLists::Produced{});
  // Linked last row first, so that each list is in row order; stale rows
  // are in none.
  std::vector<std::uint32_t>& next = kept_->next_row;
  next.assign(count, kNone);
  scanned.for_each_target_backwards([&](std::size_t i, std::uint32_t id) {
    std::uint32_t& head = produced[ids.number(id)].first;
    next[i] = head;
    head = static_cast<std::uint32_t>(i);
  });

  // An id no row produces has nothing to keep and is not recorded. Each
  // reached e-class waits with its table and the first row of its id.
  absl::flat_hash_set<std::uint64_t> shared;  // looked up only, never iterated
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pending;
  auto reach_eclass = [&](const Column& column, Value value) {
    if (column.kind != Column::Kind::EClass || column.table == kNoTable) return;
    const std::uint32_t number = ids.number(value.raw());
    if (number == kNoSlot) return;
    KeptLists::Produced& slot = produced[number];
    if (slot.first == kNone) return;
    const auto table = static_cast<std::uint32_t>(column.table);
    if (slot.reached_table == kNone) {
      slot.reached_table = table;
    } else if (slot.reached_table == table || !shared.insert(key(table, value)).second) {
      return;
    }
    const std::uint32_t at = slot.first;
    pending.emplace_back(table, at);
    // The walk reaches the rows of an e-class in no order the memory
    // follows, and takes them first in, first out, so that the columns of
    // the rows queued before this one are read while these load.
    prefetch_read(ScannedRows::columns(scanned.run_of(at), at).data());
    prefetch_read(&next[at]);
  };
  auto reach = [&](const Column& column, Value value) {
    if (column.kind == Column::Kind::Container) {
      for_each_leaf(egraph, *column.sort, value, reach_eclass);
    } else {
      reach_eclass(column, value);
    }
  };
  read_containers_ahead(egraph, scanned.container_children());
  // Classified once per sort: the listed values are a few per row of a
  // table, of a few sorts.
  for (const auto& [value, sort] : values) reach(column_of(*sort, &sort), value);
  // A mark per scanned row rather than a list of kept rows to sort: the
  // rows come out in row order by walking the marks, which costs a byte a
  // row, where sorting the rows reached at 10^4 single one-hot rows had
  // been a fifteenth of their listing.
  std::vector<char>& kept = kept_->kept;
  kept.assign(count, 0);
  std::size_t kept_rows = 0;
  std::size_t kept_columns = 0;
  for (std::size_t taken = 0; taken < pending.size(); ++taken) {
    const auto [table, head] = pending[taken];
    for (std::uint32_t at = head; at != kNone; at = next[at]) {
      const ScannedRows::Run& run = scanned.run_of(at);
      const Candidate& candidate = candidates_[run.candidate];
      if (candidate.table != table) continue;
      if (!kept[at]) {
        kept[at] = 1;
        ++kept_rows;
        kept_columns += run.width;
      }
      const std::span<const Value> columns = ScannedRows::columns(run, at);
      for (std::size_t c = 0; c < candidate.children.size() && c < columns.size(); ++c) {
        reach(candidate.children[c], columns[c]);
      }
    }
  }
  // In row order, as the relaxation and the choice of rows read them.
  rows_.reserve(kept_rows);
  row_columns_.reserve(kept_columns);
  const std::vector<ScannedRows::Run>& runs = scanned.runs();
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const ScannedRows::Run& run = runs[r];
    const std::size_t end = r + 1 < runs.size() ? runs[r + 1].first_row : count;
    for (std::size_t i = run.first_row; i < end; ++i) {
      if (!kept[i]) continue;
      const std::span<const Value> columns = ScannedRows::columns(run, i);
      rows_.push_back(Row{run.candidate, ScannedRows::subsumed(run, i), row_columns_.size()});
      row_columns_.insert(row_columns_.end(), columns.begin(), columns.end());
    }
  }
  kept_->release(produced);
  kept_->release(next);
  kept_->release(kept);
}

void Extractor::row_targets(std::vector<std::uint32_t>& targets) const {
  targets.clear();
  targets.reserve(rows_.size());
  for (const Row& row : rows_) {
    const Candidate& candidate = candidates_[row.candidate];
    targets.push_back(row_values(row)[candidate.eclass_column].raw());
  }
}

void Extractor::reserve_tables(std::span<const std::uint32_t> targets) {
  if (targets.empty()) return;
  const auto [low, high] = std::minmax_element(targets.begin(), targets.end());
  entries_.reserve_range(Value(*low), Value(*high), targets.size());
}

std::span<const Value> Extractor::row_values(const Row& row) const {
  return std::span<const Value>(row_columns_).subspan(row.offset, candidates_[row.candidate].width);
}

// Passes over all rows until a pass changes nothing; a cost stored early
// in a pass feeds the rows relaxed after it. Every change fills a missing
// cost or strictly lowers one, so the loop ends.
//
// A row whose children did not change since it was last relaxed cannot
// change anything, so a pass visits only the rows whose children improved
// (those after the improving row in this pass, the others in the next).
// A container child is read through the e-classes among its leaves:
// stored contents never change, so its cost changes only when one of
// theirs does. That gives the stamps and costs of full passes without
// their quadratic cost on a chain stored against its order, and without
// re-reading every container (a set of sources per detected hint) in
// every pass.
void Extractor::relax_all(EGraph& egraph, std::span<const std::uint32_t> targets) {
  const std::size_t count = rows_.size();
  // The rows reading each e-class, in row order: the reads of each
  // produced id's number are one run of `readers`, from
  // run_start[number], each with the table it reads (an id may be
  // produced in several tables). An e-class no row produces never
  // improves, so its readers are left out. One flat list instead of a
  // list per e-class keeps proof mode's millions of rows from allocating
  // as many lists.
  using Read = KeptLists::Read;
  KeptLists& lists = *kept_;
  // The relaxation's lists are done with when it returns.
  struct Released {
    KeptLists& lists;
    ~Released() {
      for (std::vector<std::uint32_t>* list : {&lists.leaves_at, &lists.run_start, &lists.uncosted}) {
        lists.release(*list);
      }
      lists.release(lists.readers);
      lists.release(lists.in_pass);
      lists.release(lists.in_next);
    }
  } released{lists};
  // The targets once for both: the entries' range and the relaxation's
  // numbers had each walked every row for them.
  reserve_tables(targets);
  const ProducedIds ids(targets);
  std::vector<std::pair<std::uint32_t, Read>>& found = lists.found;
  found.clear();
  // Most children are single e-classes: a read per column is a close
  // bound, where growing the list by doubling copied it several times.
  found.reserve(row_columns_.size());
  // By row, where the flat_leaves of its container children start in
  // row_leaves (kNone for a row without them): each relaxation of a row
  // costs its containers from these, where looking each container up
  // again had missed the cache on nearly every one.
  std::vector<std::uint32_t>& leaves_at = lists.leaves_at;
  leaves_at.assign(count, kNone);
  std::vector<std::optional<FlatLeaves>> row_leaves;
  for (std::size_t i = 0; i < count; ++i) {
    const Row& row = rows_[i];
    if (row.subsumed) continue;
    const Candidate& candidate = candidates_[row.candidate];
    const std::span<const Value> values = row_values(row);
    auto read = [&](const Column& column, Value value) {
      if (column.kind != Column::Kind::EClass || column.table == kNoTable) return;
      const std::uint32_t number = ids.number(value.raw());
      if (number == kNoSlot) return;
      found.push_back({number, Read{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(column.table)}});
    };
    for (std::size_t c = 0; c < candidate.children.size(); ++c) {
      const Column& column = candidate.children[c];
      if (column.kind != Column::Kind::Container) {
        read(column, values[c]);
        continue;
      }
      const FlatLeaves* leaves = flat_leaves(egraph, *column.sort, values[c]);
      if (leaves_at[i] == kNone) leaves_at[i] = static_cast<std::uint32_t>(row_leaves.size());
      row_leaves.push_back(leaves == nullptr ? std::nullopt : std::optional<FlatLeaves>(*leaves));
      if (leaves == nullptr) {
        for_each_leaf(egraph, *column.sort, values[c], read);
        continue;
      }
      const FlatLeaves run = *leaves;
      for (std::size_t l = run.offset; l < run.offset + run.count; ++l) {
        const auto [leaf, leaf_value] = leaf_columns_[l];
        read(leaf, leaf_value);
      }
    }
  }
  // Counted into the slot of each number, then summed so that a slot
  // holds the end of its run; the reads, placed last first, move each
  // slot down to the start of its run and keep them in row order within
  // it. Four bytes a number rather than eight, and no copy of the starts
  // to fill from: the numbers span every id of the range, several times
  // the rows, and with the starts and their copy, sorting the reads took
  // twice as long at 10^4 detected hints.
  if (found.size() >= kNoSlot) throw corvane::InternalError("too many reads to extract");
  std::vector<std::uint32_t>& run_start = lists.run_start;
  run_start.assign(ids.count() + 1, 0);
  for (const auto& [number, read] : found) ++run_start[number];
  for (std::size_t n = 1; n < ids.count(); ++n) run_start[n] += run_start[n - 1];
  run_start[ids.count()] = static_cast<std::uint32_t>(found.size());
  std::vector<Read>& readers = lists.readers;
  readers.assign(found.size(), Read{});
  // By row, its reads of e-classes that have no cost yet: such a row has
  // none either, so it is neither relaxed nor queued until the last of
  // them gets one. At 10^4 single hints more than half of the
  // relaxations had been of rows read before their children, each
  // failing on a child's missing cost.
  std::vector<std::uint32_t>& uncosted = lists.uncosted;
  uncosted.assign(count, 0);
  for (std::size_t f = found.size(); f-- > 0;) {
    const auto& [number, read] = found[f];
    readers[--run_start[number]] = read;
    ++uncosted[read.row];
  }
  lists.release(found);

  row_costs_.assign(count, 0);
  row_costed_.assign(count, false);
  row_settled_.assign(count, 0);
  row_entries_.assign(count, kNone);
  // Every row starts in the first pass.
  std::vector<char>& in_pass = lists.in_pass;
  in_pass.assign(count, 1);
  std::vector<char>& in_next = lists.in_next;
  in_next.assign(count, 0);
  std::vector<std::uint32_t> next;
  // A pass adds only rows after the one it relaxes, so its rows come out
  // in increasing order.
  AscendingRows pass(count);
  // Relaxes row i, queueing the readers of an improved e-class; whether
  // it improved one.
  auto relax = [&](std::uint32_t i) {
    in_pass[i] = 0;
    const Row& row = rows_[i];
    if (row.subsumed || uncosted[i] > 0) return false;
    const Candidate& candidate = candidates_[row.candidate];
    const std::span<const Value> values = row_values(row);
    const Value target = values[candidate.eclass_column];
    std::uint64_t settled = 0;
    const std::optional<Cost> cost =
        candidate_cost(egraph, candidate, values, &settled, leaves_at[i] == kNone ? nullptr : &row_leaves[leaves_at[i]]);
    row_costed_[i] = cost.has_value();
    if (!cost) return false;
    row_costs_[i] = *cost;
    row_settled_[i] = settled;
    auto [entry, inserted] =
        entries_.try_emplace(static_cast<std::uint32_t>(candidate.table), target, Entry{*cost, 0});
    row_entries_[i] = entries_.index_of(entry);
    if (!inserted && *cost >= entry->cost) return false;
    entry->cost = *cost;
    entry->stamp = ++stamp_counter_;
    const std::uint32_t number = ids.number(target.raw());
    for (std::uint32_t r = run_start[number]; r < run_start[number + 1]; ++r) {
      if (readers[r].table != candidate.table) continue;
      const std::uint32_t user = readers[r].row;
      if (inserted) --uncosted[user];
      if (uncosted[user] > 0) continue;
      if (user > i) {
        if (!in_pass[user]) {
          in_pass[user] = 1;
          pass.insert(user);
        }
      } else if (!in_next[user]) {
        in_next[user] = 1;
        next.push_back(user);
      }
    }
    return true;
  };
  // The first pass takes the rows in order: every row after the current
  // one is still in it, so none joins it and it needs no queue.
  bool changed = false;
  for (std::size_t i = 0; i < count; ++i) changed = relax(static_cast<std::uint32_t>(i)) || changed;
  while (changed) {
    if (next.empty()) return;
    for (std::uint32_t user : next) {
      in_next[user] = 0;
      in_pass[user] = 1;
      pass.insert(user);
    }
    next.clear();
    changed = false;
    while (!pass.empty()) changed = relax(pass.take_first()) || changed;
  }
}

// Without a cycle among the reached e-classes, each e-class's cost is the
// least of its rows', and its rows' are sums of their children's: costed
// once each, after every e-class their rows read, they are the costs of
// the relaxation, whose sums do not depend on the order they are added
// in. Which row the choice keeps does depend on the order the relaxation
// settled the rows in, but only between rows of equal cost: a row alone at
// its e-class's least cost below the saturated one improved its e-class at
// its last relaxation (a later one would have read a lowered child and
// cost less), after every child it read, so it qualifies, and no other row
// of its e-class does. A cycle, a tie at the least cost or a saturated
// cost leaves the rows to relax_all.
//
// The e-classes settle in the order of their numbers, which is that of
// their ids where they are dense: that mostly puts an e-class after those
// its rows read (a term's parts are made before it), and one met before a
// child is settled walks down to that child first, on an explicit stack.
// Walking every e-class down from the rows that read it had missed the
// cache on nearly every row, and cost as much as the relaxation; settling
// in row order had taken five passes at 10^4 single hints, the rows of a
// table coming before those of the tables they read.
bool Extractor::settle_in_order(EGraph& egraph, std::span<const std::uint32_t> targets) {
  const std::size_t count = rows_.size();
  if (count >= kNoSlot) throw corvane::InternalError("too many rows to extract");
  const ProducedIds ids(targets);
  // By number, the first row producing the id; the others follow in row
  // order through `next_row`. An id two tables produce is left to
  // relax_all; a child read in a table that does not produce its id waits
  // for the id's e-class, and then finds no entry for its own.
  std::vector<std::uint32_t> first_row(ids.count(), kNone);
  std::vector<std::uint32_t> next_row(count, kNone);
  std::size_t shared = 0;
  for (std::size_t i = count; i-- > 0;) {
    std::uint32_t& first = first_row[ids.number(targets[i])];
    if (first != kNone) {
      if (candidates_[rows_[first].candidate].table != candidates_[rows_[i].candidate].table) return false;
      ++shared;
    }
    next_row[i] = first;
    first = static_cast<std::uint32_t>(i);
  }
  // Many rows per e-class (an AC saturation's) are the relaxation's case,
  // with ties all over: walked for nothing, they would cost it twice.
  if (shared > count / kSharedRowsPerSettle) return false;
  reserve_tables(targets);
  enum class State : std::uint8_t { Waiting, OnStack, Settled };
  // By number. An id no row produces never gets an entry, so its readers
  // need not wait for it.
  std::vector<State> state(ids.count(), State::Waiting);
  // The first e-class the rows of `number` read that has not settled, or
  // kNoSlot.
  auto unsettled_child = [&](std::uint32_t number) {
    std::uint32_t found = kNoSlot;
    auto read = [&](const Column& column, Value value) {
      if (found != kNoSlot || column.kind != Column::Kind::EClass || column.table == kNoTable) return;
      const std::uint32_t child = ids.number(value.raw());
      if (child != kNoSlot && state[child] != State::Settled) found = child;
    };
    for (std::uint32_t r = first_row[number]; r != kNone && found == kNoSlot; r = next_row[r]) {
      const Row& row = rows_[r];
      if (row.subsumed) continue;
      const Candidate& candidate = candidates_[row.candidate];
      const std::span<const Value> values = row_values(row);
      for (std::size_t c = 0; c < candidate.children.size() && found == kNoSlot; ++c) {
        const Column& column = candidate.children[c];
        if (column.kind == Column::Kind::Container) {
          for_each_leaf(egraph, *column.sort, values[c], read);
        } else {
          read(column, values[c]);
        }
      }
    }
    return found;
  };
  // The e-class's entry from its cheapest row; false on a tie or a
  // saturated cost.
  auto settle = [&](std::uint32_t number) {
    state[number] = State::Settled;
    std::uint32_t best = kNone;
    Cost least = kMaxCost;
    bool tied = false;
    for (std::uint32_t r = first_row[number]; r != kNone; r = next_row[r]) {
      const Row& row = rows_[r];
      if (row.subsumed) continue;
      const std::optional<Cost> cost = candidate_cost(egraph, candidates_[row.candidate], row_values(row));
      if (!cost) continue;
      if (best != kNone && *cost == least) tied = true;
      if (best == kNone || *cost < least) {
        best = r;
        least = *cost;
        tied = false;
      }
    }
    if (best == kNone) return true;
    if (tied || least == kMaxCost) return false;
    const Row& row = rows_[best];
    const Candidate& candidate = candidates_[row.candidate];
    auto [entry, inserted] = entries_.try_emplace(static_cast<std::uint32_t>(candidate.table),
                                                  row_values(row)[candidate.eclass_column],
                                                  Entry{least, ++stamp_counter_});
    if (!inserted) throw corvane::InternalError("an e-class settled twice");
    entry->chosen_function = row.candidate;
    entry->chosen_offset = row.offset;
    return true;
  };
  auto give_up = [&] {
    // relax_all starts from no entry.
    entries_ = EntryStore{};
    stamp_counter_ = 0;
    return false;
  };
  std::vector<std::uint32_t> stack;
  // By number: the ids' order where they are dense, as they are when the
  // rows are many.
  for (std::uint32_t root = 0; root < ids.count(); ++root) {
    if (first_row[root] == kNone || state[root] == State::Settled) continue;
    state[root] = State::OnStack;
    stack.assign(1, root);
    while (!stack.empty()) {
      const std::uint32_t number = stack.back();
      const std::uint32_t child = unsettled_child(number);
      if (child == kNoSlot) {
        if (!settle(number)) return give_up();
        stack.pop_back();
        continue;
      }
      if (state[child] == State::OnStack) return give_up();
      state[child] = State::OnStack;
      stack.push_back(child);
    }
  }
  entries_.keep_chosen(tables_.size(), candidates_.size(), row_columns_.size());
  return true;
}

// A row qualifies when it reaches its e-class's best cost through children
// settled strictly before the e-class was, so chosen rows never form a
// cycle; the first qualifying row in function order, then table order,
// wins. A row's cost and its children's stamps are the ones its last
// relaxation read: every change of a child's cost relaxed the row again,
// so that one read the final costs and stamps. A row without a cost has
// no entry of its own to choose it (an e-class gets one from a row with a
// cost).
void Extractor::choose_nodes() {
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const Row& row = rows_[r];
    if (row.subsumed || !row_costed_[r]) continue;
    Entry& entry = entries_.at(row_entries_[r]);
    if (entry.chosen_function != kNone || row_costs_[r] != entry.cost) continue;
    if (row_settled_[r] >= entry.stamp) continue;
    entry.chosen_function = row.candidate;
    entry.chosen_offset = row.offset;
  }
  std::swap(row_costs_, kept_->row_costs);
  row_costed_ = {};
  std::swap(row_settled_, kept_->row_settled);
  std::swap(row_entries_, kept_->row_entries);
  kept_->release(kept_->row_costs);
  kept_->release(kept_->row_settled);
  kept_->release(kept_->row_entries);
  entries_.keep_chosen(tables_.size(), candidates_.size(), row_columns_.size());
}

// One level's choices are all asked for before any is read, then their
// rows, then the next level is read from those rows: the loads of a level
// overlap, where the rebuild's walk waits for each in turn. A term shared
// below many parents is met once per parent here, so the levels stop
// after a few dozen nodes per value: a hint needs no more, and a
// long or much-shared term is no worse than without the pass.
void Extractor::prefetch_terms(std::span<const Value> values, const SortPtr& sort) const {
  struct Pending {
    Value value;
    std::uint32_t table;
  };
  constexpr std::size_t kNodesPerValue = 48;
  std::size_t budget = kNodesPerValue * values.size();
  const Column root = known_column(*sort);
  if (root.kind != Column::Kind::EClass || root.table == kNoTable) return;
  std::vector<Pending> level;
  std::vector<Pending> next;
  std::vector<EntryStore::Chosen> chosen;
  level.reserve(values.size());
  for (const Value value : values) level.push_back(Pending{value, static_cast<std::uint32_t>(root.table)});
  auto add = [&](const Column& column, Value value) {
    if (column.kind == Column::Kind::EClass && column.table != kNoTable) {
      next.push_back(Pending{value, static_cast<std::uint32_t>(column.table)});
    }
  };
  while (!level.empty() && budget >= level.size()) {
    budget -= level.size();
    for (const Pending& at : level) entries_.prefetch_chosen(at.value);
    chosen.clear();
    for (const Pending& at : level) {
      const EntryStore::Chosen found = entries_.chosen(at.table, at.value);
      if (found.function == kNone) continue;
      chosen.push_back(found);
      prefetch_read(&row_columns_[found.offset]);
    }
    next.clear();
    for (const EntryStore::Chosen& found : chosen) {
      const Candidate& candidate = candidates_[found.function];
      for (std::size_t i = 0; i < candidate.children.size(); ++i) {
        const Column& child = candidate.children[i];
        const Value value = row_columns_[found.offset + i];
        if (child.kind != Column::Kind::Container) {
          add(child, value);
          continue;
        }
        if (const FlatLeaves* leaves = known_flat_leaves(*child.sort, value)) {
          for (std::size_t j = 0; j < leaves->count; ++j) {
            const auto& [leaf, leaf_value] = leaf_columns_[leaves->offset + j];
            add(leaf, leaf_value);
          }
        }
      }
    }
    std::swap(level, next);
  }
}

// Walks chosen rows on an explicit stack, so a term nested 10^6 deep
// rebuilds; results of finished children wait on a second stack.
std::optional<TermId> Extractor::reconstruct_term(EGraph& egraph, TermDag& termdag, Value value, const SortPtr& sort,
                                                  ReconstructCache& cache) const {
  struct Frame {
    Value value;
    const Sort* sort;
    ReconstructCache::Terms* terms;
    // An e-class's chosen row, or none for a container.
    const Candidate* candidate;
    std::size_t columns;
    // A flat container's elements as the costs read them (a run of
    // leaf_columns_), else in `elements`.
    const FlatLeaves* leaves;
    std::vector<std::pair<SortPtr, Value>> elements;
    std::size_t next;
    std::size_t results;
  };
  ContainerValues& containers = egraph.database().container_values();
  const BaseValues& base_values = egraph.database().base_values();
  std::vector<Frame> stack;
  std::vector<TermId> results;
  // Room for a few levels at once: a request rebuilds one short term per
  // listed column, and growing both stacks from nothing cost each of
  // them several copies.
  stack.reserve(8);
  results.reserve(16);
  // Pushes a finished term, or a frame for the value's children; false
  // when an e-class has no chosen row.
  auto visit = [&](Value v, const Sort& s, const SortPtr* held, const Column& column) {
    ReconstructCache::Terms& terms = cache.of_sort(s, held);
    if (column.kind == Column::Kind::Primitive) {
      // One probe for a leaf: making its term touches no table of the
      // cache, so the slot stays where it is; a leaf that fails leaves no
      // slot behind.
      const auto [slot, fresh] = terms.try_emplace(v);
      if (fresh) {
        try {
          slot->second = s.reconstruct_termdag_leaf(base_values, v, termdag);
        } catch (...) {
          terms.erase(slot);
          throw;
        }
      }
      results.push_back(slot->second);
      return true;
    }
    if (const auto cached = terms.find(v); cached != terms.end()) {
      results.push_back(cached->second);
      return true;
    }
    if (column.kind == Column::Kind::Container) {
      // Costing the container read its elements from the store once
      // (a set of sources per detected hint): reading them again, with a
      // sort handle per element, had been a fifth of the rebuild.
      if (const FlatLeaves* leaves = known_flat_leaves(s, v)) {
        stack.push_back(Frame{v, &s, &terms, nullptr, 0, leaves, {}, 0, results.size()});
      } else {
        stack.push_back(Frame{v, &s, &terms, nullptr, 0, nullptr, s.inner_values(containers, v), 0, results.size()});
      }
      return true;
    }
    if (column.table == kNoTable) return false;
    const EntryStore::Chosen chosen = entries_.chosen(static_cast<std::uint32_t>(column.table), v);
    if (chosen.function == kNone) return false;
    stack.push_back(
        Frame{v, &s, &terms, &candidates_[chosen.function], chosen.offset, nullptr, {}, 0, results.size()});
    return true;
  };
  if (!visit(value, *sort, &sort, known_column(*sort))) return std::nullopt;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.candidate != nullptr && frame.next < frame.candidate->children.size()) {
      const std::size_t i = frame.next++;
      // The candidate classified its children's sorts when it was made.
      const Column& child = frame.candidate->children[i];
      if (!visit(row_columns_[frame.columns + i], *child.sort, nullptr, child)) {
        return std::nullopt;
      }
      continue;
    }
    if (frame.leaves != nullptr && frame.next < frame.leaves->count) {
      // The leaves' sorts are held by the extractor, which outlives the
      // cache.
      const auto& [leaf, leaf_value] = leaf_columns_[frame.leaves->offset + frame.next++];
      if (!visit(leaf_value, *leaf.sort, nullptr, leaf)) return std::nullopt;
      continue;
    }
    if (frame.candidate == nullptr && frame.leaves == nullptr && frame.next < frame.elements.size()) {
      const auto& [inner, inner_value] = frame.elements[frame.next++];
      if (!visit(inner_value, *inner, &inner, known_column(*inner))) return std::nullopt;
      continue;
    }
    const std::span<const TermId> children = std::span<const TermId>(results).subspan(frame.results);
    const TermId term =
        frame.candidate != nullptr
            ? termdag.app_of(frame.candidate->head, children)
            : frame.sort->reconstruct_termdag_container(
                  containers, frame.value, termdag, std::vector<TermId>(children.begin(), children.end()));
    results.resize(frame.results);
    frame.terms->insert_or_assign(frame.value, term);
    stack.pop_back();
    results.push_back(term);
  }
  return results.back();
}

}  // namespace sarvik
