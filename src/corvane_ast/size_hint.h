// SizeHint: what a lazy walk knows about how many items it has left.
#pragma once

#include <cstddef>
#include <optional>

namespace corvane::ast {

struct SizeHint {
  std::size_t lower = 0;              // at least this many items remain
  std::optional<std::size_t> upper;   // at most this many, when known
  friend bool operator==(const SizeHint&, const SizeHint&) = default;
};

}  // namespace corvane::ast
