// Extraction: the cheapest finite term of an e-class under a cost model.
// An Extractor is built per request (extract, output, printing function
// rows, the host's extract_cheapest_term, the extension commands), reads
// the tables only, and is dropped when the request ends; the requests
// below turn it into terms of a caller's TermDag.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/node_hash_map.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "sarvik/front_end/termdag.h"

namespace sarvik {

using Cost = std::uint64_t;
inline constexpr Cost kMaxCost = std::numeric_limits<Cost>::max();

// Costs never wrap: a sum past 2^64 - 1 stays there.
inline Cost saturating_add(Cost a, Cost b) {
  const Cost sum = a + b;
  return sum < a ? kMaxCost : sum;
}

// Thrown by a cost model that refuses a row; the build catches it and
// fails the request with ExtractError carrying the text.
class CostModelRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ExtractionCostModel {
 public:
  virtual ~ExtractionCostModel() = default;
  // The own cost, then each child cost added left to right.
  virtual Cost node_total(std::string_view head, std::span<const Cost> child_costs, Cost own) const;
  // The node's own cost, without its children; `row` is every column.
  virtual Cost node_own_cost(EGraph& egraph, const Function& function, std::span<const Value> row) const = 0;
  // The sum of the element costs; 0 for an empty container.
  virtual Cost container_value_cost(EGraph& egraph, const Sort& sort, Value value,
                                    std::span<const Cost> element_costs) const;
  virtual Cost primitive_value_cost(EGraph& egraph, const Sort& sort, Value value) const;
};

// The engine's default: a constructor's declared cost, or 1.
class SumCostModel final : public ExtractionCostModel {
 public:
  Cost node_own_cost(EGraph& egraph, const Function& function, std::span<const Value> row) const override;
};

// Looks the own cost of a row of f up in the function "cost_table_f" under
// the row's keys; without such a function or entry, the declared cost or
// 1. A negative entry refuses the request ("negative cost in
// cost_table_f").
class CostTableModel final : public ExtractionCostModel {
 public:
  Cost node_own_cost(EGraph& egraph, const Function& function, std::span<const Value> row) const override;

 private:
  // Each function's cost table (null for none), found once per request:
  // the e-graph does not change while an extractor lives.
  mutable std::unordered_map<const Function*, const Function*> tables_;
};

struct ExtractionFilter {
  bool skip_unextractable = true;
  bool skip_term_constructor_functions = false;
  bool skip_hidden = true;
};

// A cost and the term of that cost.
struct CostedTerm {
  Cost cost;
  TermId term;
  friend bool operator==(const CostedTerm&, const CostedTerm&) = default;
};

// The sort of a function's e-class column: its output, or its last input
// when it has a term constructor.
const SortPtr& extraction_output_sort(const Function& function);

// Terms already rebuilt in one request, by value and sort name.
class ReconstructCache {
 public:
  // Open-addressed: a long term puts millions of values in one sort.
  using Terms = absl::flat_hash_map<Value, TermId>;
  ReconstructCache() = default;
  // Each sort's table starts with room for `expected` terms: a listing's
  // run of rows rebuilds a few hundred terms per sort, and growing each
  // table to that from nothing was a fifteenth of the rebuild.
  explicit ReconstructCache(std::size_t expected) : expected_(expected) {}
  // The terms of one sort, by value; the table stays where it is for the
  // cache's life.
  Terms& of_sort(const std::string& sort) {
    auto [it, fresh] = terms_.try_emplace(sort);
    if (fresh && expected_ != 0) it->second.reserve(expected_);
    return it->second;
  }
  // As of_sort(sort.name()), found by the sort object after the first
  // time: a request meets its few sorts once per value, and each lookup
  // by name would build and hash the name. `held` (the sort, or null for
  // one that outlives the cache) is kept, so that no other sort takes
  // its address.
  Terms& of_sort(const Sort& sort, const SortPtr* held) {
    // A rebuild meets a handful of sorts, once per node: a short list
    // searched in order answers before a table would have hashed.
    for (std::size_t i = 0; i < few_count_; ++i) {
      if (few_[i].first == &sort) return *few_[i].second;
    }
    auto [it, fresh] = by_object_.try_emplace(&sort);
    if (fresh) {
      it->second.first = &of_sort(sort.name());
      if (held != nullptr) it->second.second = *held;
    }
    if (few_count_ < few_.size()) few_[few_count_++] = {&sort, it->second.first};
    return *it->second.first;
  }

