// Subscript items as Python objects, converted with an explicit stack of
// the containers being filled.
#include "corvane_python/compiler/subscript_item_py.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_model/array_shape.h"
#include "corvane_model/delayed_array.h"
#include "corvane_model/delayed_jagged_array.h"
#include "corvane_model/nested_vec.h"
#include "corvane_python/binding/object_array_py.h"
#include "corvane_python/binding/python_error.h"
#include "support/internal_error.h"

namespace corvane::python {

namespace {

using model::SubscriptValue;
using Tree = model::NestedVec<SubscriptValue>;
// Keeps alive what a frame reads: the item itself, a computed array element
// or a materialised jagged array.
using Keep = std::shared_ptr<const void>;

// A container being filled, child by child in order.
struct Frame {
  enum class Kind { Tuple, Tensor, List };
  Kind kind = Kind::Tuple;
  Keep keep;
  PyRef out;   // what the parent receives once every child is in
  PyRef flat;  // Tensor: the one-axis view of `out` the elements go into
  std::uint64_t count = 0;
  std::uint64_t next = 0;
  const std::vector<SubscriptValue>* items = nullptr;           // Tuple
  const model::DelayedArray<SubscriptValue>* array = nullptr;   // Tensor
  std::optional<model::IndexCursor> cursor;                     // Tensor
  const Tree::List* children = nullptr;                         // List
  std::uint64_t depth = 0;  // List: levels above the elements here
};

PyRef start(std::vector<Frame>& stack, const SubscriptValue& v, const Keep& keep);

// A node of a materialised jagged array `depth` levels above the elements.
PyRef start_node(std::vector<Frame>& stack, const Tree& node, std::uint64_t depth, const Keep& keep) {
  if (depth == 0) {
    if (!node.is_leaf()) throw InternalError("a jagged array has a list where an element belongs");
    return start(stack, node.leaf_value(), keep);
  }
  if (node.is_leaf()) throw InternalError("a jagged array has an element above its element level");
  Frame f;
  f.kind = Frame::Kind::List;
  f.keep = keep;
  f.children = &node.children();
  f.count = f.children->size();
  f.depth = depth;
  f.out = check(PyList_New(static_cast<Py_ssize_t>(f.count)));
  stack.push_back(std::move(f));
  return nullptr;
}

// The object of a scalar item, or nothing when a frame for a container was
// pushed instead.
PyRef start(std::vector<Frame>& stack, const SubscriptValue& v, const Keep& keep) {
  switch (v.kind()) {
    case SubscriptValue::Kind::Constant:
      return number_to_py(std::get<ast::Number>(v.v));
    case SubscriptValue::Kind::String: {
      const std::string& s = std::get<std::string>(v.v);
      return check(PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "strict"));
    }
    case SubscriptValue::Kind::Bool:
      return PyRef::new_ref(std::get<bool>(v.v) ? Py_True : Py_False);
    case SubscriptValue::Kind::Tuple: {
      Frame f;
      f.kind = Frame::Kind::Tuple;
      f.keep = keep;
      f.items = &std::get<SubscriptValue::Tuple>(v.v).items;
      f.count = f.items->size();
      f.out = check(PyTuple_New(static_cast<Py_ssize_t>(f.count)));
      stack.push_back(std::move(f));
      return nullptr;
    }
    case SubscriptValue::Kind::Tensor: {
      Frame f;
      f.kind = Frame::Kind::Tensor;
      f.keep = keep;
      f.array = &std::get<model::DelayedArray<SubscriptValue>>(v.v);
      f.out = object_array(f.array->shape());
      f.flat = check(PyObject_CallMethod(f.out.get(), "reshape", "i", -1));
      const Py_ssize_t n = PyObject_Length(f.flat.get());
      if (n < 0) throw PythonErrorSet{};
      f.count = static_cast<std::uint64_t>(n);
      f.cursor.emplace(f.array->shape());
      stack.push_back(std::move(f));
      return nullptr;
    }
    case SubscriptValue::Kind::JaggedArray: {
      const auto& jagged = std::get<model::DelayedJaggedArray<SubscriptValue>>(v.v);
      auto tree = std::make_shared<const Tree>(model::nested_vec_from_delayed(jagged));
      return start_node(stack, *tree, jagged.dim(), tree);
    }
  }
  throw InternalError("a subscript item of an unknown kind");
}

// Puts the finished child into the slot the frame handed out last.
void place(Frame& f, PyRef child) {
  const auto at = static_cast<Py_ssize_t>(f.next - 1);
  switch (f.kind) {
    case Frame::Kind::Tuple:
      PyTuple_SET_ITEM(f.out.get(), at, child.release());
      return;
    case Frame::Kind::List:
      PyList_SET_ITEM(f.out.get(), at, child.release());
      return;
    case Frame::Kind::Tensor:
      check_status(PySequence_SetItem(f.flat.get(), at, child.get()));
      return;
  }
}

// Starts the frame's next child: its object, or nothing when the child
// pushed a frame of its own. The frame may move while the child starts.
PyRef start_next_child(std::vector<Frame>& stack) {
  Frame& f = stack.back();
  const std::uint64_t at = f.next++;
  switch (f.kind) {
    case Frame::Kind::Tuple: {
      const Keep keep = f.keep;
      return start(stack, (*f.items)[at], keep);
    }
    case Frame::Kind::Tensor: {
      if (f.cursor->done()) throw InternalError("an array has fewer elements than its shape gives");
      auto element = std::make_shared<const SubscriptValue>(f.array->call_element(f.cursor->index()));
      f.cursor->advance();
      return start(stack, *element, element);
    }
    case Frame::Kind::List: {
      const Keep keep = f.keep;
      return start_node(stack, (*f.children)[at], f.depth - 1, keep);
    }
  }
  throw InternalError("a subscript frame of an unknown kind");
}

}  // namespace

PyRef subscript_item_to_py(SubscriptValue item) {
  const auto root = std::make_shared<const SubscriptValue>(std::move(item));
  std::vector<Frame> stack;
  PyRef done = start(stack, *root, root);
  if (stack.empty()) return done;
  for (;;) {
    Frame& top = stack.back();
    if (top.next < top.count) {
      PyRef child = start_next_child(stack);
      if (child) place(stack.back(), std::move(child));
      continue;
    }
    PyRef finished = std::move(top.out);
    stack.pop_back();
    if (stack.empty()) return finished;
    place(stack.back(), std::move(finished));
  }
}

}  // namespace corvane::python
