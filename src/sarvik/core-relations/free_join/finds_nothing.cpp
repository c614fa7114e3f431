// The check that a join cannot match, made before its first stage.
#include "sarvik/core-relations/free_join/finds_nothing.h"

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <optional>
#include <tuple>

#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/bit_set.h"
#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/free_join/early_stages.h"
#include "sarvik/core-relations/free_join/join.h"
#include "sarvik/core-relations/sorted_writes_table.h"

namespace sarvik {

namespace {

// At most this many rows of another atom are read in place.
constexpr std::size_t kReadRows = 16;
// Rows read per call of for_each_from: the reads stop at the first value
// another atom holds, which in a copy that matches is nearly always among
// the first few.
constexpr std::size_t kReadChunk = 16;

// Another atom's node of at most this many rows, and at most
// kReadAllPerRow times the narrowed atom's rows, is read in full against
// the narrowed atom's values where nothing cheaper can tell: a semi-naive
// copy of a sum rule, its new sums of ten thousand rows against every
// addition's right operand, had walked each addition to find no match,
// some fifty times what reading the additions costs.
constexpr std::size_t kReadAllRows = std::size_t{1} << 17;
constexpr std::size_t kReadAllPerRow = 8;

// The values of the narrowed atom's live rows in one column, gathered once
// for all the other atoms read in full against them: as bits when every
// one is below 64 per row of the atom (a test is a load), else in a hash
// set, whose inserts and probes had cost a semi-naive copy that matches
// more than the read saved on the copies it proved empty.
class HeldValues {
 public:
  bool gathered() const { return gathered_; }
  void gather(const SortedWritesTable& t, SubsetView rows, std::size_t col) {
    gathered_ = true;
    const std::size_t bound = rows.size() * 64;
    std::size_t top = 0;
    bool small = true;
    t.scan_generic(rows, [&](RowId, std::span<const Value> row) {
      const std::size_t v = row[col].index();
      small = small && v < bound;
      top = std::max(top, v);
    });
    if (small) {
      bits_.emplace(top + 1);
      t.scan_generic(rows, [&](RowId, std::span<const Value> row) { bits_->set(row[col].index()); });
      return;
    }
    set_.reserve(rows.size());
    t.scan_generic(rows, [&](RowId, std::span<const Value> row) { set_.insert(row[col]); });
  }
  bool holds(Value v) const { return bits_ ? bits_->test(v.index()) : set_.contains(v); }

