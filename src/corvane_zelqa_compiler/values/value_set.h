// ValueSet: a set of evaluated values asked only for membership. Values
// that are equal as values (an integer and the float of its value, two
// NaNs, -0.0 and +0.0) are one element. It is never iterated, so nothing
// depends on the order of its buckets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

class ValueSet {
 public:
  bool contains(const EvalValue& v) const;
  // Adds v unless an equal value is present; true when it was added.
  bool insert(EvalValue v);
  std::size_t size() const { return size_; }

 private:
  // Hash first, then equality within the bucket: the hash and the
  // comparison run outside the container's own operations.
  std::unordered_map<std::uint64_t, std::vector<EvalValue>> buckets_;
  std::size_t size_ = 0;
};

}  // namespace corvane::compiler
