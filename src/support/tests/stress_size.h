// Sizes of the stress tests of concurrent code: the full size normally, a
// tenth of it (never below the given floor) when CORVANE_SANITIZED is set,
// as make sanitize and make tsan set it: those builds run many times
// slower, and the floor keeps a stress test above the thresholds at which
// the code under test starts working in parallel.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace corvane::testing {

inline bool sanitized_test_run() {
  const char* text = std::getenv("CORVANE_SANITIZED");
  return text != nullptr && std::strcmp(text, "1") == 0;
}

inline std::size_t stress_size(std::size_t full, std::size_t floor) {
  if (!sanitized_test_run()) return full;
  return std::max(full / 10, floor);
}

}  // namespace corvane::testing
