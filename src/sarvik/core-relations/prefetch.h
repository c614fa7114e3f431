// prefetch_read: starts loading the cache line holding an address, for
// loops that know the rows or slots they will read a few steps ahead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sarvik {

// How many keys ahead of a lookup a loop loads the hash slot of a later
// key, and the row its entry names: far enough for a load to arrive before
// its lookup, near enough that it is still cached.
inline constexpr std::size_t kPrefetchSlotsAhead = 32;
inline constexpr std::size_t kPrefetchRowsAhead = 12;

// A hint only: it never faults, whatever the address. On x86-64 it is the
// instruction itself, because g++ 12 drops or misplaces __builtin_prefetch
// when the address is loaded from a member (a vector's data pointer).
inline void prefetch_read(const void* address) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
#else
  __builtin_prefetch(address);
#endif
}

// prefetch_read of the first and the last cache line of the `bytes` bytes
// from `first`: a row of three or more 4-byte values straddles two lines
// once in every few rows, and a merge reads its last value (the sort
// column) as soon as its first, which had then waited on the second line.
inline void prefetch_row_lines(const void* first, std::size_t bytes) {
  prefetch_read(first);
  const auto start = reinterpret_cast<std::uintptr_t>(first);
  if (bytes != 0 && ((start ^ (start + bytes - 1)) & ~std::uintptr_t{63}) != 0) {
    prefetch_read(static_cast<const char*>(first) + bytes - 1);
  }
}

}  // namespace sarvik
