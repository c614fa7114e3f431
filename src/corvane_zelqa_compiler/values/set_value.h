// SetValue: the lazy description of a set, thirteen variants in a fixed
// order (hashing writes the position). Building one evaluates nothing; the
// enumeration of the variants is built on top of this description. A set
// is an immutable node behind a counted handle, so a copy is one share.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane_ast/extension.h"
#include "corvane_zelqa_compiler/values/eval_value.h"

namespace corvane::compiler {

enum class SetKind : std::uint8_t {
  FromTensor,
  FromJaggedArray,
  Range,
  Map,
  Filter,
  FlatMap,
  Product,
  Enumerate,
  Intersect,
  Union,
  Diff,
  SymmetricDiff,
  Unique,
};
inline constexpr std::size_t kSetKindCount = 13;

struct SetNode : RcObject {
  SetKind kind = SetKind::Range;
  std::optional<TensorValue> tensor;  // FromTensor
  std::optional<JaggedValue> jagged;  // FromJaggedArray
  std::uint64_t start = 0;            // Range
  std::uint64_t end = 0;
  std::optional<Lambda> fun;          // Map, FlatMap: the function; Filter: the predicate
  // Map, Filter, FlatMap, Enumerate, Unique: the inner set; the two-operand
  // kinds: lhs then rhs; Product: the components.
  std::vector<SetValue> sets;
  ast::Evidence codomain_to_set;      // FlatMap: how each result becomes a set
};

const SetNode& node_of(const SetValue& s);

namespace set {
SetValue from_tensor(TensorValue t);
SetValue from_jagged(JaggedValue j);
SetValue range(std::uint64_t start, std::uint64_t end);
SetValue map(Lambda fun, SetValue inner);
SetValue filter(Lambda pred, SetValue inner);
SetValue flat_map(Lambda fun, SetValue inner, ast::Evidence codomain_to_set);
SetValue product(std::vector<SetValue> components);
SetValue enumerate(SetValue inner);
SetValue unique(SetValue inner);
// Intersect, Union, Diff, SymmetricDiff.
SetValue binary(SetKind kind, SetValue lhs, SetValue rhs);
}  // namespace set

}  // namespace corvane::compiler
