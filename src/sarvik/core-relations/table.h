// Table: the one interface through which the database, the query layer, the
// indexes and the rebuild reach every table of the engine. Two kinds
// implement it: the sorted-writes table (every function and relation) and
// the union-find table. Writes never go straight into a table: callers
// stage them in a MutationBuffer from `new_buffer`, and the table applies
// them in one `merge`, with exclusive access, between rule-set runs.
//
// Read operations may run from many threads at once on a table that is not
// being merged; nothing here locks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/offsets.h"
#include "sarvik/core-relations/pool.h"
#include "sarvik/core-relations/scan_constraint.h"
#include "sarvik/core-relations/table_spec.h"

namespace sarvik {

class ExecutionState;
class WrappedTable;
class TableWrapper;
class Table;

// The identity of a concrete table or buffer kind: the address of a tag
// object each kind defines once. The wrappers compare it before they cast.
using KindId = const void*;

// `major` changes whenever existing rows may have changed ids or rows were
// dropped wholesale; `minor` is the row count, stale rows included. With
// equal majors, rows below an earlier minor kept their ids and rows from it
// on are new.
struct TableVersion {
  std::uint64_t major = 0;
  RowId minor;
  friend bool operator==(const TableVersion&, const TableVersion&) = default;
};

struct MergeResult {
  bool changed = false;
  bool removed = false;
  friend bool operator==(const MergeResult&, const MergeResult&) = default;
};

// (fast constraints, the rows they select, slow constraints).
using ConstraintSplit = std::tuple<Pooled<kConstraintVecs>, Subset, Pooled<kConstraintVecs>>;

class IdTaggedRowBuffer;
class RowStore;

// Maps values of another table's columns to their representatives; only the
// union-find table makes one. It reads its table, which must not change
// while the rebuilder lives.
class Rebuilder {
 public:
  virtual ~Rebuilder() = default;
  // The column of the union-find table whose values are the displaced ids,
  // when the table can list the ids displaced since a version.
  virtual std::optional<ColumnId> hint_column() const = 0;
  virtual Value canonical(Value v) const = 0;
  // Appends each row of a table's rows[start, end) in which a listed value
  // changes, canonicalised and tagged with its position. Stale rows may be
  // passed over.
  virtual void rebuild_rows(const RowStore& rows, std::size_t start, std::size_t end, IdTaggedRowBuffer& out,
                            ExecutionState& state) const = 0;
  // Scans the subset of `table` into `out` and canonicalises the scanned
  // rows in place; rows in which nothing changed are marked stale.
  virtual void rebuild_subset(const Table& table, const TableWrapper& wrapper, SubsetView subset,
                              IdTaggedRowBuffer& out, ExecutionState& state) const = 0;
  // Canonicalises the values in place; whether any changed.
  virtual bool rebuild_values(std::span<Value> values) const = 0;
  // The least id the union-find table's rows `updates` displaced, when it
  // can tell (none for no rows): a table whose values all lie below it
  // holds none of those ids.
  virtual std::optional<Value> least_displaced(SubsetView updates) const {
    (void)updates;
    return std::nullopt;
  }
};

// A value to put in place of one a buffer staged: the `col`-th value of
// the `row`-th row (or removal key) staged since its last flush.
struct StagedValue {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  Value value;
};

class MutationBuffer {
 public:
  virtual ~MutationBuffer() = default;
  virtual KindId type_id() const = 0;
  virtual void stage_insert(std::span<const Value> row) = 0;
  virtual void stage_remove(std::span<const Value> key) = 0;
  // Room for `inserts` more rows and `removes` more keys, for a caller that
  // knows how many it will stage; a buffer that does not gain by it
  // ignores it.
  virtual void reserve(std::size_t inserts, std::size_t removes) {
    (void)inserts;
    (void)removes;
  }
  // A new, empty buffer bound to the same table.
  virtual std::unique_ptr<MutationBuffer> fresh_handle() const = 0;
  // Drops what was staged since the last flush, as if it never was: a run
  // that staged ahead of knowing whether its writes hold takes them back.
  virtual void discard() noexcept = 0;
  // The rows (or removal keys) staged since the last flush.
  virtual std::size_t staged_count(bool removals) const = 0;
  // Sets each of the values, of the rows (or removal keys) staged since
  // the last flush, as if it had been staged so: a run that staged
  // stand-ins for values it learns later puts them in, all at once. Faults
  // on a place nothing was staged at, having set the values before it.
  virtual void rewrite_staged(bool removal, std::span<const StagedValue> values) = 0;
};

class Table {
 public:
  virtual ~Table() = default;

