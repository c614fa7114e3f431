// The builders of set values.
#include "corvane_zelqa_compiler/values/set_value.h"

#include "support/internal_error.h"

namespace corvane::compiler {

namespace {
// Builds the immutable nodes that describe lazy sets; no builder reads an element or applies a
// function. Each one allocates a SetNode, fills the fields its kind uses and wraps it in a counted
// handle, and the kinds with inner sets share one helper for that. Fields a kind does not use keep
// their defaults, so a reader must look at the kind before an optional field. node_of leads from a
// handle back to the node.
SetValue make(SetNode* n) { return SetValue(Rc<const RcObject>(n)); }

SetValue with_sets(SetKind kind, std::vector<SetValue> sets) {
  auto* n = new SetNode;
  n->kind = kind;
  n->sets = std::move(sets);
  return make(n);
}

std::vector<SetValue> one_set(SetValue s) {
  // Pushed rather than listed in braces, since an initializer list would copy the handle instead
  // of moving it.
  std::vector<SetValue> v;
  v.push_back(std::move(s));
  return v;
}
}  // namespace

const SetNode& node_of(const SetValue& s) {
  // The cast gives null both for an empty handle and for a payload of another type, so both end in
  // the error below.
  const auto* n = dynamic_cast<const SetNode*>(s.raw());
  if (n == nullptr) throw InternalError("a set value without its description");
  return *n;
}

namespace set {

SetValue from_tensor(TensorValue t) {
  auto* n = new SetNode;
  n->kind = SetKind::FromTensor;
  n->tensor.emplace(std::move(t));
  return make(n);
}

SetValue from_jagged(JaggedValue j) {
  auto* n = new SetNode;
  n->kind = SetKind::FromJaggedArray;
  n->jagged.emplace(std::move(j));
  return make(n);
}

SetValue range(std::uint64_t start, std::uint64_t end) {
  auto* n = new SetNode;
  n->kind = SetKind::Range;
  n->start = start;
  n->end = end;
  return make(n);
}

SetValue map(Lambda fun, SetValue inner) {
  SetValue s = with_sets(SetKind::Map, one_set(std::move(inner)));
  // The cast away from const is sound only here: the node was allocated a line ago and `s` is its
  // sole handle. Writing to a shared node would change every copy of the set.
  const_cast<SetNode&>(node_of(s)).fun.emplace(std::move(fun));
  return s;
}

SetValue filter(Lambda pred, SetValue inner) {
  SetValue s = with_sets(SetKind::Filter, one_set(std::move(inner)));
  const_cast<SetNode&>(node_of(s)).fun.emplace(std::move(pred));
  return s;
}

SetValue flat_map(Lambda fun, SetValue inner, ast::Evidence codomain_to_set) {
  SetValue s = with_sets(SetKind::FlatMap, one_set(std::move(inner)));
  auto& n = const_cast<SetNode&>(node_of(s));
  n.fun.emplace(std::move(fun));
  n.codomain_to_set = std::move(codomain_to_set);
  return s;
}

SetValue product(std::vector<SetValue> components) { return with_sets(SetKind::Product, std::move(components)); }
SetValue enumerate(SetValue inner) { return with_sets(SetKind::Enumerate, one_set(std::move(inner))); }
SetValue unique(SetValue inner) { return with_sets(SetKind::Unique, one_set(std::move(inner))); }

// Operand order is kept and counts in equality: the union of A and B is not equal to the union of
// B and A unless A equals B.
SetValue binary(SetKind kind, SetValue lhs, SetValue rhs) {
  switch (kind) {
    case SetKind::Intersect:
    case SetKind::Union:
    case SetKind::Diff:
    case SetKind::SymmetricDiff: {
      std::vector<SetValue> v;
      v.push_back(std::move(lhs));
      v.push_back(std::move(rhs));
      return with_sets(kind, std::move(v));
    }
    default:
      throw InternalError("not a two-operand set kind");
  }
}

}  // namespace set

}  // namespace corvane::compiler
