// The axis, shape and callable converters of the Python API.
#include "corvane_python/expressions/argument_converters.h"

#include <limits>
#include <optional>
#include <utility>

#include "corvane_ast/builders.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/type_name.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/expressions/annotations.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_like.h"

namespace corvane::python {
namespace {

// A non-negative integer of at most 64 bits by the index conversion (bool
// included); nothing, with no error pending, for anything else.
std::optional<std::uint64_t> non_negative_index(PyObject* value) {
  // Floats and strings stop here without any conversion being tried. Objects that pass may run
  // their own __index__, whose exception is cleared below like any other failure.
  if (!PyIndex_Check(value)) return std::nullopt;
  PyRef index = PyRef::steal(PyNumber_Index(value));
  if (!index) {
    PyErr_Clear();
    return std::nullopt;
  }
  unsigned long long n = PyLong_AsUnsignedLongLong(index.get());
  // The all-ones value is both the error marker and the valid number 18446744073709551615, so only
  // a pending error tells them apart. Negative numbers and those of 2**64 or more arrive here as
  // errors.
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(n);
}

// Takes the whole argument, not the item that failed: for [0, -1] the message shows the list.
[[noreturn]] void raise_invalid_axes(PyObject* value) {
  const TemplateField fields[] = {{"value", short_value_text(value)}};
  raise_python_layer_error(PythonLayerError::InvalidAxes, fields);
}

[[noreturn]] void raise_str_to_vec() {
  PyErr_SetString(PyExc_TypeError, "Can't extract `str` to `Vec`");
  throw PythonErrorSet{};
}

[[noreturn]] void raise_not_a_sequence(PyObject* value) {
  // The precision caps the type name at 200 bytes, so a very long class name cannot swell the
  // message.
  PyErr_Format(PyExc_TypeError, "'%.200s' object cannot be cast as 'Sequence'", Py_TYPE(value)->tp_name);
  throw PythonErrorSet{};
}

// The integer literal of a shape given as a number: no span, default
// metadata. Numbers beyond the literal's range are not shapes.
std::optional<ast::UserExpr> integer_shape(PyObject* value) {
  std::optional<std::uint64_t> n = non_negative_index(value);
  // The literal is signed 64-bit, so 9223372036854775807 is the largest accepted value. For
  // 9223372036854775808 the result is empty and the callers go on to their other readings, ending
  // in the sequence error for an int.
  if (!n || *n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return ast::UserExpr(ast::make_int(static_cast<std::int64_t>(*n)));
}

// A model object's reference at its declaration span; an object that
// cannot be read at the moment is an error, never a silent skip.
std::optional<ast::UserExpr> declared_reference(ExpressionLikeClass which, PyObject* value) {
  // An empty result means only "not of this class", which lets callers try the next class; an
  // instance without a readable reference throws below instead.
  if (!is_expression_like_instance(which, value)) return std::nullopt;
  std::optional<ast::UserExpr> reference = model_reference(which, value);
  if (!reference) {
    PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
    throw PythonErrorSet{};
  }
  return reference;
}

}  // namespace

void require_vec_sequence(PyObject* value) {
  // Must come before the sequence test, which a str passes; otherwise "ab" would be read as the
  // items "a" and "b".
  if (PyUnicode_Check(value)) raise_str_to_vec();
  if (!PySequence_Check(value)) raise_not_a_sequence(value);
}

namespace {

// The items of a sequence argument, each converted by `convert`.
template <class T, class F>
std::vector<T> sequence_items(PyObject* value, F&& convert) {
  require_vec_sequence(value);
  PyRef iterator = check(PyObject_GetIter(value));
  std::vector<T> items;
  while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) items.push_back(convert(item.get()));
  // PyIter_Next returns null both at the end and on failure. Without this check an iterator that
  // raises halfway would yield a shortened list as if it were complete.
  if (PyErr_Occurred()) throw PythonErrorSet{};
  return items;
}

}  // namespace

std::string short_value_text(PyObject* value) {
  PyRef text = PyRef::steal(PyObject_Repr(value));
  if (!text) {
    PyErr_Clear();
    return "<unrepresentable>";
  }
  // Length and cut are counted in characters, not UTF-8 bytes, so no character is split. A repr of
  // 80 stays whole; one of 81 becomes 77 plus three dots, again 80.
  if (PyUnicode_GET_LENGTH(text.get()) > 80) {
    PyRef head = PyRef::steal(PyUnicode_Substring(text.get(), 0, 77));
    if (!head) {
      PyErr_Clear();
      return "<unrepresentable>";
    }
    PyRef dots = PyRef::steal(PyUnicode_FromString("..."));
    // A failed allocation of the dots leaves `text` empty, so both failures are handled by the one
    // test below.
    text = dots ? PyRef::steal(PyUnicode_Concat(head.get(), dots.get())) : PyRef();
    if (!text) {
      PyErr_Clear();
      return "<unrepresentable>";
    }
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text.get(), &size);
  if (data == nullptr) {
    PyErr_Clear();
    return "<unrepresentable>";
  }
  return std::string(data, static_cast<std::size_t>(size));
}

std::vector<ast::Located<std::uint64_t>> extract_axis(PyObject* value) {
  // Tried first, so True is axis 1 and a single number gives a vector of one element.
  if (std::optional<std::uint64_t> n = non_negative_index(value)) {
    return {ast::Located<std::uint64_t>(*n, current_source_span())};
  }
  // A str has to be refused by name because it counts as a sequence. Iterables that are not
  // sequences, such as generators and sets, are refused too.
  if (PyUnicode_Check(value) || !PySequence_Check(value)) raise_invalid_axes(value);
  PyRef iterator = PyRef::steal(PyObject_GetIter(value));
  if (!iterator) {
    // The iterator's own exception is dropped so that InvalidAxes is the one error a caller sees;
    // the same happens after the loop.
    PyErr_Clear();
    raise_invalid_axes(value);
  }
  std::vector<std::uint64_t> axes;
  while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) {
    std::optional<std::uint64_t> n = non_negative_index(item.get());
    if (!n) raise_invalid_axes(value);
    axes.push_back(*n);
  }
  if (PyErr_Occurred()) {
    PyErr_Clear();
    raise_invalid_axes(value);
  }
  // Spans are attached only once every item has converted, so a bad item fails before any span is
  // read. An empty sequence gives an empty vector.
  std::vector<ast::Located<std::uint64_t>> located;
  located.reserve(axes.size());
  for (std::uint64_t axis : axes) located.emplace_back(axis, current_source_span());
  return located;
}

