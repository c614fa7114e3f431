// DelayedJaggedArray<T>: a jagged (ragged) array whose structure and
// elements are computed on demand: a node function that tells what sits at
// an index path, an element function for the paths that hold elements, and
// the number of levels above the elements (`dim`: 0 for a single element,
// 1 for a list of elements). Nothing is cached; every query calls the
// functions again. Copies share the immutable functions (O(1)); views
// (children, rows, subscripts, element-wise maps, indices, enumeration) wrap
// them and compute nothing when built.
//
// Levels are bounded by kMaxJaggedLevels: the constructors that add a level
// refuse deeper input with a ConversionError, and the walks that go level by
// level (shape, element iteration, equality, materialisation) use explicit
// stacks or recurse at most that deep.
//
// T may be incomplete where DelayedJaggedArray<T> is only held as a member.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_model/delayed_array.h"
#include "corvane_model/jagged_array_error.h"
#include "corvane_model/jagged_fn.h"
#include "corvane_model/jagged_levels.h"
#include "corvane_model/jagged_subscript.h"
#include "corvane_model/nested_vec.h"
#include "corvane_model/shared_value.h"
#include "corvane_typing/conversion_error.h"
#include "support/internal_error.h"
#include "support/result.h"

namespace corvane::model {

template <class T>
class DelayedJaggedArray;

// Why sub-arrays could not be stacked: their levels differ, or the result
// would have more levels than allowed.
using JaggedStackError = std::variant<JaggedArrayError, typing::ConversionError>;

// One entry per level from the root down: the child count shared by every
// node of that level, or nothing when the counts differ.
using JaggedShape = std::vector<std::optional<std::uint64_t>>;

namespace detail {

[[noreturn]] void throw_jagged_index_out_of_bounds();
[[noreturn]] void throw_jagged_missing_child();
[[noreturn]] void throw_jagged_missing_element();
[[noreturn]] void throw_jagged_too_deep();
void check_jagged_dim(std::uint64_t dim);

// Node function of a child view: asks the operand at the prefix followed
// by the path. A prefix over a prefix is folded into one, so an element
// reached through d child views costs one call, not d.
class PrefixNodeFn final : public JaggedNodeFn {
 public:
  PrefixNodeFn(JaggedNodeFnRef inner, ArrayIndex prefix) : inner_(std::move(inner)), prefix_(std::move(prefix)) {}
  JaggedNode call(IndexPath path) const override {
    ArrayIndex full = prefix_;
    full.insert(full.end(), path.begin(), path.end());
    return inner_->call(IndexPath(full.data(), full.size()));
  }
  const JaggedNodeFnRef& inner() const { return inner_; }
  const ArrayIndex& prefix() const { return prefix_; }

 private:
  const JaggedNodeFnRef inner_;
  const ArrayIndex prefix_;
};

template <class T>
class PrefixElementFn final : public JaggedElementFn<T> {
 public:
  PrefixElementFn(JaggedElementFnRef<T> inner, ArrayIndex prefix)
      : inner_(std::move(inner)), prefix_(std::move(prefix)) {}
  std::optional<T> call(IndexPath path) const override {
    ArrayIndex full = prefix_;
    full.insert(full.end(), path.begin(), path.end());
    return inner_->call(IndexPath(full.data(), full.size()));
  }
  const JaggedElementFnRef<T>& inner() const { return inner_; }
  const ArrayIndex& prefix() const { return prefix_; }

 private:
  const JaggedElementFnRef<T> inner_;
  const ArrayIndex prefix_;
};

JaggedNodeFnRef prefixed_node_fn(const JaggedNodeFnRef& fn, std::uint64_t position);

template <class T>
JaggedElementFnRef<T> prefixed_element_fn(const JaggedElementFnRef<T>& fn, std::uint64_t position) {
  if (const auto* p = dynamic_cast<const PrefixElementFn<T>*>(fn.get())) {
    ArrayIndex prefix = p->prefix();
    prefix.push_back(position);
    return JaggedElementFnRef<T>(new PrefixElementFn<T>(p->inner(), std::move(prefix)));
  }
  return JaggedElementFnRef<T>(new PrefixElementFn<T>(fn, ArrayIndex{position}));
}

// Node function of a one-level list of n elements.
JaggedNodeFnRef list_node_fn(std::uint64_t n);
// Node function of the empty list: Node(0) at the root, Empty elsewhere.
JaggedNodeFnRef empty_list_node_fn();
// Node function of a single element: Leaf at the root, Empty elsewhere.
JaggedNodeFnRef single_leaf_node_fn();
// Node function of stacked sub-arrays.
JaggedNodeFnRef stacked_node_fn(std::vector<JaggedNodeFnRef> parts);

}  // namespace detail

template <class T>
class DelayedJaggedArray {
 public:
  using Element = T;

