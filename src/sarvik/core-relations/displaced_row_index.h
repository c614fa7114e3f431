// DisplacedRowIndex: the row of each id the union-find table displaced,
// dense or hashed by how thinly the ids lie. An array indexed by id costs
// four bytes for every id up to the largest united, displaced or not; a
// term-encoded run draws its terms' ids from the counter its proof rows
// draw theirs from, so that its displaced ids were one in a hundred and
// the array some hundred entries a row (17 MB of a saturation's 320). A
// hash of the rows costs eleven to sixteen bytes a row. The index starts
// as the array and turns to the hash at a growth that would leave more
// than kSparseIds entries a row, and back once there are at most kDenseIds
// a row; ids as dense as a plain run's keep the array, which a pool's
// merge writes in parallel.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "sarvik/core-relations/grow_on_pool.h"
#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/key_row_table.h"
#include "sarvik/core-relations/prefetch.h"
#include "sarvik/union-find/remapped_array.h"

namespace sarvik {

class DisplacedRowIndex {
 public:
  // Entries of the array per row beyond which it turns to the hash, and at
  // most which the hash turns back: the hash costs some three times the
  // array at one entry a row, and the gap between the two keeps a run of
  // growths from turning it to and fro.
  static constexpr std::size_t kSparseIds = 16;
  static constexpr std::size_t kDenseIds = 4;

  bool dense() const { return !hashed_; }
  // Whether make_room(largest, ...) grows or replaces the array.
  bool grows(std::uint32_t largest) const { return !hashed_ && largest >= dense_.size(); }

  std::optional<RowId> find(std::uint32_t id) const {
    if (hashed_) {
      // A slot's kept hash bits are the whole id: a slot carrying them is
      // the id's.
      const KeyRowTable::Slot* slot = hash_.find(id, [](RowId) { return true; });
      if (slot == nullptr) return std::nullopt;
      return slot->row;
    }
    if (id >= dense_.size() || dense_[id] == 0) return std::nullopt;
    return RowId(dense_[id] - 1);
  }

  void prefetch(std::uint32_t id) const {
    if (hashed_) {
      hash_.prefetch(id);
    } else if (id < dense_.size()) {
      prefetch_read(dense_.data() + id);
    }
  }

  // Room for ids up to `largest` with `rows` rows in all, before their
  // `set`s; `entered()` gives the rows entered so far (their ids first),
  // by row, and is called only to turn the hash back to the array, so
  // that the array's growth may run beside a move of the rows. Turns to
  // the hash or back to the array as the entries of the array per row
  // pass kSparseIds or fall to kDenseIds. The array grows on the pool.
  template <class Entered>
  void make_room(std::uint32_t largest, std::size_t rows, Entered&& entered) {
    largest_ = std::max(largest_, largest);
    if (hashed_) {
      if (std::size_t{largest_} + 1 <= kDenseIds * (rows + 1)) {
        to_array(entered());
        return;
      }
      if (hash_.capacity() < rows) hash_.reserve(rows);
      return;
    }
    if (largest < dense_.size()) return;
    if (std::size_t{largest} + 1 > kSparseIds * (rows + 1)) {
      to_hash(rows);
      return;
    }
    resize_on_pool(dense_, std::size_t{largest} + 1, std::uint32_t{0});
  }

  // Enters an id not entered before, with room made for it. Dense, sets of
  // distinct ids may run at once; hashed, one at a time.
  void set(std::uint32_t id, RowId row) {
    if (hashed_) {
      hash_.insert(id, row);
      return;
    }
    // One more than the row, 0 marking a root; a table of 2^32 - 1 rows
    // has displaced every id a union can name.
    dense_[id] = row.next().raw();
  }

  // Empties the index, back to the array, keeping its storage.
  void clear() {
    dense_.clear();
    hash_.clear();
    hashed_ = false;
    largest_ = 0;
  }

 private:
  void to_hash(std::size_t rows) {
    hash_.reserve(rows);
    for (std::size_t id = 0; id < dense_.size(); ++id) {
      if (dense_[id] != 0) hash_.insert(id, RowId(dense_[id] - 1));
    }
    RemappedArray<std::uint32_t>().swap(dense_);
    hashed_ = true;
  }

  void to_array(std::span<const std::pair<Value, Value>> entered) {
    hash_ = KeyRowTable();
    hashed_ = false;
    resize_on_pool(dense_, std::size_t{largest_} + 1, std::uint32_t{0});
    for (std::size_t r = 0; r < entered.size(); ++r) set(entered[r].first.raw(), RowId::from_usize(r));
  }

  // Indexed by id: 1 + the row of a displaced id, 0 for a root.
  RemappedArray<std::uint32_t> dense_;
  KeyRowTable hash_;
  bool hashed_ = false;
  // The largest id room was made for since the index was last emptied.
  std::uint32_t largest_ = 0;
};

}  // namespace sarvik
