// How a fuzz target reports a broken property: the message, then an abort,
// which libFuzzer records as a finding together with the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace corvane::fuzz {

inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

}  // namespace corvane::fuzz
