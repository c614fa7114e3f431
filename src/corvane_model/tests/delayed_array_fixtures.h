// Helpers of the delayed-array tests: index lists, an array whose elements
// name their own index, and the elements read back in row-major order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "corvane_model/delayed_array.h"

namespace corvane::model::testing {

inline std::vector<std::uint64_t> ix(std::initializer_list<std::uint64_t> l) { return l; }

// An array whose element is the index written as "ijk".
inline DelayedArray<std::string> index_names(ArrayDims shape) {
  return DelayedArray<std::string>::from_fn(std::move(shape), [](IndexView i) {
    std::string s;
    for (auto k : i) s += std::to_string(k);
    return s;
  });
}

template <class T>
std::vector<T> elements(const DelayedArray<T>& a) {
  std::vector<T> out;
  a.for_each([&](T&& x) { out.push_back(std::move(x)); });
  return out;
}

}  // namespace corvane::model::testing