  // Any pair of functions with a number of levels; more than
  // kMaxJaggedLevels levels is an InternalError (the constructors that add
  // levels refuse such input before).
  DelayedJaggedArray(JaggedElementFnRef<T> element, JaggedNodeFnRef node, std::uint64_t dim)
      : element_(std::move(element)), node_(std::move(node)), dim_(dim) {
    if (!element_ || !node_) throw InternalError("a delayed jagged array needs both of its functions");
    detail::check_jagged_dim(dim_);
  }

  // A one-level array of the values (shared storage; element i is a copy).
  static DelayedJaggedArray from_values(std::vector<T> values) {
    return from_shared_values(make_shared_value(std::move(values)));
  }
  static DelayedJaggedArray from_shared_values(Shared<std::vector<T>> values) {
    const std::uint64_t n = values->value.size();
    auto element = make_jagged_element_fn<T>([values = std::move(values)](IndexPath path) -> std::optional<T> {
      const std::vector<T>& items = values->value;
      if (path.empty() || path[0] >= items.size()) detail::throw_jagged_index_out_of_bounds();
      return items[path[0]];
    });
    return DelayedJaggedArray(std::move(element), detail::list_node_fn(n), 1);
  }
  // A zero-level array holding one element.
  static DelayedJaggedArray single(T value) {
    auto element = make_jagged_element_fn<T>([value = std::move(value)](IndexPath path) -> std::optional<T> {
      if (!path.empty()) detail::throw_jagged_index_out_of_bounds();
      return value;
    });
    return DelayedJaggedArray(std::move(element), detail::single_leaf_node_fn(), 0);
  }
  // The list without children (one level).
  static DelayedJaggedArray empty() {
    auto element = make_jagged_element_fn<T>(
        [](IndexPath) -> std::optional<T> { detail::throw_jagged_index_out_of_bounds(); });
    return DelayedJaggedArray(std::move(element), detail::empty_list_node_fn(), 1);
  }

  // The sub-arrays as the children of a new root, one level deeper. No
  // parts give the empty list; parts of different levels give
  // NonUniformDimensions with every part's levels; a result of more than
  // kMaxJaggedLevels levels is refused. Nothing is evaluated.
  static Result<DelayedJaggedArray, JaggedStackError> from_sub_arrays(std::vector<DelayedJaggedArray> parts) {
    if (parts.empty()) return empty();
    const std::uint64_t d = parts.front().dim();
    bool uniform = true;
    for (const DelayedJaggedArray& p : parts) uniform = uniform && p.dim() == d;
    if (!uniform) {
      std::vector<std::uint64_t> dims;
      dims.reserve(parts.size());
      for (const DelayedJaggedArray& p : parts) dims.push_back(p.dim());
      return err(JaggedStackError(JaggedArrayError::non_uniform_dimensions(std::move(dims))));
    }
    if (d + 1 > kMaxJaggedLevels) return err(JaggedStackError(too_many_jagged_levels(d + 1)));
    std::vector<JaggedNodeFnRef> nodes;
    nodes.reserve(parts.size());
    for (const DelayedJaggedArray& p : parts) nodes.push_back(p.node_fn());
    auto shared = make_shared_value(std::move(parts));
    auto element = make_jagged_element_fn<T>([shared = std::move(shared)](IndexPath path) -> std::optional<T> {
      const std::vector<DelayedJaggedArray>& items = shared->value;
      if (path.empty() || path[0] >= items.size()) detail::throw_jagged_index_out_of_bounds();
      check_element_call_stack();
      return items[path[0]].element_at(path.subspan(1));
    });
    return DelayedJaggedArray(std::move(element), detail::stacked_node_fn(std::move(nodes)), d + 1);
  }
  // The evaluator's stacking of evaluated sub-arrays: from_sub_arrays.
  static Result<DelayedJaggedArray, JaggedStackError> stack(std::vector<DelayedJaggedArray> parts) {
    return from_sub_arrays(std::move(parts));
  }

  std::uint64_t dim() const { return dim_; }
  const JaggedElementFnRef<T>& element_fn() const { return element_; }
  const JaggedNodeFnRef& node_fn() const { return node_; }
  DelayedJaggedArray clone() const { return *this; }

