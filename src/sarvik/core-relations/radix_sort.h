// Least-significant-digit radix sort of items by a 64-bit key, byte by
// byte, stable. A join's read of a node by value packs value and row into
// one word and sorts tens of thousands of them per stage; comparison
// sorting those was a third of a scheduled step whose rules read whole
// tables. The key's bytes that are the same in every item (the high bytes
// of small ids) cost one counting pass and no move.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace sarvik {

namespace radix_sort_detail {

// Below this many items a comparison sort is cheaper than the counting
// passes and the scratch buffer.
inline constexpr std::size_t kRadixMin = 512;
// Up to this many items an insertion sort, which allocates nothing: most
// of a join's reads are of a few rows.
inline constexpr std::size_t kInsertionMax = 32;

}  // namespace radix_sort_detail

// Sorts `items` by key(item) ascending, keeping the order of items of one
// key. `key` must be a pure function of the item.
template <class T, class Key>
void radix_sort_by_key(std::vector<T>& items, Key&& key) {
  const std::size_t n = items.size();
  if (n <= radix_sort_detail::kInsertionMax) {
    for (std::size_t i = 1; i < n; ++i) {
      T item = std::move(items[i]);
      const std::uint64_t k = key(item);
      std::size_t j = i;
      for (; j > 0 && k < key(items[j - 1]); --j) items[j] = std::move(items[j - 1]);
      items[j] = std::move(item);
    }
    return;
  }
  if (n < radix_sort_detail::kRadixMin) {
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    return;
  }
  std::array<std::array<std::size_t, 256>, 8> counts{};
  bool sorted = true;
  std::uint64_t previous = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t k = key(items[i]);
    sorted = sorted && (i == 0 || previous <= k);
    previous = k;
    for (std::size_t d = 0; d < 8; ++d) ++counts[d][(k >> (8 * d)) & 0xff];
  }
  if (sorted) return;
  std::vector<T> scratch(n);
  std::vector<T>* from = &items;
  std::vector<T>* to = &scratch;
  for (std::size_t d = 0; d < 8; ++d) {
    std::array<std::size_t, 256>& c = counts[d];
    // A byte of one value in every item leaves the order as it is.
    if (std::any_of(c.begin(), c.end(), [&](std::size_t x) { return x == n; })) continue;
    std::size_t at = 0;
    for (std::size_t& x : c) at += std::exchange(x, at);
    for (T& item : *from) (*to)[c[(key(item) >> (8 * d)) & 0xff]++] = std::move(item);
    std::swap(from, to);
  }
  if (from != &items) items = std::move(*from);
}

// Sorts the words ascending.
inline void radix_sort(std::vector<std::uint64_t>& words) {
  // Equal words are alike, so an unstable sort orders them as well.
  if (words.size() < radix_sort_detail::kRadixMin) {
    std::sort(words.begin(), words.end());
    return;
  }
  radix_sort_by_key(words, [](std::uint64_t w) { return w; });
}

}  // namespace sarvik
