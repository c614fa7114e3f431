// The variables a rule pattern opens: an insertion-ordered set of bound
// variables, filled by the rule's author. A variable is found by the hash
// of its name and suffix and then compared on name, suffix and nonce, so
// one that differs from an entry only by its nonce stays closed.
#pragma once

#include <tsl/ordered_set.h>

#include <cstddef>

#include "corvane_sarvik/ast/variable.h"

namespace corvane::sarvik_conversion {

struct VariableHash {
  std::size_t operator()(const sarvik_ast::Variable& v) const { return static_cast<std::size_t>(v.hash()); }
};

using PatternVariables = tsl::ordered_set<sarvik_ast::Variable, VariableHash>;

}  // namespace corvane::sarvik_conversion
