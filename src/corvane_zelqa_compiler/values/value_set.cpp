// Membership of evaluated values by value hash and value equality.
#include "corvane_zelqa_compiler/values/value_set.h"

#include <utility>

#include "corvane_zelqa_compiler/values/value_equality.h"

namespace corvane::compiler {

// Uses the hash to pick a bucket and value_eq to decide within it, so unequal values with
// colliding hashes stay separate elements.
bool ValueSet::contains(const EvalValue& v) const {
  const auto it = buckets_.find(value_hash(v));
  if (it == buckets_.end()) return false;
  for (const EvalValue& x : it->second)
    if (value_eq(x, v)) return true;
  return false;
}

bool ValueSet::insert(EvalValue v) {
  // The hash is taken while v still holds its value, before either branch moves it away.
  const std::uint64_t h = value_hash(v);
  auto it = buckets_.find(h);
  if (it != buckets_.end()) {
    for (const EvalValue& x : it->second)
      if (value_eq(x, v)) return false;
    it->second.push_back(std::move(v));
  } else {
    std::vector<EvalValue> bucket;
    bucket.push_back(std::move(v));
    buckets_.emplace(h, std::move(bucket));
  }
  ++size_;
  return true;
}

}  // namespace corvane::compiler
