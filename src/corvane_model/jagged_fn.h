// The two callables of a delayed jagged array: the node function, which
// tells what sits at an index path (an element, a list of n children, or
// nothing), and the element function, which computes the element at a path
// the node function answers Leaf for. Both are immutable and shared by
// reference count like the element functions of delayed arrays: cloning an
// array adds references, and a long chain of wrapped functions is freed by
// Rc's iterative release.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "corvane_model/array_shape.h"
#include "corvane_model/element_fn.h"
#include "support/rc.h"

namespace corvane::model {

// An index path: one position per level, outermost first; the empty path
// is the root.
using IndexPath = IndexView;

// What sits at an index path.
struct JaggedNode {
  enum class Kind : std::uint8_t { Leaf, Node, Empty };
  Kind kind = Kind::Empty;
  std::uint64_t count = 0;  // the number of children of a Node

  static JaggedNode leaf() { return {Kind::Leaf, 0}; }
  static JaggedNode node(std::uint64_t n) { return {Kind::Node, n}; }
  static JaggedNode empty() { return {Kind::Empty, 0}; }
  bool is_leaf() const { return kind == Kind::Leaf; }
  bool is_node() const { return kind == Kind::Node; }
  bool is_empty() const { return kind == Kind::Empty; }
  friend bool operator==(const JaggedNode&, const JaggedNode&) = default;
};

class JaggedNodeFn : public RcObject {
 public:
  // Never fails: a path that names nothing answers Empty.
  virtual JaggedNode call(IndexPath path) const = 0;
};
using JaggedNodeFnRef = Rc<const JaggedNodeFn>;

template <class T>
class JaggedElementFn : public RcObject {
 public:
  // The element at a path the node function answers Leaf for; nothing (or
  // an InternalError from functions over stored data) elsewhere.
  virtual std::optional<T> call(IndexPath path) const = 0;
};
template <class T>
using JaggedElementFnRef = Rc<const JaggedElementFn<T>>;

namespace detail {
template <class F>
class LambdaNodeFn final : public JaggedNodeFn {
 public:
  explicit LambdaNodeFn(F f) : f_(std::move(f)) {}
  JaggedNode call(IndexPath path) const override { return f_(path); }

 private:
  const F f_;
};
template <class T, class F>
class LambdaJaggedElementFn final : public JaggedElementFn<T> {
 public:
  explicit LambdaJaggedElementFn(F f) : f_(std::move(f)) {}
  std::optional<T> call(IndexPath path) const override { return f_(path); }

 private:
  const F f_;
};
}  // namespace detail

// Callables from F: JaggedNode(IndexPath) const, respectively
// std::optional<T>(IndexPath) const; whatever F captures must not change.
template <class F>
JaggedNodeFnRef make_node_fn(F f) {
  return JaggedNodeFnRef(new detail::LambdaNodeFn<F>(std::move(f)));
}
template <class T, class F>
JaggedElementFnRef<T> make_jagged_element_fn(F f) {
  return JaggedElementFnRef<T>(new detail::LambdaJaggedElementFn<T, F>(std::move(f)));
}

}  // namespace corvane::model
