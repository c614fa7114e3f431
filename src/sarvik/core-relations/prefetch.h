// prefetch_read: starts loading the cache line holding an address, for
// loops that know the rows or slots they will read a few steps ahead.
#pragma once

namespace sarvik {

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
