// LookupMemo: what the table lookups of one run of a batch found, kept so
// that a second run of the same batch reads it instead of probing the
// tables again. A batch whose fresh ids must be the serial order's runs
// twice, counting its draws and then drawing them; both runs look up the
// same keys in tables nothing writes during a rule-set run (staged writes
// land at the next merge), so the first run's answers are the second's.
//
// The memo does not rely on that alone: each lookup keeps the key of every
// row it looked up, and the second run takes an answer only for a row
// whose key is the same value for value and whose lookup is the same
// instruction at the same place in the program. Any other row (a key
// holding a fresh id, which differs between the runs) is looked up in the
// table, and a lookup that does not line up with the kept one drops the
// rest of the memo, so a memo can only save work, never change a result.
// Of a key, only what can differ is kept: once the program is known, a
// column of the batch that no instruction binds is the batch's own match
// values, the same in both runs, and a constant is the instruction's.
#pragma once

#include <absl/container/inlined_vector.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sarvik/core-relations/ids.h"

namespace sarvik {

class Bindings;
class Mask;
class WrappedTable;
struct Instr;
struct QueryEntry;

class LookupMemo {
 public:
  // The program both runs run: from here on, a key keeps only its entries
  // that name a variable some instruction binds. Without it every variable
  // entry is kept.
  void watch_program(std::span<const Instr> instrs);

  // Looks up each live row's key in `table` as WrappedTable::lookup_batch
  // does (a row whose key has no row is killed, `dst` gets the column's
  // values), and keeps the keys and answers as the next lookup of the memo.
  // `site` names the instruction.
  void record(const void* site, const WrappedTable& table, Mask& mask, Bindings& bindings,
              std::span<const QueryEntry> key, ColumnId col, Variable dst);
  // The same lookup, answered from the next kept one where its row's key
  // is the kept key, else by the table.
  void replay(const void* site, const WrappedTable& table, Mask& mask, Bindings& bindings,
              std::span<const QueryEntry> key, ColumnId col, Variable dst);

  // How many rows the replays answered from the memo and from the table.
  std::size_t replayed_rows() const { return replayed_; }
  std::size_t probed_rows() const { return probed_; }

 private:
  enum class Kept : std::uint8_t { kNotLive, kMissing, kFound };
  // The positions of a key's entries that are kept.
  using Positions = absl::InlinedVector<std::uint32_t, 4>;
  // One lookup: per row of the batch, whether it was live and what the
  // table held; the kept entries of its key at [row * width, (row + 1) *
  // width), width being the number of kept positions.
  struct Lookup {
    const void* site = nullptr;
    ColumnId col;
    Positions kept_entries;
    std::vector<Kept> kept;
    std::vector<Value> keys;
    std::vector<Value> values;
  };

  Positions entries_to_keep(std::span<const QueryEntry> key) const;
  // The kept lookup the next replay reads, if it is the same one.
  const Lookup* next(const void* site, ColumnId col, const Positions& entries, std::size_t rows);

  // The variables the watched program's instructions bind, once watched.
  std::vector<Variable> rebound_;
  bool watching_ = false;
  std::vector<Lookup> lookups_;
  std::size_t cursor_ = 0;
  // Set once a replay did not line up: later ones all go to the tables.
  bool diverged_ = false;
  std::size_t replayed_ = 0;
  std::size_t probed_ = 0;
};

}  // namespace sarvik
