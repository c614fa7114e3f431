// Faulting in, in one system call, the pages of a buffer about to be
// written. A fresh buffer of tens of megabytes otherwise takes one page
// fault per 4 KiB page on first touch, each a trap into the kernel; asking
// for a run of pages at once skips the traps.
#pragma once

#include <cstddef>

namespace corvane {

// Makes the whole pages inside [data, data + size) present and writable,
// as a write to each would, without changing a byte. Pages only partly
// inside are left alone, so nothing outside the buffer is touched. It is
// an optimisation only: where the system lacks it or refuses, the pages
// fault in as they are written.
void prefault_for_writing(void* data, std::size_t size) noexcept;

}  // namespace corvane