 private:
  // Looked up only, never iterated.
  absl::node_hash_map<std::string, Terms> terms_;
  absl::flat_hash_map<const Sort*, std::pair<Terms*, SortPtr>> by_object_;
  // The first sorts met, each with its table, as by_object_ holds them.
  std::array<std::pair<const Sort*, Terms*>, 16> few_{};
  std::size_t few_count_ = 0;
  std::size_t expected_ = 0;
};

class Extractor {
 public:
  // A chosen node: the function's name and every column of the row.
  struct ChosenNode {
    const std::string* function;
    std::span<const Value> columns;
  };

  // Builds costs and chosen nodes for every e-class reachable from the
  // root sorts (absent: every sort an extractable function produces, in
  // declaration order). A cost model's refusal is an ExtractError.
  static EngineResult<Extractor> compute_costs(EGraph& egraph, std::optional<std::vector<SortPtr>> root_sorts,
                                               std::unique_ptr<ExtractionCostModel> cost_model,
                                               ExtractionFilter filter);
  // As compute_costs, with the costs and chosen nodes of only the
  // e-classes the values reach (through every row producing a reached
  // e-class, and every element of a reached container): those are the
  // ones compute_costs gives them, since no other row bears on them, and
  // the rest of the instance is not relaxed. Any other value is
  // unextractable here. The root sorts are as for compute_costs.
  static EngineResult<Extractor> compute_costs_reaching(EGraph& egraph, std::optional<std::vector<SortPtr>> root_sorts,
                                                        std::span<const std::pair<Value, SortPtr>> values,
                                                        std::unique_ptr<ExtractionCostModel> cost_model,
                                                        ExtractionFilter filter);

  // Undefined for an e-class without a usable row, and for a container
  // holding such a value.
  std::optional<Cost> value_cost(EGraph& egraph, Value value, const Sort& sort) const;
  // The same, with the sort classified once per extractor rather than by
  // its name at every call: a listing costs a value per column of each of
  // its rows.
  std::optional<Cost> value_cost(EGraph& egraph, Value value, const SortPtr& sort) const;
  // Undefined as soon as one child's cost is.
  std::optional<Cost> row_cost(EGraph& egraph, std::span<const Value> row, const Function& function) const;
  // 2^64 - 1 for an e-class without a cost, 0 for a base value.
  std::uint64_t value_stamp(EGraph& egraph, Value value, const Sort& sort) const;
  // The term of a value with a cost, walking chosen nodes on an explicit
  // stack. None when an e-class on the way has a cost but no chosen node
  // (possible once costs saturate). It changes nothing but the termdag
  // and the cache, so calls with termdags and caches of their own may run
  // at the same time.
  std::optional<TermId> reconstruct_term(EGraph& egraph, TermDag& termdag, Value value, const SortPtr& sort,
                                         ReconstructCache& cache) const;
  // Starts loading, level by level, the chosen rows below the values (of
  // one sort) that reconstruct_term is about to walk: it reads a node's
  // row and then each child's choice one after the other, and those
  // loads, a cache miss each, were most of a listing's rebuild. A hint
  // only; it changes nothing and reads what the rebuild reads.
  void prefetch_terms(std::span<const Value> values, const SortPtr& sort) const;

