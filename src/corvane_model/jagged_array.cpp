// The checked jagged-array record and the callables that read it.
#include "corvane_model/jagged_array.h"

#include "corvane_model/jagged_debug.h"
#include "support/internal_error.h"

namespace corvane::model {
namespace {

// The node a path leads to, or null where it leads nowhere.
const NestedVec<ElementValue>* walk(const JaggedArray& a, IndexPath path) {
  const NestedVec<ElementValue>* at = &a.data();
  // An empty path skips the loop and yields the root, which is itself the leaf when dim is 0.
  for (std::uint64_t position : path) {
    // Positions remain but the node is a leaf, so the path leads nowhere; this is tested before
    // children() is read.
    if (at->is_leaf()) return nullptr;
    const auto& children = at->children();
    if (position >= children.size()) return nullptr;
    at = &children[position];
  }
  return at;
}

}  // namespace

Result<JaggedArray, typing::ConversionError> JaggedArray::make(NestedVec<ElementValue> data, std::uint64_t dim) {
  // A dim of exactly 1000 passes. The bound comes first, so a larger dim gets this error whatever
  // the data holds.
  if (dim > kMaxJaggedLevels) return err(too_many_jagged_levels(dim));
  if (!data.leaves_at_depth(dim)) return err(typing::ConversionError::jagged_depth_undetermined());
  return JaggedArray(std::move(data), dim);
}

JaggedNode nested_vec_node_at(const JaggedArray& a, IndexPath path) {
  if (path.size() > a.dim()) return JaggedNode::empty();
  const NestedVec<ElementValue>* at = walk(a, path);
  if (at == nullptr) return JaggedNode::empty();
  if (at->is_leaf()) return JaggedNode::leaf();
  // An empty list answers a Node with count 0, not Empty, which keeps `[]` distinct from a path
  // that names nothing.
  return JaggedNode::node(at->children().size());
}

ElementValue nested_vec_element_at(const JaggedArray& a, IndexPath path) {
  if (path.size() != a.dim()) throw InternalError("Index out of bounds");
  const NestedVec<ElementValue>* at = walk(a, path);
  // make() put every leaf exactly dim levels down, so for a path of that length the failure to
  // expect is a position past a list's end.
  if (at == nullptr || !at->is_leaf()) throw InternalError("Index out of bounds");
  return at->leaf_value();
}

DelayedJaggedArray<ElementValue> delayed_jagged_from_record(Shared<JaggedArray> record) {
  // dim is read first because the node callable below takes record by move, while the element
  // callable copies the reference.
  const std::uint64_t dim = record->value.dim();
  auto element = make_jagged_element_fn<ElementValue>(
      [record](IndexPath path) -> std::optional<ElementValue> { return nested_vec_element_at(record->value, path); });
  auto node = make_node_fn([record = std::move(record)](IndexPath path) { return nested_vec_node_at(record->value, path); });
  return DelayedJaggedArray<ElementValue>(std::move(element), std::move(node), dim);
}

void write_debug(ast::DebugOut& o, const JaggedArray& a) {
  write_jagged_record_debug(o, a.data(), a.dim(), [](ast::DebugOut& x, const ElementValue& e) { x.value(e); });
}

}  // namespace corvane::model