  virtual KindId type_id() const = 0;
  // A deep copy (the sorted-writes table copies its queued writes too).
  virtual std::unique_ptr<Table> dyn_clone() const = 0;
  // dyn_clone, leaving out the writes staged into this table where the
  // copy would carry them, for a caller that takes them over next
  // (take_staged_writes): the first write to a table shared with a saved
  // database had copied every batch queued for it, only to drop the copies.
  virtual std::unique_ptr<Table> clone_without_staged_writes() const { return dyn_clone(); }
  virtual std::unique_ptr<Rebuilder> rebuilder(std::span<const ColumnId> cols) const {
    (void)cols;
    return nullptr;
  }
  // What rebuilder() gives for any columns, without making one: a rebuild
  // asks this of every table after every union.
  enum class RebuilderKind { kNone, kWithoutHint, kWithHint };
  virtual RebuilderKind rebuilder_kind() const { return RebuilderKind::kNone; }
  // Canonicalises the table against the union-find table `uf`; whether
  // anything changed. Only function tables rebuild.
  virtual bool apply_rebuild(TableId uf_id, const WrappedTable& uf, Value next_ts, ExecutionState& state) {
    (void)uf_id;
    (void)uf;
    (void)next_ts;
    (void)state;
    return false;
  }
  // Whether apply_rebuild against `uf` would change neither a row nor what
  // the table remembers of its last rebuild, so that a database sharing
  // the table with a saved copy can leave it shared.
  virtual bool rebuild_is_noop(TableId uf_id, const WrappedTable& uf) const {
    (void)uf_id;
    (void)uf;
    return true;
  }
  // Whether writes were handed to the table and not merged yet.
  virtual bool has_staged_writes() const = 0;
  // Takes over the writes staged into `from`, a table of this kind this one
  // was copied from, with every buffer still feeding them; `from` is left
  // with none. Exclusive access to both.
  virtual void take_staged_writes(Table& from) = 0;
  // Whether the table's merge reads and stages into no other table, so
  // that it can seal its queued writes and merge while other tables'
  // merges stage into it.
  virtual bool merges_alone() const { return false; }
  // Only where merges_alone: sets the writes queued so far apart as the
  // ones the next merge applies; writes queued after it wait for the merge
  // after that, so the merge is the one it would have been before theirs.
  // Exclusive access.
  virtual void seal_staged_writes();
  virtual TableSpec spec() const = 0;
  // Exclusive access: drops every row and every queued write.
  virtual void clear() = 0;
  // [0, rows), stale rows included.
  virtual Subset all() const = 0;
  // Rows not stale.
  virtual std::size_t len() const = 0;
  bool is_empty() const { return len() == 0; }
  virtual TableVersion version() const = 0;
  // [offset, rows); faults with "attempting to create malformed range"
  // when the offset is beyond the row count.
  virtual Subset updates_since(Offset offset) const = 0;

  // Whether the row (a RowId below the row count) is live and satisfies
  // every constraint.
  virtual bool row_passes(RowId row, std::span<const ScanConstraint> cs) const = 0;
  // Whether some row may be stale; keep_live visits no row when none is.
  virtual bool may_hold_stale_rows() const { return true; }
  // The live rows of the subset, in its form where every row is live; a
  // row beyond the table faults as row_passes does.
  virtual Subset keep_live(Subset subset) const;
  Subset filter(Subset subset, const ScanConstraint& c) const;
  Subset filter_all(Subset subset, std::span<const ScanConstraint> cs) const;
  // The exact rows (stale ones possibly included) satisfying `c`, when the
  // table finds them without a scan.
  virtual std::optional<Subset> constraint_subset(const ScanConstraint& c) const = 0;
  // False only when the table knows in constant time that no row satisfies
  // `c` (a sorted table asked for rows newer than its newest); true
  // whenever it cannot tell.
  virtual bool may_satisfy(const ScanConstraint& c) const {
    (void)c;
    return true;
  }
  // The constraints the table answers directly, the rows they leave, and
  // the rest, to apply row by row.
  ConstraintSplit split_constraints(std::span<const ScanConstraint> cs) const;
  // The count split_constraints starts from (stored rows, or displaced ids
  // for the union-find table).
  virtual std::size_t split_base() const = 0;

  // The live row with this key, copied, with its RowId.
  virtual std::optional<std::pair<Pooled<kValueVecs>, RowId>> get_row(std::span<const Value> key) const = 0;
  virtual std::optional<Value> lookup(std::span<const Value> key, ColumnId col) const = 0;

  // Applies everything staged through this table's buffers since the last
  // merge. Exclusive access.
  virtual MergeResult merge(ExecutionState& state) = 0;
  virtual std::unique_ptr<MutationBuffer> new_buffer() const = 0;
};

}  // namespace sarvik