  // A column of a row, classified once per function.
  struct Column {
    enum class Kind : std::uint8_t { EClass, Container, Primitive };
    Kind kind;
    const Sort* sort;
    // For an e-class: its sort's table, or npos when no extractable
    // function produces the sort.
    std::size_t table;
  };
  // A value as reconstruct_term meets it, with its column.
  struct NodeRef {
    Value value;
    Column column;
  };
  NodeRef root_node(Value value, const Sort& sort) const { return NodeRef{value, known_column(sort)}; }
  // A node's head and children as reconstruct_term makes its term's. It
  // views the extractor's tables, or for a container that the costs did
  // not flatten, the caller's buffer; the head of a container views the
  // caller's string.
  class NodeChildren {
   public:
    std::string_view head() const { return head_; }
    std::size_t size() const { return count_; }
    NodeRef operator[](std::size_t i) const {
      if (columns_ != nullptr) return NodeRef{values_[i], columns_[i]};
      if (leaves_ != nullptr) return NodeRef{leaves_[i].second, leaves_[i].first};
      return elements_[i];
    }

   private:
    friend class Extractor;
    std::string_view head_;
    std::size_t count_ = 0;
    const Column* columns_ = nullptr;
    const Value* values_ = nullptr;
    const std::pair<Column, Value>* leaves_ = nullptr;
    const NodeRef* elements_ = nullptr;
  };
  // The node read from the chosen rows without making its term: an
  // e-class's chosen row, or a container's head and elements (the head
  // then held in `container_head`, the elements in `elements` unless the
  // costs flattened them). None for a primitive, and for an e-class
  // without a chosen row (whose term would not be made). Reads the costs
  // only, as reconstruct_term does.
  std::optional<NodeChildren> node_children(EGraph& egraph, const NodeRef& node, std::string& container_head,
                                            std::vector<NodeRef>& elements) const;
  // A primitive node's term, made in `leaves` as reconstruct_term makes it.
  TermId node_leaf(EGraph& egraph, const NodeRef& node, TermDag& leaves) const;

  const std::vector<SortPtr>& root_sorts() const { return root_sorts_; }
  const std::vector<std::string>& extractable_functions() const { return extractable_names_; }
  std::optional<ChosenNode> chosen_node(Value value, const std::string& sort) const;
  std::optional<std::uint64_t> improvement_stamp(Value value, const std::string& sort) const;

  Extractor(Extractor&&) noexcept;
  Extractor& operator=(Extractor&&) noexcept;
  // Leaves the largest lists' capacity to the instance it was built on,
  // which must still be alive (it is for every request: nothing in the
  // e-graph changes while an extractor lives).
  ~Extractor();

 private:
  // The largest lists of a build, which the instance keeps between builds
  // (SpareCapacity): at 10^4 detected hints they are some tens of
  // megabytes, and built anew each time they were a fault per page.
  struct KeptLists;

  friend std::vector<CostedTerm> extract_variants_for_sort(const Extractor& extractor, EGraph& egraph, TermDag& termdag,
                                                        Value value, std::size_t count, const SortPtr& sort);

