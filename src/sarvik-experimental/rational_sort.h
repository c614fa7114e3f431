// RationalSort: the sort "Rational" of exact rationals over two signed
// 64-bit integers, with its 23 checked primitives on rational_ops. Its
// values are interned MachineRationals (no inline form) and have no literal
// syntax: a rational extracts as the call (rational N D), which evaluates
// back to the same value.
#pragma once

#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/core-relations/base_values/machine_rational.h"
#include "sarvik/front_end/termdag.h"
#include "sarvik/sort.h"
#include "sarvik/sort/primitive_templates.h"

namespace sarvik {

// Rationals have no literal form, so the templates give their primitives
// no validator: a proof step through one cannot be re-evaluated.
template <>
struct ValueCodec<MachineRational> {
  using Stored = MachineRational;
  static constexpr bool has_literal = false;
  static MachineRational decode(const BaseValues& bv, Value v) { return bv.unwrap<MachineRational>(v); }
  static Value encode(const BaseValues& bv, MachineRational x) { return bv.get(x); }
};

class FrontEndHost;

namespace experimental {

struct RationalSort {
  static constexpr const char* kName = "Rational";
  static constexpr const char* kDebugName = "RationalSort";
  using ValueType = MachineRational;
  // The 23 primitives; the sorts "i64", "f64" and "Unit" must be there.
  static void register_primitives(FrontEndHost& host);
  static TermId reconstruct_leaf(const BaseValues& base_values, Value value, TermDag& termdag);
};

// The sort object an e-graph registers with add_arcsort.
SortPtr make_rational_sort();

}  // namespace experimental
}  // namespace sarvik
