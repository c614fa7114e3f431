// The union-find leaders of one sort's values, read in one pass over the
// sort's union-find table, for callers that ask of many values.
#pragma once

#include <cstdint>

#include <absl/container/flat_hash_map.h>

#include "sarvik/driver/egraph.h"

namespace sarvik {

// The union-find function of `sort` in the term encoding, or none: a sort
// without one has every value as its own leader.
const Function* union_find_function(const EGraph& egraph, const Sort& sort);

// The leader of a value is the parent column of its last row in table
// order, as `EGraph::canonical_root` reads it; a value no row starts from
// leads itself.
class CanonicalRoots {
 public:
  CanonicalRoots(const EGraph& egraph, const Sort& sort);

  Value root(Value value) const {
    const auto it = roots_.find(value.raw());
    return it == roots_.end() ? value : it->second;
  }

 private:
  absl::flat_hash_map<std::uint32_t, Value> roots_;  // looked up only, never iterated
};

}  // namespace sarvik