  struct Candidate {
    const Function* function;
    // The head with its part of a rebuilt term's hash; views the
    // function's own name, which stays where it is while the e-graph,
    // unchanged while an extractor lives, holds the function.
    AppHead head{""};
    std::size_t eclass_column;
    std::size_t table;
    std::vector<Column> children;
    // The columns of a row: every input and the output.
    std::size_t width = 0;
    // The declared cost, or 1: a row's own cost under the default model.
    Cost own = 1;
  };
  struct Entry {
    Cost cost;
    std::uint64_t stamp;
    // Index into candidates_ and offset into row_columns_, when chosen.
    std::uint32_t chosen_function = kNone;
    // The sort's table: the entries of all tables share one store.
    std::uint32_t table = 0;
    std::size_t chosen_offset = 0;
  };
  // The entries of every sort's e-classes, by table and id. Ids are drawn
  // from one counter for all sorts, so one sort's e-classes are spread
  // over a range many times their number, while the e-classes of all the
  // sorts an extraction reaches fill most of their common range: a slot
  // per id of that range, indexing a dense vector of entries, reads the
  // rows of a long term near memory order, where a hash table would miss
  // the cache on nearly every lookup. Ids spread too thin for that, and
  // an id some other table already holds, go to a hash table.
  class EntryStore {
   public:
    // Makes the ids [low, high] direct when they are dense enough for
    // `count` e-classes; called once, before any entry is made.
    void reserve_range(Value low, Value high, std::size_t count);
    // Defined here, so that the relaxation's reads of every child inline
    // it: the library is position independent, and a call to a function
    // it exports goes through the procedure table.
    const Entry* find(std::uint32_t table, Value value) const {
      if (direct(value)) {
        const std::uint32_t slot = slots_[value.raw() - low_];
        // An empty slot was free for any table, so nothing went elsewhere.
        if (slot == kNoEntry) return nullptr;
        if (entries_[slot].table == table) return &entries_[slot];
      }
      const auto it = sparse_.find(key(table, value));
      return it == sparse_.end() ? nullptr : &entries_[it->second];
    }
    Entry* find(std::uint32_t table, Value value) {
      return const_cast<Entry*>(std::as_const(*this).find(table, value));
    }
    // The entry of `value` in `table`, made from `made` when there was
    // none. The pointer holds until the next entry is made.
    std::pair<Entry*, bool> try_emplace(std::uint32_t table, Value value, const Entry& made);
    // An entry's place in the store, which it keeps for the store's life.
    std::uint32_t index_of(const Entry* entry) const { return static_cast<std::uint32_t>(entry - entries_.data()); }
    Entry& at(std::uint32_t index) { return entries_[index]; }
    // An e-class's chosen row: the function's index (kNone for no entry
    // or no chosen row) and its offset into the row columns.
    struct Chosen {
      std::uint32_t table;
      std::uint32_t function;
      std::size_t offset;
    };
    // Copies the chosen rows of the direct ids into a view by id, once
    // every row is chosen: the rebuild of terms reads nothing else of an
    // entry, and reading it through the id's slot had missed the cache
    // twice per node, on the slot and on the entry. On the pool, in fixed
    // chunks of slots. `tables`, `functions` and `columns` bound the
    // entries' tables, chosen functions and offsets; past what a packed
    // slot holds there is no view, and every lookup goes through find.
    void keep_chosen(std::size_t tables, std::size_t functions, std::size_t columns);
    // Defined here for the same reason as find: the rebuild and the
    // readers of chosen rows look up every node they walk.
    Chosen chosen(std::uint32_t table, Value value) const {
      if (direct(value) && chosen_count_ != 0) {
        const Packed held = chosen_[value.raw() - low_];
        if (held.table == table) {
          return Chosen{table, held.function == kPackedNone ? kNone : held.function, held.offset};
        }
        // An empty slot was free for any table, so nothing went elsewhere.
        if (held.table == kPackedNone) return Chosen{table, kNone, 0};
      }
      const Entry* entry = find(table, value);
      if (entry == nullptr) return Chosen{table, kNone, 0};
      return Chosen{table, entry->chosen_function, entry->chosen_offset};
    }
    // Starts loading the chosen row of a direct id, if it has one.
    void prefetch_chosen(Value value) const;
    // Trades the store's lists for the kept ones: emptied, before any
    // entry is made, and back at the extractor's end.
    void trade_lists(KeptLists& kept) noexcept;

   private:
    static constexpr std::uint32_t kNoEntry = std::numeric_limits<std::uint32_t>::max();
    static std::uint64_t key(std::uint32_t table, Value value) { return (std::uint64_t{table} << 32) | value.raw(); }
    bool direct(Value value) const { return value.raw() >= low_ && value.raw() - low_ < slots_.size(); }

    // A slot of the view by id, eight bytes: the ids' range is a few
    // times the e-classes, and at sixteen bytes a slot the view was the
    // read-back's largest buffer, each line holding four ids a walk meets
    // rather than eight. kPackedNone is an empty slot's table and a slot
    // without a chosen row's function.
    static constexpr std::uint16_t kPackedNone = std::numeric_limits<std::uint16_t>::max();
    struct Packed {
      std::uint16_t table;
      std::uint16_t function;
      std::uint32_t offset;
    };

    friend struct KeptLists;

