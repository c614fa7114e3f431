// AscendingRows: the rows waiting in one pass of the cost relaxation, taken
// smallest first. A pass only ever adds rows after the one it relaxes, so
// the rows come out in increasing order, as a min-heap would give them,
// but each insert and take is a few word operations instead of a sift
// through the heap (a seventh of the relaxation's instructions when 10^4
// detected hints are listed). The rows are bits, with levels of summary
// bits above them (one per non-empty word below) up to a single word, so
// the first row is found in as many steps as there are levels, and a pass
// of one row in a chain stored against its order costs no scan of the
// whole set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sarvik {

class AscendingRows {
 public:
  // Room for the rows 0 to `count` - 1, none of them waiting.
  explicit AscendingRows(std::size_t count);

  bool empty() const { return levels_.empty() || levels_.back()[0] == 0; }
  // Adds a row; adding a waiting row again leaves it waiting once.
  void insert(std::uint32_t row);
  // Removes and returns the smallest waiting row; the set must not be empty.
  std::uint32_t take_first();

 private:
  // levels_[0] holds a bit per row; each level above holds a bit per word
  // of the level below, set while that word is not zero. The top level is
  // one word.
  std::vector<std::vector<std::uint64_t>> levels_;
  std::size_t count_ = 0;
};

}  // namespace sarvik
