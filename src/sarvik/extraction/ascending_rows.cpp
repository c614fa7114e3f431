// The bit levels of the relaxation's waiting rows.
#include "sarvik/extraction/ascending_rows.h"

#include <bit>

#include "support/internal_error.h"

namespace sarvik {

AscendingRows::AscendingRows(std::size_t count) : count_(count) {
  if (count == 0) return;
  std::size_t words = (count + 63) / 64;
  levels_.emplace_back(words, 0);
  while (words > 1) {
    words = (words + 63) / 64;
    levels_.emplace_back(words, 0);
  }
}

void AscendingRows::insert(std::uint32_t row) {
  if (row >= count_) throw corvane::InternalError("a waiting row past the rows of the relaxation");
  std::size_t at = row;
  for (std::vector<std::uint64_t>& level : levels_) {
    const std::size_t word = at / 64;
    const bool was_empty = level[word] == 0;
    level[word] |= std::uint64_t{1} << (at % 64);
    // The levels above already know of a word that had a bit.
    if (!was_empty) return;
    at = word;
  }
}

std::uint32_t AscendingRows::take_first() {
  if (empty()) throw corvane::InternalError("the first of no waiting rows");
  // Down from the top: the lowest set bit of each level names the word of
  // the level below that holds the first row.
  std::size_t word = 0;
  for (std::size_t k = levels_.size(); k-- > 0;) {
    word = word * 64 + static_cast<std::size_t>(std::countr_zero(levels_[k][word]));
  }
  const std::size_t row = word;
  // Clears the row's bit, and a summary bit wherever its word emptied.
  std::size_t at = row;
  for (std::vector<std::uint64_t>& level : levels_) {
    std::uint64_t& bits = level[at / 64];
    bits &= ~(std::uint64_t{1} << (at % 64));
    if (bits != 0) break;
    at /= 64;
  }
  return static_cast<std::uint32_t>(row);
}

}  // namespace sarvik
