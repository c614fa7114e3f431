// The comparisons of two value ids that primitives compute on a row's
// arguments, as data: an action that calls one evaluates it in its batch
// loop rather than through the function's call per row.
#pragma once

#include <cstdint>
#include <optional>

#include "sarvik/core-relations/ids.h"

namespace sarvik {

enum class ValueComparison : std::uint8_t {
  // Unit 0 when the ids differ, no answer when they are equal.
  NotEqual,
  // Boolean 1 when the ids differ, 0 when they are equal.
  BoolNotEqual,
  // Unit 0 when the ids are equal, no answer when they differ.
  Equal,
  // The smaller (larger) of the two ids, either one when they are equal.
  Min,
  Max,
};

// Whether the comparison answers every pair of ids.
constexpr bool always_answers(ValueComparison kind) {
  return kind == ValueComparison::BoolNotEqual || kind == ValueComparison::Min || kind == ValueComparison::Max;
}

template <ValueComparison K>
inline std::optional<Value> compare_values(Value a, Value b) {
  if constexpr (K == ValueComparison::NotEqual) {
    if (a == b) return std::nullopt;
    return Value(0);
  } else if constexpr (K == ValueComparison::BoolNotEqual) {
    return Value(a != b ? 1 : 0);
  } else if constexpr (K == ValueComparison::Equal) {
    if (a != b) return std::nullopt;
    return Value(0);
  } else if constexpr (K == ValueComparison::Min) {
    return a.raw() <= b.raw() ? a : b;
  } else {
    return a.raw() >= b.raw() ? a : b;
  }
}

// Calls f with the comparison as a compile-time constant, so that the loop
// f runs is made for that one comparison.
template <class F>
decltype(auto) with_value_comparison(ValueComparison kind, F&& f) {
  switch (kind) {
    case ValueComparison::NotEqual:
      return f.template operator()<ValueComparison::NotEqual>();
    case ValueComparison::BoolNotEqual:
      return f.template operator()<ValueComparison::BoolNotEqual>();
    case ValueComparison::Equal:
      return f.template operator()<ValueComparison::Equal>();
    case ValueComparison::Min:
      return f.template operator()<ValueComparison::Min>();
    case ValueComparison::Max:
      break;
  }
  return f.template operator()<ValueComparison::Max>();
}

inline std::optional<Value> compare_values(ValueComparison kind, Value a, Value b) {
  return with_value_comparison(kind, [&]<ValueComparison K>() { return compare_values<K>(a, b); });
}

}  // namespace sarvik