DvarShapeArgument extract_dvar_shape(PyObject* value) {
  // The order of the readings decides the form: a lone 3 is One holding a literal, while [3]
  // reaches the last step and is Many with one item.
  if (auto n = integer_shape(value)) return DvarShapeArgument{std::move(*n)};
  // `held` points into the Python object, so the expression is copied, not moved, and the caller's
  // Expression stays intact.
  if (const ast::UserExpr* held = expression_value(value)) return DvarShapeArgument{*held};
  for (auto which : {ExpressionLikeClass::Placeholder, ExpressionLikeClass::DecisionVar, ExpressionLikeClass::NamedExpr}) {
    if (auto reference = declared_reference(which, value)) return DvarShapeArgument{std::move(*reference)};
  }
  // Reached by whatever matched nothing above, so this step also produces the errors for str and
  // non-sequence arguments. An empty sequence gives an empty Many, which differs from One.
  return DvarShapeArgument{
      sequence_items<ast::UserExpr>(value, [](PyObject* item) { return extract_expression_like(item); })};
}

PlaceholderShapeArgument extract_shape(PyObject* value) {
  auto entry = [](ast::UserExpr e) { return model::ShapeEntry::of(std::move(e).take()); };
  if (auto n = integer_shape(value)) return PlaceholderShapeArgument{entry(std::move(*n))};
  if (const ast::UserExpr* held = expression_value(value)) return PlaceholderShapeArgument{entry(*held)};
  // DecisionVar is absent from this list, unlike in extract_dvar_shape, which is why one given
  // alone falls through to the sequence reading.
  for (auto which : {ExpressionLikeClass::Placeholder, ExpressionLikeClass::NamedExpr}) {
    if (auto reference = declared_reference(which, value)) return PlaceholderShapeArgument{entry(std::move(*reference))};
  }
  // Has to precede the sequence reading, which would refuse None as a non-sequence. Within a
  // sequence the lambda makes the same choice per item: (None, 3) gives an open entry followed by
  // the entry for 3.
  if (value == Py_None) return PlaceholderShapeArgument{model::ShapeEntry::open()};
  return PlaceholderShapeArgument{sequence_items<model::ShapeEntry>(value, [&](PyObject* item) {
    return item == Py_None ? model::ShapeEntry::open() : entry(extract_expression_like(item));
  })};
}

