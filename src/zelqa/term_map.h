// Term maps: hash maps from a term key to its coefficient, stored flat
// (entries in one vector, index buckets beside it). Iteration follows the
// sequence of insertions and removals, so it is the same on every run.
#pragma once

#include <absl/container/btree_set.h>
#include <tsl/ordered_map.h>

#include <cmath>
#include <utility>
#include <vector>

#include "support/internal_error.h"
#include "support/result.h"
#include "zelqa/scalars.h"
#include "zelqa/term_keys.h"

namespace zelqa {

template <class K>
using TermMap = tsl::ordered_map<K, double, TermKeyHash, std::equal_to<K>, std::allocator<std::pair<K, double>>,
                                 std::vector<std::pair<K, double>>>;

using LinearTerms = TermMap<LinearTermKey>;
using QuadraticTerms = TermMap<QuadraticTermKey>;
using PolynomialTerms = TermMap<MonomialKey>;

using VariableIDSet = absl::btree_set<VariableID>;

namespace detail {
// A NaN coefficient means an invariant broke: every stored coefficient is
// finite and non-zero, and sums and products are refused before they reach
// infinity.
inline void check_not_nan(double x) {
  if (std::isnan(x)) throw corvane::InternalError("a coefficient of an instance function became NaN");
}
}  // namespace detail

// Adds c to the term of `key`: a sum of exactly 0 removes the term, a sum
// that overflows to +-infinity is refused and leaves the map unchanged, an
// absent key is inserted with c.
template <class K>
[[nodiscard]] Result<corvane::Unit, CoefficientError> add_term(TermMap<K>& map, K key, double c) {
  auto it = map.find(key);
  if (it == map.end()) {
    map.emplace(std::move(key), c);
    return corvane::Unit{};
  }
  double s = it->second + c;
  detail::check_not_nan(s);
  if (std::isinf(s)) return corvane::err(CoefficientError::Infinite);
  if (s == 0) {
    map.unordered_erase(it);
  } else {
    it.value() = s;
  }
  return corvane::Unit{};
}

// Subtracts c from the term of `key` (inserting -c when absent); the same
// floating-point operation as adding -c.
template <class K>
[[nodiscard]] Result<corvane::Unit, CoefficientError> sub_term(TermMap<K>& map, K key, double c) {
  return add_term(map, std::move(key), -c);
}

// The distinct variable ids of every key, ascending.
template <class K>
VariableIDSet variable_ids(const TermMap<K>& map) {
  MonomialKey::Ids ids;
  std::vector<std::uint64_t> all;
  all.reserve(map.size() * 2);
  for (const auto& [key, c] : map) {
    ids.clear();
    append_key_ids(key, ids);
    all.insert(all.end(), ids.begin(), ids.end());
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  VariableIDSet out;
  for (auto id : all) out.insert(out.end(), VariableID(id));
  return out;
}

}  // namespace zelqa
