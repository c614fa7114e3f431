// prefetch_read: starts loading the cache line holding an address, for
// loops that know the rows or slots they will read a few steps ahead.
#pragma once

#include <cstddef>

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

}  // namespace sarvik