 private:
  bool gathered_ = false;
  std::optional<BitSet> bits_;
  absl::flat_hash_set<Value> set_;
};

// Whether some live row of `rows` is one `held` accepts, reading the rows
// in order and stopping at the first.
template <class Held>
bool some_live_row(const SortedWritesTable& t, SubsetView rows, Held&& held) {
  bool found = false;
  bool more = true;
  Offset at = 0;
  while (more && !found) {
    std::tie(more, at) = rows.for_each_from(at, kReadChunk, [&](RowId row) {
      if (found) return;
      const std::span<const Value> values = t.data().get_row(row);
      if (values[0] == kStaleValue) return;
      found = held(values);
    });
  }
  return found;
}

// Whether some live row of `rows` holds in column `col` a value `held`
// accepts, reading the rows in order and stopping at the first. Its own
// loop: through some_live_row, the reads in full had cost more a row.
template <class Held>
bool some_row_held(const SortedWritesTable& t, SubsetView rows, std::size_t col, Held&& held) {
  bool found = false;
  bool more = true;
  Offset at = 0;
  while (more && !found) {
    std::tie(more, at) = rows.for_each_from(at, kReadChunk, [&](RowId row) {
      if (found) return;
      const std::span<const Value> values = t.data().get_row(row);
      if (values[0] == kStaleValue) return;
      found = held(values[col]);
    });
  }
  return found;
}

// Whether an index entry names a row of the dense run `node`.
bool meets(SubsetView entry, const RowRange& node) {
  if (entry.is_dense()) return entry.range().start() < node.end() && node.start() < entry.range().end();
  const std::span<const RowId> rows = entry.sorted();
  const auto first = std::lower_bound(rows.begin(), rows.end(), node.start());
  return first != rows.end() && *first < node.end();
}

// Inline in every caller: out of line, a function's key-index reads of a
// closure's copies had cost its proof run half a percent more.
[[gnu::always_inline]] inline bool holds_row(const Subset& subset, RowId row) {
  if (subset.is_dense()) return subset.range().start() <= row && row < subset.range().end();
  const std::span<const RowId> rows = subset.sorted().view();
  return std::binary_search(rows.begin(), rows.end(), row);
}

// Whether the other atom's `node` of table `info` holds no value in `col`
// that `small`'s rows hold in `small_col` (whose values `held` gathers when
// asked); nullopt when that cannot be told without a new index or a long
// read. `live` says that a false met a live row on both sides: a meeting
// read through the shared index may be at a row removed since the table
// last renumbered its rows, which the index keeps until then. With
// `met_before` the columns are known to meet in live rows and the read is
// passed by, false at once; the shared index is still fetched where it
// would have been read, since its refresh fixes the order in which the
// join visits its values later, and so the matches' order and their ids.
std::optional<bool> misses(JoinState& join, TableInfo& info, const SubsetNode& node, ColumnId col,
                           const SortedWritesTable& small, SubsetView small_rows, ColumnId small_col,
                           HeldValues& held, bool met_before, bool& live, bool shared_allowed) {
  live = true;
  const Table& table = info.table.table();
  if (table.type_id() != SortedWritesTable::kKind) return std::nullopt;
  const auto& t = static_cast<const SortedWritesTable&>(table);
  if (col.index() >= t.n_columns()) return std::nullopt;
  const std::size_t c = small_col.index();
  const SubsetView rows = node.subset.as_view();
  if (rows.size() <= kReadRows) {
    if (met_before) return false;
    t.check_bound(rows);
    absl::InlinedVector<Value, kReadRows> values;
    t.scan_generic(rows, [&](RowId, std::span<const Value> row) { values.push_back(row[col.index()]); });
    return !some_row_held(small, small_rows, c, [&](Value v) {
      return std::find(values.begin(), values.end(), v) != values.end();
    });
  }
  // Only from the smaller side: a closure's copies, its old paths read
  // against the proof table's few new rows, looked up nearly every path in
  // vain to find the copy empty or not, a fifth of a 300-node chain's
  // proofs run, where the join that then runs starts from the new rows.
  if (t.n_keys() == 1 && col.index() == 0 && rows.size() >= small_rows.size()) {
    if (met_before) return false;
    t.check_bound(rows);
    return !some_row_held(small, small_rows, c, [&](Value v) {
      const std::uint64_t hash = SortedWritesTable::lookup_hash(std::span<const Value>(&v, 1));
      const KeyRowTable::Slot* slot =
          t.prefetch_slot(hash)->find(hash, [&](RowId row) { return t.data().get_row(row)[0] == v; });
      return slot != nullptr && holds_row(node.subset, slot->row);
    });
  }
  const Subset full = table.all();
  if (node.subset.is_dense() && full.size() / 2 < node.subset.size() && !info.spec.uncacheable(col) &&
      info.has_value_index(col)) {
    if (!shared_allowed) return std::nullopt;
    const ValueIndex& index = join.shared_value_index(info, col);
    if (met_before) return false;
    live = false;
    const RowRange range = node.subset.range();
    return !some_row_held(small, small_rows, c, [&](Value v) {
      const std::optional<SubsetView> entry = index.get(v);
      return entry.has_value() && meets(*entry, range);
    });
  }
  if (rows.size() > kReadAllRows || rows.size() > kReadAllPerRow * small_rows.size()) return std::nullopt;
  if (met_before) return false;
  t.check_bound(rows);
  if (!held.gathered()) held.gather(small, small_rows, c);
  return !some_row_held(t, rows, col.index(), [&](Value v) { return held.holds(v); });
}

// Whether no live row of `small` names, in the columns bound to the
// variables of the other atom's key columns, a key whose row in that
// atom's table lies in its `node` and holds the small row's values in the
// other columns the two atoms share; nullopt when that atom's table is not
// a sorted-writes table, some key column is not a variable of `small`, or
// the key is one column and no other column is shared. The lookups are
// those of the table's own key index: one per row of the small atom, to
// the first key found. Taken one variable at a time, the columns of a key
// meet nearly always; the key itself, in a semi-naive copy whose new rows
// are a function's proof rows and whose old rows are the rows those proofs
// were written with, nearly never: such a copy had built indexes over the
// old rows to find nothing. Out of line, as atom_misses_keys, so that the
// reads of atom_finds_nothing are compiled as they were without them.
[[gnu::noinline]] std::optional<bool> key_misses(const Atom& other, const SubsetNode& node, const Table& table,
                                                 const SortedWritesTable& small, SubsetView small_rows,
                                                 const Atom& small_atom) {
  if (table.type_id() != SortedWritesTable::kKind) return std::nullopt;
  const auto& t = static_cast<const SortedWritesTable&>(table);
  const std::size_t n_keys = t.n_keys();
  if (n_keys == 0) return std::nullopt;
  auto small_column = [&](Variable var) -> std::optional<std::size_t> {
    const auto found = small_atom.var_to_column.find(var);
    if (found == small_atom.var_to_column.end() || found->second.index() >= small.n_columns()) return std::nullopt;
    return found->second.index();
  };
  absl::InlinedVector<std::size_t, 8> small_cols;
  for (std::size_t k = 0; k < n_keys; ++k) {
    const Variable* var = other.column_to_var.get(ColumnId::from_usize(k));
    if (var == nullptr) return std::nullopt;
    const std::optional<std::size_t> col = small_column(*var);
    if (!col) return std::nullopt;
    small_cols.push_back(*col);
  }
  // The other columns of the key's row that variables of `small` fill
  // (its column, the small atom's column): the row must hold them too.
  absl::InlinedVector<std::pair<std::size_t, std::size_t>, 4> also;
  for (const auto& [col, var] : other.column_to_var) {
    if (col.index() < n_keys || col.index() >= t.n_columns()) continue;
    if (const std::optional<std::size_t> at = small_column(var)) also.emplace_back(col.index(), *at);
  }
  // One key column alone is what misses already reads.
  if (n_keys < 2 && also.empty()) return std::nullopt;
  absl::InlinedVector<Value, 8> key(n_keys);
  return !some_live_row(small, small_rows, [&](std::span<const Value> values) {
    for (std::size_t k = 0; k < n_keys; ++k) key[k] = values[small_cols[k]];
    const std::uint64_t hash = SortedWritesTable::lookup_hash(key);
    const KeyRowTable::Slot* slot = t.prefetch_slot(hash)->find(hash, [&](RowId row) {
      const std::span<const Value> held = t.data().get_row(row);
      return std::equal(key.begin(), key.end(), held.begin());
    });
    if (slot == nullptr || !holds_row(node.subset, slot->row)) return false;
    const std::span<const Value> held = t.data().get_row(slot->row);
    return std::all_of(also.begin(), also.end(), [&](const auto& c) { return held[c.first] == values[c.second]; });
  });
}

// Whether the atom's rows take, over the key columns of another atom's
// function of at least as many rows, no key its rows hold (with the other
// columns they share).
[[gnu::noinline]] bool atom_misses_keys(JoinState& join, const Plan& plan, const BindingInfo& info, AtomId small_id,
                                        const Atom& small) {
  const SortedWritesTable* small_table = join.sorted_writes_of(plan, small_id);
  if (small_table == nullptr) return false;
  const SubsetView small_rows = info.subsets.get(small_id)->subset.as_view();
  small_table->check_bound(small_rows);
  for (const auto& [id, atom] : *plan.atoms) {
    if (id == small_id) continue;
    const SubsetNode& node = *info.subsets.get(id);
    // Read from the smaller side, as the join would: a copy's old rows
    // read against its few new ones would mostly be looked up in vain
    // before the first that meets them.
    if (node.subset.size() < small_rows.size()) continue;
    const std::optional<bool> none =
        key_misses(atom, node, join.db().get_table_info(atom.table).table.table(), *small_table, small_rows, small);
    if (none.value_or(false)) return true;
  }
  return false;
}

// The column pairs of two atoms already read to meet in live rows.
// Whether some value of one column is a value of the other is the same
// question from either side, so the second atom of a pair, read against
// the first in its turn, is not read again: a rebuild copy's view rows,
// read after the few new union-find rows that met them, had gathered
// every row's values to find the meeting those rows had found. Only the
// first kMetPairs are kept, which bounds each look-up in a plan of many
// atoms; a pair not kept is read again.
class MetPairs {
 public:
  void add(AtomId a, ColumnId a_col, AtomId b, ColumnId b_col) {
    if (pairs_.size() < kMetPairs) pairs_.push_back(Pair{a, a_col, b, b_col});
  }
  bool contains(AtomId a, ColumnId a_col, AtomId b, ColumnId b_col) const {
    return std::any_of(pairs_.begin(), pairs_.end(), [&](const Pair& p) {
      return (p.a == a && p.a_col == a_col && p.b == b && p.b_col == b_col) ||
             (p.a == b && p.a_col == b_col && p.b == a && p.b_col == a_col);
    });
  }

