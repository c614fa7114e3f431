// The node functions of the jagged-array constructors and the internal
// faults of jagged arrays.
#include "corvane_model/delayed_jagged_array.h"

#include <string>

namespace corvane::model::detail {

void throw_jagged_index_out_of_bounds() { throw InternalError("Index out of bounds"); }
void throw_jagged_missing_child() { throw InternalError("a jagged array node lacks one of its children"); }
void throw_jagged_missing_element() { throw InternalError("a jagged array leaf has no element"); }
void throw_jagged_too_deep() { throw InternalError("a jagged array has nodes below its number of levels"); }

// The bound is inclusive: a dim equal to kMaxJaggedLevels passes. The DelayedJaggedArray
// constructor runs this on every dim it is given.
void check_jagged_dim(std::uint64_t dim) {
  if (dim > kMaxJaggedLevels) {
    throw InternalError("a jagged array of " + std::to_string(dim) + " levels reached a constructor that checks none");
  }
}

JaggedNodeFnRef prefixed_node_fn(const JaggedNodeFnRef& fn, std::uint64_t position) {
  // Extends an existing prefix instead of wrapping it. Child 2 of child 1 becomes prefix {1, 2}
  // over the original function, not {2} over {1}; wrapping would add a call and a path copy per
  // level. The old node function is left unchanged, since other views may share it.
  if (const auto* p = dynamic_cast<const PrefixNodeFn*>(fn.get())) {
    ArrayIndex prefix = p->prefix();
    prefix.push_back(position);
    return JaggedNodeFnRef(new PrefixNodeFn(p->inner(), std::move(prefix)));
  }
  return JaggedNodeFnRef(new PrefixNodeFn(fn, ArrayIndex{position}));
}

JaggedNodeFnRef list_node_fn(std::uint64_t n) {
  return make_node_fn([n](IndexPath path) {
    if (path.empty()) return JaggedNode::node(n);
    // With n = 3, path [2] is a leaf, while [3] and [0, 0] are empty.
    if (path.size() == 1 && path[0] < n) return JaggedNode::leaf();
    return JaggedNode::empty();
  });
}

JaggedNodeFnRef empty_list_node_fn() {
  return make_node_fn([](IndexPath path) { return path.empty() ? JaggedNode::node(0) : JaggedNode::empty(); });
}

JaggedNodeFnRef single_leaf_node_fn() {
  return make_node_fn([](IndexPath path) { return path.empty() ? JaggedNode::leaf() : JaggedNode::empty(); });
}

JaggedNodeFnRef stacked_node_fn(std::vector<JaggedNodeFnRef> parts) {
  return make_node_fn([parts = std::move(parts)](IndexPath path) {
    if (path.empty()) return JaggedNode::node(parts.size());
    // The root case above has returned, so path[0] exists here.
    if (path[0] >= parts.size()) return JaggedNode::empty();
    // A part may itself be stacked, so calls nest and the stack is checked before descending. Path
    // [2, 0] asks part 2 at [0].
    check_element_call_stack();
    return parts[path[0]]->call(path.subspan(1));
  });
}

}  // namespace corvane::model::detail