    std::uint64_t low_ = 0;
    std::vector<std::uint32_t> slots_;
    std::vector<Entry> entries_;
    // By direct id, after keep_chosen (chosen_count_ of them, one per
    // slot).
    std::unique_ptr<Packed[]> chosen_;
    std::size_t chosen_count_ = 0;
    // The slots chosen_ has room for.
    std::size_t chosen_room_ = 0;
    // Looked up only, never iterated.
    absl::flat_hash_map<std::uint64_t, std::uint32_t> sparse_;
  };
  struct SortTable {
    std::string name;
  };
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::size_t kNoTable = static_cast<std::size_t>(-1);

  Extractor() = default;
  static EngineResult<Extractor> build(EGraph& egraph, std::optional<std::vector<SortPtr>> root_sorts,
                                       const std::span<const std::pair<Value, SortPtr>>* values,
                                       std::unique_ptr<ExtractionCostModel> cost_model, ExtractionFilter filter);
  Candidate make_candidate(const Function& function) const;
  const Entry* entry_of(std::size_t table, Value value) const {
    if (table == kNoTable) return nullptr;
    return entries_.find(static_cast<std::uint32_t>(table), value);
  }
  // column_cost of an e-class column, inline for the same reason as
  // EntryStore::find: a row's e-class children are most of what the
  // relaxation reads.
  std::optional<Cost> eclass_cost(const Column& column, Value value, std::uint64_t* settled) const {
    const Entry* entry = entry_of(column.table, value);
    if (entry == nullptr) return std::nullopt;
    if (settled != nullptr) *settled = std::max(*settled, entry->stamp);
    return entry->cost;
  }
  // Adds a child column's cost to `total` (saturating); false when the
  // child has none. An e-class column's entry is read straight into the
  // total: handed back as an optional cost, each child's cost had gone
  // through memory in two halves and been read back whole, a stall on
  // every child that was half of the costing of rows.
  bool add_child_cost(EGraph& egraph, const Column& column, Value value, std::uint64_t* settled, Cost& total) const {
    if (column.kind == Column::Kind::EClass) {
      const Entry* entry = entry_of(column.table, value);
      if (entry == nullptr) return false;
      if (settled != nullptr) *settled = std::max(*settled, entry->stamp);
      total = saturating_add(total, entry->cost);
      return true;
    }
    const std::optional<Cost> cost = column_cost(egraph, column, value, settled);
    if (!cost) return false;
    total = saturating_add(total, *cost);
    return true;
  }
  std::size_t table_of(const std::string& sort) const;
  Column classify(const Sort& sort) const;
  // classify, remembered per sort: a walk meets the sorts once per value,
  // and classifying builds and hashes the sort's name. `held` (the sort,
  // or null for one in a function's schema, which outlives the
  // extractor) is kept, so that no other sort takes its address.
  Column column_of(const Sort& sort, const SortPtr* held) const;
  Column element_column(const SortPtr& sort) const { return column_of(*sort, &sort); }
  // As column_of, without remembering a sort met for the first time: the
  // rebuild of terms reads the extractor only, so that several threads
  // may rebuild at once. Costing a value, which a rebuild follows,
  // remembers the sorts it meets.
  Column known_column(const Sort& sort) const;
  // With `settled`, raised to the column's stamp (as column_stamp gives
  // it) when it has a cost: the relaxation reads both from one lookup of
  // each child.
  std::optional<Cost> column_cost(EGraph& egraph, const Column& column, Value value,
                                  std::uint64_t* settled = nullptr) const;
  std::uint64_t column_stamp(EGraph& egraph, const Column& column, Value value) const;
  // The elements of a container none of whose elements is a container,
  // as a run of leaf_columns_; none for one that holds a container.
  struct FlatLeaves {
    std::size_t offset;
    std::size_t count;
  };
  // With `settled`, the largest stamp of the children too (as
  // column_stamp gives them), when the row has a cost. With `leaves`, the
  // flat_leaves of the row's container children, one each in column
  // order (none for one that holds containers), read before.
  std::optional<Cost> candidate_cost(EGraph& egraph, const Candidate& candidate, std::span<const Value> row,
                                     std::uint64_t* settled = nullptr,
                                     const std::optional<FlatLeaves>* leaves = nullptr) const;
  std::optional<Cost> container_cost(EGraph& egraph, const Sort& sort, Value value,
                                     std::uint64_t* settled = nullptr) const;
  // container_cost, given the container's flat_leaves (null for one that
  // holds containers).
  std::optional<Cost> container_cost(EGraph& egraph, const Sort& sort, Value value, const FlatLeaves* leaves,
                                     std::uint64_t* settled) const;
  const FlatLeaves* flat_leaves(EGraph& egraph, const Sort& sort, Value value) const;
  // flat_leaves of a container whose elements were read already, as
  // for_each_inner_value gives them (each element's sort held by its
  // container's sort).
  const FlatLeaves* keep_flat_leaves(const Sort& sort, Value value,
                                     std::span<const std::pair<const SortPtr*, Value>> elements) const;
  // Reads the containers among `children` not read yet, on the pool in
  // fixed chunks, and keeps their elements in the children's order, as
  // flat_leaves would on their first reads.
  void read_containers_ahead(EGraph& egraph, std::span<const std::pair<const Sort*, Value>> children) const;
  // As flat_leaves for a container read before, without reading one not
  // read yet (none): the rebuild changes nothing in the extractor.
  const FlatLeaves* known_flat_leaves(const Sort& sort, Value value) const;
  // As container_cost, for a container holding containers.
  std::optional<Cost> nested_container_cost(EGraph& egraph, const Sort& sort, Value value) const;
  std::uint64_t container_stamp(EGraph& egraph, const Sort& sort, Value value) const;
  // Calls `visit(column, value)` for every element of a container that is
  // not itself a container, at any depth, on a stack of its own.
  template <typename Visit>
  void for_each_leaf(EGraph& egraph, const Sort& sort, Value value, Visit&& visit) const;
  // A live row of an extractable function, in function order, then table
  // order.
  struct Row {
    std::uint32_t candidate;
    bool subsumed;
    std::size_t offset;
  };
  void collect_rows(EGraph& egraph);
  // Only the rows producing an e-class that the values reach, in their
  // order.
  void collect_rows_reaching(EGraph& egraph, std::span<const std::pair<Value, SortPtr>> values);
  // By table: whether the values' sorts reach its e-classes.
  std::vector<char> tables_reachable(std::span<const std::pair<Value, SortPtr>> values) const;
  // The e-class each row produces, in row order, into `targets`.
  void row_targets(std::vector<std::uint32_t>& targets) const;
  // Sizes the entries' direct range from the e-classes the rows produce
  // (row_targets), before any entry is made.
  void reserve_tables(std::span<const std::uint32_t> targets);
  std::span<const Value> row_values(const Row& row) const;
  // With `targets` the rows' e-classes (row_targets).
  void relax_all(EGraph& egraph, std::span<const std::uint32_t> targets);
  void choose_nodes();
  // The costs and chosen rows of relax_all and choose_nodes, each
  // e-class settled once after the e-classes its rows read, with no
  // relaxation and no list of readers, where that order decides the same
  // choices: no cycle among the e-classes, no tie at an e-class's least
  // cost. False, having made no entry, where it does not (or where most
  // e-classes have several rows), which is left to relax_all.
  bool settle_in_order(EGraph& egraph, std::span<const std::uint32_t> targets);