 private:
  static constexpr std::size_t kMetPairs = 64;
  struct Pair {
    AtomId a;
    ColumnId a_col;
    AtomId b;
    ColumnId b_col;
  };
  absl::InlinedVector<Pair, 8> pairs_;
};

// Whether the atom's rows take, in some variable, no value another atom's
// rows hold, or, over the key columns of another atom's function, no key
// its rows hold.
bool atom_finds_nothing(JoinState& join, const Plan& plan, const BindingInfo& info, AtomId small_id,
                        const Atom& small, MetPairs& met, bool shared_allowed) {
  const SortedWritesTable* small_table = join.sorted_writes_of(plan, small_id);
  if (small_table == nullptr) return false;
  const SubsetView small_rows = info.subsets.get(small_id)->subset.as_view();
  small_table->check_bound(small_rows);
  for (const auto& [small_col, var] : small.column_to_var) {
    if (small_col.index() >= small_table->n_columns()) return false;
    HeldValues held;
    for (const auto& [id, atom] : *plan.atoms) {
      if (id == small_id) continue;
      const auto found = atom.var_to_column.find(var);
      if (found == atom.var_to_column.end()) continue;
      TableInfo& table = join.db().get_table_info(atom.table);
      const bool met_before = met.contains(small_id, small_col, id, found->second);
      bool live = false;
      const std::optional<bool> none = misses(join, table, *info.subsets.get(id), found->second, *small_table,
                                              small_rows, small_col, held, met_before, live, shared_allowed);
      if (none.value_or(false)) return true;
      if (none.has_value() && live && !met_before) met.add(small_id, small_col, id, found->second);
    }
  }
  return atom_misses_keys(join, plan, info, small_id, small);
}

// finds_nothing, reading a table's shared index only with `shared_allowed`.
bool finds_nothing_in(JoinState& join, const Plan& plan, const BindingInfo& info, bool shared_allowed) {
  const AtomMap& atoms = *plan.atoms;
  if (atoms.slot_count() < 2 || atoms.slot_count() > kFindsNothingAtoms) return false;
  // The atoms narrowed below their table's rows (a copy's new rows, the
  // old rows of the atoms before it, a constant's few rows), fewest rows
  // first: the fewer, the cheaper their reading, whichever gives the proof.
  absl::InlinedVector<std::pair<std::size_t, AtomId>, 8> narrowed;
  for (const auto& [id, atom] : atoms) {
    const SubsetNode* node = info.subsets.get(id);
    if (node == nullptr) return false;
    const std::size_t rows = node->subset.size();
    if (rows <= kFindsNothingRows && rows < join.db().get_table(atom.table)->all().size()) narrowed.emplace_back(rows, id);
  }
  std::sort(narrowed.begin(), narrowed.end());
  MetPairs met;
  for (const auto& [rows, id] : narrowed) {
    if (atom_finds_nothing(join, plan, info, id, *atoms.get(id), met, shared_allowed)) return true;
  }
  // Larger narrowed atoms only against other atoms' keys: one lookup a
  // row, to the first key found.
  for (const auto& [id, atom] : atoms) {
    const SubsetNode* node = info.subsets.get(id);
    const std::size_t rows = node->subset.size();
    if (rows <= kFindsNothingRows || rows > kFindsNothingKeyRows) continue;
    if (rows >= join.db().get_table(atom.table)->all().size()) continue;
    if (atom_misses_keys(join, plan, info, id, atom)) return true;
  }
  return false;
}

// Whether a stage of `stage` reads `atom`.
bool reads_atom(const JoinStage& stage, AtomId atom) {
  if (const auto* s = std::get_if<Intersect>(&stage)) {
    return std::any_of(s->scans.begin(), s->scans.end(), [&](const SingleScan& scan) { return scan.atom == atom; });
  }
  const FusedIntersect& f = std::get<FusedIntersect>(stage);
  return f.cover.atom == atom || std::any_of(f.to_intersect.begin(), f.to_intersect.end(),
                                             [&](const auto& scan) { return scan.first.atom == atom; });
}

}  // namespace

bool finds_nothing(JoinState& join, const Plan& plan, const BindingInfo& info) {
  return finds_nothing_in(join, plan, info, true);
}

bool finds_nothing_below(JoinState& join, const Plan& plan, const StageOrder& order, std::size_t level,
                         const BindingInfo& info) {
  const std::vector<JoinStage>& stages = *plan.stages;
  for (const auto& [id, atom] : *plan.atoms) {
    const SubsetNode* node = info.subsets.get(id);
    if (node == nullptr) return false;
    if (!node->subset.is_dense() || join.db().get_table(atom.table)->all().size() / 2 >= node->subset.size()) continue;
    for (std::size_t q = level; q < order.size(); ++q) {
      if (!is_bound_early(info, order[q]) && reads_atom(stages[order[q]], id)) return false;
    }
  }
  return finds_nothing_in(join, plan, info, false);
}

}  // namespace sarvik
