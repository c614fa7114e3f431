// Conversion of generated data into Python objects; jagged arrays are
// walked with an explicit stack, as their levels may be many.
#include "corvane_python/generation/generated_data_py.h"

#include <cstdint>
#include <vector>

#include "corvane_model/jagged_array.h"
#include "corvane_model/nested_vec.h"
#include "corvane_python/binding/object_array_py.h"
#include "corvane_python/binding/python_error.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

PyRef text_to_py(const std::string& s) {
  // The explicit length keeps embedded NUL characters, and "strict" makes malformed UTF-8 raise
  // UnicodeDecodeError instead of being replaced.
  return check(PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "strict"));
}

PyRef prim_to_py(const model::PrimValue& p) {
  if (const auto* i = std::get_if<std::int64_t>(&p.v)) return check(PyLong_FromLongLong(*i));
  return text_to_py(std::get<std::string>(p.v));
}

// A plain key becomes a bare int or str, a tuple key a Python tuple. A tuple with one component
// stays a 1-tuple, so the two forms remain distinct dict keys.
PyRef key_to_py(const model::DictKey& key) {
  if (const auto* p = std::get_if<model::PrimValue>(&key.v)) return prim_to_py(*p);
  const auto& parts = std::get<model::DictKey::Tuple>(key.v).components;
  PyRef t = check(PyTuple_New(static_cast<Py_ssize_t>(parts.size())));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    PyTuple_SET_ITEM(t.get(), static_cast<Py_ssize_t>(i), prim_to_py(parts[i]).release());
  }
  return t;
}

PyRef element_array_to_py(const ast::NdArray<model::ElementValue>& array) {
  model::ArrayDims shape(array.shape().begin(), array.shape().end());
  PyRef out = object_array(shape);
  // Writes go through this one-dimensional form but `out` is returned, so the fill relies on
  // reshape giving a view of the same storage, not a copy.
  PyRef flat = check(PyObject_CallMethod(out.get(), "reshape", "i", -1));
  std::vector<std::size_t> index(shape.size(), 0);
  const std::size_t count = array.size();
  for (std::size_t n = 0; n < count; ++n) {
    PyRef item = instance_scalar_to_py(array.at(index));
    check_status(PySequence_SetItem(flat.get(), static_cast<Py_ssize_t>(n), item.get()));
    // Advances the index like an odometer, last axis fastest, in step with the flat position n.
    // For shape (2, 3), index (0, 2) at n = 2 overflows the last axis, which resets to 0 and
    // carries, giving (1, 0) at n = 3.
    for (std::size_t k = index.size(); k-- > 0;) {
      if (++index[k] < shape[k]) break;
      index[k] = 0;
    }
  }
  return out;
}

PyRef jagged_to_py(const model::JaggedArray& record) {
  using Tree = model::NestedVec<model::ElementValue>;
  // One open list: `next` is the child to convert next, `depth` the number of list levels left
  // including this one, and `out` the Python list being filled. For [[1, 2], [3]] with dim 2, the
  // root has depth 2 and its two lists have depth 1, where the children must be elements.
  struct Frame {
    const Tree::List* children;
    std::size_t next;
    std::uint64_t depth;
    PyRef out;
  };
  auto open = [](const Tree& node, std::uint64_t depth) {
    if (node.is_leaf()) throw InternalError("a jagged array has an element above its element level");
    const Tree::List& children = node.children();
    return Frame{&children, 0, depth, check(PyList_New(static_cast<Py_ssize_t>(children.size())))};
  };
  // With no dimensions the data is a single leaf, which open() would reject, so it is converted
  // directly.
  if (record.dim() == 0) return instance_scalar_to_py(record.data().leaf_value());
  std::vector<Frame> stack;
  stack.push_back(open(record.data(), record.dim()));
  for (;;) {
    Frame& top = stack.back();
    // An empty list gets here at once, as next and size are both 0, and is finished as an empty
    // Python list.
    if (top.next == top.children->size()) {
      PyRef done = std::move(top.out);
      stack.pop_back();
      if (stack.empty()) return done;
      Frame& parent = stack.back();
      // The parent's `next` was already advanced when this child was opened, so the child's slot
      // is next - 1.
      PyList_SET_ITEM(parent.out.get(), static_cast<Py_ssize_t>(parent.next - 1), done.release());
      continue;
    }
    const Tree& child = (*top.children)[top.next++];
    if (top.depth == 1) {
      if (!child.is_leaf()) throw InternalError("a jagged array has a list where an element belongs");
      PyList_SET_ITEM(top.out.get(), static_cast<Py_ssize_t>(top.next - 1),
                      instance_scalar_to_py(child.leaf_value()).release());
      continue;
    }
    // Copied out because push_back may reallocate the stack and leave `top` dangling. `child`
    // stays valid, since it refers to the record's tree and not to the stack.
    const std::uint64_t depth = top.depth - 1;
    stack.push_back(open(child, depth));
  }
}

}  // namespace

