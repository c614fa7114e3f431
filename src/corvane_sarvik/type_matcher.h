// TypeMatcher: how the vocabulary recognises a normalised field type: the
// identifier of the last path segment and, when given, the number of its
// angle-bracketed arguments.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "vornith/type_expr.h"

namespace corvane::sarvik_conversion {

struct TypeMatcher {
  std::string name;
  // Absent: the arguments are not looked at. A segment without angle
  // brackets has none.
  std::optional<std::size_t> arg_count;

  bool matches(const vornith::TypeExpr& type) const;
  // TypeMatcher { name: "Comprehension", arg_count: Some(1) }
  std::string debug_string() const;

  friend bool operator==(const TypeMatcher&, const TypeMatcher&) = default;
};

}  // namespace corvane::sarvik_conversion
