// Growing a merge's large arrays on the pool: a union-find table of
// millions of ids grew its row index and its rows on the calling thread,
// which copied every stored entry, zeroed every new one and took each
// fresh page's fault while the workers waited. Its arrays
// (`RemappedArray`) move their pages instead of copying them and leave new
// elements unwritten; what is left, the fill, runs here in fixed pieces.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/union-find/remapped_array.h"
#include "support/unfilled_allocator.h"

namespace sarvik {

using corvane::UnfilledVector;

// Elements per piece of a growth on the pool, and the count from which its
// pieces go there: below it one thread copies them in less time than the
// pool takes to start. The pieces write disjoint elements, so the result
// is the same however they run.
inline constexpr std::size_t kGrowPiece = std::size_t{1} << 16;
inline constexpr std::size_t kGrowParallel = std::size_t{1} << 17;

// Calls piece(begin, end) over [0, n), in fixed pieces on the pool when n
// is large and there are threads to spare.
template <class Piece>
void for_pieces_on_pool(std::size_t n, Piece&& piece) {
  if (n == 0) return;
  if (n < kGrowParallel || thread_count() < 2) {
    piece(std::size_t{0}, n);
    return;
  }
  parallel_for(
      n, [&](std::size_t begin, std::size_t end) { piece(begin, end); }, kGrowPiece);
}

// `v.reserve(n)`, at least doubling the room as push_back would. Inline
// up to the growth: a serial union-find merge checks for room at every row
// it adds.
template <class T>
void reserve_on_pool(RemappedArray<T>& v, std::size_t n) {
  if (n > v.capacity()) v.reserve(std::max(n, 2 * v.capacity()));
}

// `v.resize(n, value)`, the growth and the fill of the new elements on the
// pool.
template <class T>
void resize_on_pool(RemappedArray<T>& v, std::size_t n, const T& value) {
  const std::size_t old = v.size();
  reserve_on_pool(v, n);
  v.resize(n);
  if (n <= old) return;
  T* out = v.data() + old;
  for_pieces_on_pool(n - old, [&](std::size_t begin, std::size_t end) { std::fill(out + begin, out + end, value); });
}

}  // namespace sarvik