PyRef instance_scalar_to_py(const model::ElementValue& e) {
  if (const auto* n = std::get_if<ast::Number>(&e.v)) return number_to_py(*n);
  if (const auto* p = std::get_if<model::PrimValue>(&e.v)) return prim_to_py(*p);
  // Only the tuple case recurses, so the stack check stands here, ahead of each further level of
  // nesting.
  model::check_value_nesting_stack();
  const auto& items = std::get<model::ElementValue::Tuple>(e.v).items;
  // A tuple element becomes a Python list, whereas a tuple used as a dict key becomes a Python
  // tuple, because lists are not hashable.
  PyRef list = check(PyList_New(static_cast<Py_ssize_t>(items.size())));
  for (std::size_t i = 0; i < items.size(); ++i) {
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), instance_scalar_to_py(items[i]).release());
  }
  return list;
}

PyRef data_to_py(const model::PlaceholderValue& value) {
  if (const auto* e = std::get_if<model::ElementValue>(&value.v)) return instance_scalar_to_py(*e);
  if (const auto* a = std::get_if<model::PlaceholderValue::Array>(&value.v)) {
    if (const auto* numbers = std::get_if<model::NumericStorage>(&a->data)) return object_array_of_numbers(*numbers);
    return element_array_to_py((*std::get_if<model::Shared<ast::NdArray<model::ElementValue>>>(&a->data))->value);
  }
  if (const auto* j = std::get_if<model::Shared<model::JaggedArray>>(&value.v)) return jagged_to_py((*j)->value);
  // Everything but a dict has returned by now. The get_if result is dereferenced unchecked, so a
  // new alternative of the value needs its own branch above this line.
  const auto& map = (*std::get_if<model::Shared<model::DictMap<model::ElementValue>>>(&value.v))->value;
  PyRef d = check(PyDict_New());
  for (const auto& [key, element] : map) {
    PyRef k = key_to_py(key);
    PyRef v = instance_scalar_to_py(element);
    // PyDict_SetItem takes its own references, unlike the SET_ITEM macros, so `k` and `v` keep
    // theirs and are not released into it.
    check_status(PyDict_SetItem(d.get(), k.get(), v.get()));
  }
  return d;
}

PyRef generated_data_to_py(const compiler::GeneratedData& data) {
  PyRef out = check(PyDict_New());
  for (const auto& [name, value] : data.placeholders) {
    PyRef v = data_to_py(value);
    PyRef key = text_to_py(name.to_string());
    check_status(PyDict_SetItem(out.get(), key.get(), v.get()));
  }
  // Labels go into the same dict after the placeholders, so a label name equal to a placeholder
  // name would replace that entry.
  for (const auto& [name, labels] : data.category_labels) {
    PyRef list = check(PyList_New(static_cast<Py_ssize_t>(labels.size())));
    for (std::size_t i = 0; i < labels.size(); ++i) {
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), text_to_py(labels[i]).release());
    }
    PyRef key = text_to_py(name.to_string());
    check_status(PyDict_SetItem(out.get(), key.get(), list.get()));
  }
  return out;
}

}  // namespace corvane::python