  JaggedNode node_at(IndexPath path) const { return node_->call(path); }
  std::optional<T> element_at(IndexPath path) const { return element_->call(path); }

  // The view of child j, one level less; nothing unless the root is a node
  // with more than j children. Only the root is asked.
  std::optional<DelayedJaggedArray> child(std::uint64_t j) const {
    const JaggedNode root = node_at({});
    if (!root.is_node() || j >= root.count) return std::nullopt;
    if (dim_ == 0) detail::throw_jagged_too_deep();
    return DelayedJaggedArray(detail::prefixed_element_fn(element_, j), detail::prefixed_node_fn(node_, j),
                              dim_ - 1);
  }
  // The child views start..end-1; every one must exist.
  std::vector<DelayedJaggedArray> children(std::uint64_t start, std::uint64_t end) const {
    std::vector<DelayedJaggedArray> out;
    if (end > start) out.reserve(end - start);
    for (std::uint64_t j = start; j < end; ++j) {
      std::optional<DelayedJaggedArray> c = child(j);
      if (!c) detail::throw_jagged_missing_child();
      out.push_back(std::move(*c));
    }
    return out;
  }
  // The children as a one-axis delayed array; nothing unless the root is a
  // node.
  std::optional<DelayedArray<DelayedJaggedArray>> rows() const {
    const JaggedNode root = node_at({});
    if (!root.is_node()) return std::nullopt;
    return DelayedArray<DelayedJaggedArray>::from_vec(children(0, root.count));
  }
  // The element at the root when the root is a leaf.
  std::optional<T> root_element() const {
    if (!node_at({}).is_leaf()) return std::nullopt;
    return element_at({});
  }

  // Per level, the child count of every node of that level when they all
  // agree. The first entry is the root's count; a root without children
  // gives [0], a leaf (or nothing) at the root gives []. Each further child
  // clears the entries it disagrees with; entries beyond the shorter of
  // the two lists stay as they are.
  JaggedShape shape() const {
    ArrayIndex path;
    return shape_at(path);
  }

  // The elements, depth first, children in ascending position; see
  // JaggedElements below.
  class Elements;
  Elements into_elements() &&;

  // The view through `items`, one per leading level: fixed positions drop
  // their level; slices and full levels keep it. Nothing when there are
  // more items than levels, or when a fixed position is missing in a node
  // it applies to (checked once over the nodes above the deepest fixed
  // level; no element is computed). No items: the array itself.
  std::optional<DelayedJaggedArray> subscript(std::vector<JaggedSubscript> items) && {
    if (items.size() > dim_) return std::nullopt;
    if (items.empty()) return std::move(*this);
    auto spec = make_shared_value(JaggedSubscriptSpec(std::move(items)));
    if (!spec->value.fixed_positions_exist(*node_)) return std::nullopt;
    const std::uint64_t dim = dim_ - spec->value.fixed_count();
    auto element = subscripted_element_fn<T>(spec, element_, node_);
    auto node = subscripted_node_fn(std::move(spec), node_);
    return DelayedJaggedArray(std::move(element), std::move(node), dim);
  }

  // Element-wise: f(T&&) -> U at every element, computed when asked; the
  // structure and levels are the operand's.
  template <class U, class F>
  DelayedJaggedArray<U> map(F f) && {
    auto element = make_jagged_element_fn<U>(
        [inner = std::move(element_), f = std::move(f)](IndexPath path) -> std::optional<U> {
          check_element_call_stack();
          std::optional<T> x = inner->call(path);
          if (!x) return std::nullopt;
          return f(std::move(*x));
        });
    return DelayedJaggedArray<U>(std::move(element), std::move(node_), dim_);
  }
  // As map, with f(IndexPath, T&&) -> U also given the element's path.
  template <class U, class F>
  DelayedJaggedArray<U> map_with_path(F f) && {
    auto element = make_jagged_element_fn<U>(
        [inner = std::move(element_), f = std::move(f)](IndexPath path) -> std::optional<U> {
          check_element_call_stack();
          std::optional<T> x = inner->call(path);
          if (!x) return std::nullopt;
          return f(path, std::move(*x));
        });
    return DelayedJaggedArray<U>(std::move(element), std::move(node_), dim_);
  }
  // The path of every element, in the operand's structure; the operand's
  // elements are never computed.
  DelayedJaggedArray<ArrayIndex> indices() const {
    auto element = make_jagged_element_fn<ArrayIndex>([node = node_](IndexPath path) -> std::optional<ArrayIndex> {
      std::optional<ArrayIndex> out;
      if (node->call(path).is_leaf()) out.emplace(path.begin(), path.end());
      return out;
    });
    return DelayedJaggedArray<ArrayIndex>(std::move(element), node_, dim_);
  }
  // Every element paired with its path.
  DelayedJaggedArray<std::pair<ArrayIndex, T>> enumerate() const {
    return DelayedJaggedArray(*this).template map_with_path<std::pair<ArrayIndex, T>>(
        [](IndexPath path, T&& x) { return std::pair<ArrayIndex, T>(ArrayIndex(path.begin(), path.end()), std::move(x)); });
  }

