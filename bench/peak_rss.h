// The process's peak resident size for benchmarks that report memory per
// case: the kernel's high-water mark only grows, so each case hands freed
// heap back and resets the mark first, and its figure is its own (plus
// what the allocator keeps).
#pragma once

#include <malloc.h>

#include <fstream>
#include <string>

namespace corvane_bench {

inline void reset_peak_rss() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

inline double peak_rss_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

}  // namespace corvane_bench
