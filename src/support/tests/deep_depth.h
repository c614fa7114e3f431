// The nesting depth of the deep-input tests: CORVANE_DEEP_TEST_DEPTH when it
// holds a positive integer, otherwise 1,000,000. Sanitizer builds run ten
// times slower and set 100,000, which still goes far past any C stack.
#pragma once

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace corvane::testing {

inline constexpr int kDefaultDeepTestDepth = 1'000'000;

// Read on every call (tests call it once per case); an unset, malformed or
// non-positive value gives the default, so a typo never shrinks a test to 0.
inline int deep_test_depth() {
  const char* text = std::getenv("CORVANE_DEEP_TEST_DEPTH");
  if (text == nullptr) return kDefaultDeepTestDepth;
  int depth = 0;
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, depth);
  if (ec != std::errc() || ptr != end || depth <= 0) return kDefaultDeepTestDepth;
  return depth;
}

}  // namespace corvane::testing