 private:
  template <class U>
  friend class DelayedJaggedArray;

  // Recurses once per level (at most kMaxJaggedLevels).
  JaggedShape shape_at(ArrayIndex& path) const {
    check_element_call_stack();
    const JaggedNode node = node_at(IndexPath(path.data(), path.size()));
    if (!node.is_node()) return {};
    if (node.count == 0) return {std::uint64_t{0}};
    if (path.size() >= dim_) detail::throw_jagged_too_deep();
    JaggedShape result;
    result.reserve(dim_ - path.size());
    result.push_back(node.count);
    path.push_back(0);
    JaggedShape first = shape_at(path);
    result.insert(result.end(), first.begin(), first.end());
    for (std::uint64_t j = 1; j < node.count; ++j) {
      path.back() = j;
      const JaggedShape other = shape_at(path);
      for (std::size_t k = 0; k + 1 < result.size() && k < other.size(); ++k) {
        std::optional<std::uint64_t>& entry = result[k + 1];
        if (entry && (!other[k] || *other[k] != *entry)) entry.reset();
      }
    }
    path.pop_back();
    return result;
  }

  JaggedElementFnRef<T> element_;
  JaggedNodeFnRef node_;
  std::uint64_t dim_;
};

// The element iterator: owns the array and walks it depth first with an
// explicit stack of nodes. Node functions are asked on the way down; each
// element is computed when it is produced (or skipped). A child missing
// under a node, or a leaf without an element, is an InternalError.
template <class T>
class DelayedJaggedArray<T>::Elements {
 public:
  explicit Elements(DelayedJaggedArray array) : array_(std::move(array)) {}

  std::optional<T> next() {
    if (!started_) {
      started_ = true;
      const JaggedNode root = array_.node_at({});
      if (root.is_leaf()) {
        std::optional<T> x = array_.element_at({});
        if (!x) detail::throw_jagged_missing_element();
        return x;
      }
      if (root.is_node()) frames_.push_back(Frame{root.count, 0});
    }
    while (!frames_.empty()) {
      Frame& f = frames_.back();
      if (f.next == f.count) {
        frames_.pop_back();
        if (!frames_.empty()) path_.pop_back();
        continue;
      }
      path_.push_back(f.next++);
      const IndexPath here(path_.data(), path_.size());
      const JaggedNode node = array_.node_at(here);
      if (node.is_leaf()) {
        std::optional<T> x = array_.element_at(here);
        if (!x) detail::throw_jagged_missing_element();
        path_.pop_back();
        return x;
      }
      if (node.is_empty()) detail::throw_jagged_missing_child();
      if (path_.size() > array_.dim()) detail::throw_jagged_too_deep();
      frames_.push_back(Frame{node.count, 0});
    }
    return std::nullopt;
  }

  // Skips n elements (computing and dropping them); returns how many of
  // the n were missing when the elements ran out.
  std::uint64_t advance_by(std::uint64_t n) {
    for (std::uint64_t k = 0; k < n; ++k) {
      if (!next()) return n - k;
    }
    return 0;
  }