namespace {

// Python's recursion guard around one level of a nested dtype tuple.
class RecursionGuard {
 public:
  RecursionGuard() {
    // The level is counted only on success; throwing from the constructor skips the destructor, so
    // enter and leave stay paired.
    if (Py_EnterRecursiveCall(" while reading a placeholder dtype") != 0) throw PythonErrorSet{};
  }
  RecursionGuard(const RecursionGuard&) = delete;
  RecursionGuard& operator=(const RecursionGuard&) = delete;
  ~RecursionGuard() { Py_LeaveRecursiveCall(); }
};

model::DtypeAnnotation tuple_annotation(PyObject* items) {
  if (PyUnicode_Check(items)) raise_str_to_vec();
  // Lives until the loop below is done, and that loop re-enters extract_type_annotation. For
  // ((int, int), float) two guards are therefore active while the inner pair is read.
  RecursionGuard guard;
  PyRef sequence = check(PySequence_Fast(items, "the arguments of a tuple type are not a sequence"));
  model::DtypeAnnotation::Tuple tuple;
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(sequence.get());
  tuple.components.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    // The item is a borrowed reference, kept alive by `sequence` for the duration of the call.
    tuple.components.push_back(extract_type_annotation(PySequence_Fast_GET_ITEM(sequence.get(), i)));
  }
  return model::DtypeAnnotation{std::move(tuple)};
}

// The origin of a parameterised tuple type (tuple[int, float]) when it is
// one; errors of the `typing` calls pass unchanged.
bool is_parameterised_tuple(PyObject* value) {
  PyRef typing = check(PyImport_ImportModule("typing"));
  PyRef origin = check(PyObject_CallMethod(typing.get(), "get_origin", "O", value));
  // get_origin returns None for anything that is not a parameterised type, and None is no class.
  // list[int] has the origin list and is turned down by the subclass test; tuple[int, float] has
  // the origin tuple and passes.
  if (!PyType_Check(origin.get())) return false;
  return check_status(PyObject_IsSubclass(origin.get(), reinterpret_cast<PyObject*>(&PyTuple_Type))) == 1;
}

}  // namespace

model::DtypeAnnotation extract_type_annotation(PyObject* value) {
  if (PyTuple_Check(value)) return tuple_annotation(value);
  // Comes before the `typing` calls, so plain data types such as int are settled without importing
  // that module.
  if (std::optional<ast::ScalarKind> kind = data_type_of_annotation(value)) return model::DtypeAnnotation{*kind};
  if (is_parameterised_tuple(value)) {
    PyRef typing = check(PyImport_ImportModule("typing"));
    PyRef args = check(PyObject_CallMethod(typing.get(), "get_args", "O", value));
    // The arguments take the same path as a tuple value, so tuple[int, float] and (int, float)
    // both give the components Integer and Float.
    return tuple_annotation(args.get());
  }
  // CategoryLabel is registered as an expression-like class as well, so it is tested ahead of the
  // general reading below; this keeps it as a label name instead of a bound.
  if (auto label = declared_reference(ExpressionLikeClass::CategoryLabel, value)) {
    const ast::Expr& node = label->get().inner;
    if (const auto* labels = node.dyn<ast::node::IterCategoryLabels>()) {
      return model::DtypeAnnotation{model::DtypeAnnotation::CategoryLabel{labels->name}};
    }
    // Relies on category_label_reference building an IterCategoryLabels node at the top; wrapping
    // that node in another would end here.
    throw InternalError("a category label's reference is not the set of its labels");
  }
  // Last, because it is the broadest reading. An empty result leads to InvalidPlaceholderDtype.
  if (std::optional<ast::UserExpr> bound = try_extract_expression_like(value)) {
    return model::DtypeAnnotation{model::DtypeAnnotation::Bound{std::move(*bound).take()}};
  }
  const TemplateField fields[] = {{"value", short_value_text(value)}, {"type_name", type_name(value)}};
  raise_python_layer_error(PythonLayerError::InvalidPlaceholderDtype, fields);
}

PyRef extract_callable(PyObject* value) {
  // Returns an owned reference, so the callable outlives the argument it came from for as long as
  // the caller keeps the result.
  if (PyCallable_Check(value)) return PyRef::new_ref(value);
  const TemplateField fields[] = {{"type_name", type_name(value)}};
  raise_python_layer_error(PythonLayerError::NotACallable, fields);
}

}  // namespace corvane::python
