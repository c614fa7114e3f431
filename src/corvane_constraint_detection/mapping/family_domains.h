// FamilyDomains: the domains of detected hint families, converted once per
// distinct membership set. A list of single rows that each sum over a
// lambda gives one family per row with the same set (sum(10, lambda j:
// x[i, j]) over range(10) in every row), and each row's tree converted
// anew held a domain of its own: typing and the shape of each member then
// walked that domain again. Sharing one converted tree per set makes the
// domains of such rows one node, which the shape reads compare and hash
// by identity.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstddef>

#include "corvane_ast/expr.h"
#include "corvane_constraint_detection/vocabulary/detected_hints.h"

namespace corvane::detection {

class FamilyDomains {
 public:
  // The domain already made for a set equal to `set`, or `made` (which
  // is kept for the sets equal to it that follow). Conversion is a
  // function of the set term alone, so a kept domain is the tree the
  // set converts to.
  const ast::LExpr& share(const HintExpr& set, ast::LExpr made);

 private:
  struct SetHash {
    std::size_t operator()(const HintExpr& e) const { return static_cast<std::size_t>(e.hash()); }
  };
  // Looked up only, never iterated.
  absl::flat_hash_map<HintExpr, ast::LExpr, SetHash> domains_;
};

}  // namespace corvane::detection