 private:
  struct Frame {
    std::uint64_t count;
    std::uint64_t next;
  };
  DelayedJaggedArray array_;
  std::vector<Frame> frames_;
  ArrayIndex path_;
  bool started_ = false;
};

template <class T>
typename DelayedJaggedArray<T>::Elements DelayedJaggedArray<T>::into_elements() && {
  return Elements(std::move(*this));
}

// A regular jagged array as a dense delayed array: its shape must hold a
// length on every level (else JaggedArrayDepthUndetermined); a shape
// shorter than the levels (empty deeper levels) is padded with 0. Element i
// is the jagged element at path i.
template <class T>
Result<DelayedArray<T>, typing::ConversionError> from_jagged(DelayedJaggedArray<T> a) {
  const JaggedShape shape = a.shape();
  ArrayDims dims;
  for (const auto& entry : shape) {
    if (!entry) return err(typing::ConversionError::jagged_depth_undetermined());
    dims.push_back(*entry);
  }
  while (dims.size() < a.dim()) dims.push_back(0);
  auto element = a.element_fn();
  return DelayedArray<T>::from_fn(std::move(dims), [element = std::move(element)](IndexView index) -> T {
    check_element_call_stack();
    std::optional<T> x = element->call(index);
    if (!x) detail::throw_jagged_missing_element();
    return std::move(*x);
  });
}

// The materialised array: depth first, children in ascending position,
// every element computed once. A root (or child) answering Empty is the
// InternalError "Cannot convert an empty DelayedJaggedArray to NestedVec".
template <class T>
NestedVec<T> nested_vec_from_delayed(const DelayedJaggedArray<T>& a) {
  NestedVec<T> root;
  struct Task {
    NestedVec<T>* dst;
    ArrayIndex path;
  };
  std::vector<Task> todo;
  todo.push_back(Task{&root, {}});
  while (!todo.empty()) {
    Task t = std::move(todo.back());
    todo.pop_back();
    const IndexPath here(t.path.data(), t.path.size());
    const JaggedNode node = a.node_at(here);
    if (node.is_empty()) throw InternalError("Cannot convert an empty DelayedJaggedArray to NestedVec");
    if (node.is_leaf()) {
      std::optional<T> x = a.element_at(here);
      if (!x) detail::throw_jagged_missing_element();
      *t.dst = NestedVec<T>::leaf(std::move(*x));
      continue;
    }
    if (t.path.size() >= a.dim()) detail::throw_jagged_too_deep();
    *t.dst = NestedVec<T>::list(typename NestedVec<T>::List(node.count));
    auto& children = t.dst->children();
    // Children are materialised in ascending order: push them reversed.
    for (std::uint64_t j = node.count; j-- > 0;) {
      ArrayIndex p = t.path;
      p.push_back(j);
      todo.push_back(Task{&children[j], std::move(p)});
    }
  }
  return root;
}

// Equality of jagged arrays: equal levels; at the element level both roots
// without an element, or both with equal elements (`eq(const T&, const
// T&)`); above it both roots without children, or both with the same number
// of children that are equal in order. Stops at the first difference.
template <class T, class Eq>
bool jagged_arrays_equal(const DelayedJaggedArray<T>& a, const DelayedJaggedArray<T>& b, Eq&& eq) {
  if (a.dim() != b.dim()) return false;
  struct Frame {
    std::uint64_t count;
    std::uint64_t next;
  };
  ArrayIndex path;
  std::vector<Frame> frames;
  // Compares the nodes at `path`; pushes a frame when both have children.
  auto compare_here = [&]() -> bool {
    const IndexPath here(path.data(), path.size());
    const JaggedNode na = a.node_at(here);
    const JaggedNode nb = b.node_at(here);
    if (path.size() >= a.dim()) {
      std::optional<T> xa = na.is_leaf() ? a.element_at(here) : std::nullopt;
      std::optional<T> xb = nb.is_leaf() ? b.element_at(here) : std::nullopt;
      if (xa.has_value() != xb.has_value()) return false;
      return !xa || eq(*xa, *xb);
    }
    if (na.is_node() != nb.is_node()) return false;
    if (!na.is_node()) return true;
    if (na.count != nb.count) return false;
    frames.push_back(Frame{na.count, 0});
    return true;
  };
  if (!compare_here()) return false;
  while (!frames.empty()) {
    Frame& f = frames.back();
    if (f.next == f.count) {
      frames.pop_back();
      if (!frames.empty()) path.pop_back();
      continue;
    }
    const std::size_t before = frames.size();
    path.push_back(f.next++);
    if (!compare_here()) return false;
    if (frames.size() == before) path.pop_back();
  }
  return true;
}

// The jagged-array hash stream: the materialised tree (variant 0 leaf with
// its element stream, 1 list with its length and children), then `dim`.
template <class T, class LeafHash>
void hash_delayed_jagged(const DelayedJaggedArray<T>& a, HashStream& s, LeafHash&& leaf) {
  const NestedVec<T> tree = nested_vec_from_delayed(a);
  tree.hash(s, leaf);
  s.word(a.dim());
}

}  // namespace corvane::model