  std::vector<SortPtr> root_sorts_;
  std::vector<std::string> extractable_names_;
  std::vector<Candidate> candidates_;
  std::unique_ptr<ExtractionCostModel> cost_model_;
  // Whether the model is the default one, whose costs are sums the
  // relaxation adds up itself: through the model's calls, with a buffer
  // of child costs, they had been about a tenth of the relaxation at 10^4
  // detected hints.
  bool sums_ = false;
  std::vector<SortTable> tables_;
  EntryStore entries_;
  std::unordered_map<std::string, std::size_t> table_index_;
  std::unordered_map<std::string, std::size_t> candidate_index_;
  std::vector<Row> rows_;
  std::vector<Value> row_columns_;
  std::uint64_t stamp_counter_ = 0;
  // Each row's cost at its last relaxation, by row, and whether it had
  // one; with a cost, the entry of its e-class and the largest stamp of
  // its children then, which are their final stamps, since every later
  // change of a child relaxed the row again. Kept from the relaxation for
  // the choice of rows, then dropped: choosing had looked every child up
  // again.
  std::vector<Cost> row_costs_;
  std::vector<bool> row_costed_;
  std::vector<std::uint64_t> row_settled_;
  std::vector<std::uint32_t> row_entries_;
  // Scratch for child costs, reused by every row.
  mutable std::vector<Cost> child_costs_;
  // Scratch for the element costs of a container without containers.
  mutable std::vector<Cost> element_costs_;
  // Looked up only, never iterated. Each entry holds its sort, so that no
  // other sort takes its address while the extractor lives.
  mutable absl::flat_hash_map<const Sort*, std::pair<SortPtr, Column>> columns_;
  // Each flat container's elements, read from the container store once:
  // a container row (a set of sources per detected hint) is read when the
  // rows are collected, when its readers are listed, at each relaxation
  // and at the choice of rows, and each read had built a vector of its
  // elements with their sorts. Looked up only, never iterated; the sorts
  // of the keys are held in leaf_sorts_, as the keys of columns_ are.
  mutable absl::flat_hash_map<std::pair<const Sort*, std::uint32_t>, std::optional<FlatLeaves>> flat_leaves_;
  mutable absl::flat_hash_map<const Sort*, SortPtr> leaf_sorts_;
  // The sort keep_flat_leaves last held, and the element sort it last
  // classified, with its column: the containers a detection reaches are
  // of one sort, and holding and classifying per container had looked
  // both up every time.
  mutable const Sort* last_leaf_sort_ = nullptr;
  mutable const Sort* last_element_sort_ = nullptr;
  mutable Column last_element_column_{};
  mutable std::vector<std::pair<Column, Value>> leaf_columns_;
  // Where the lists go back to, and the lists the build works in; none
  // once moved from.
  SpareCapacity* spare_ = nullptr;
  std::unique_ptr<KeptLists> kept_;
};

// ---- Requests

// The cheapest term of a value of the extractor's one root sort; faults
// ("extract_best requires a single rootsort") on an extractor built for
// several.
std::optional<CostedTerm> extract_best(const Extractor& extractor, EGraph& egraph, TermDag& termdag, Value value);
// The record of one extracted root: "Unextractable root Value(n) with
// sort S" (error, "sarvik::extract") when it got no term (`cost` none),
// else "Best cost for the extract root: C" (debug).
void log_root_extraction(Value value, const Sort& sort, std::optional<Cost> cost);
// Logs "Unextractable root Value(n) with sort S" (error, "sarvik::extract")
// when the value has no term.
std::optional<CostedTerm> extract_best_for_sort(const Extractor& extractor, EGraph& egraph, TermDag& termdag,
                                             Value value, const SortPtr& sort);
std::vector<CostedTerm> extract_variants(const Extractor& extractor, EGraph& egraph, TermDag& termdag, Value value,
                                      std::size_t count);
// Up to `count` rows producing the e-class, cheapest first (ties by
// function name, then by columns), each completed below its root with
// chosen nodes. A container or base value gives its one best term.
std::vector<CostedTerm> extract_variants_for_sort(const Extractor& extractor, EGraph& egraph, TermDag& termdag,
                                               Value value, std::size_t count, const SortPtr& sort);
// The variants' terms of each root in order.
std::vector<std::vector<TermId>> multi_extract_collect(const Extractor& extractor, EGraph& egraph, TermDag& termdag,
                                                       std::size_t count,
                                                       const std::vector<std::pair<Value, SortPtr>>& roots);

// The sorts and values of the expressions, evaluated in order; the first
// failure ends the evaluation.
EngineResult<std::pair<std::vector<SortPtr>, std::vector<Value>>> eval_expr_list(EGraph& egraph,
                                                                                 const std::vector<Expr>& exprs);

}  // namespace sarvik
