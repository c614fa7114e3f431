// The class Expression: construction, text and LaTeX forms, custom LaTeX, the shape
// queries, subscripting and application. The arithmetic, comparison,
// truth and iteration slots come from the shared operator table, the
// methods from the shared expression bodies; both register their blocks
// on this class from their own files.
#include "corvane_latex/engine/display_batch.h"
#include "corvane_python/expressions/expression_class.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_ast/printer.h"
#include "corvane_latex/expr_latex.h"
#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/expressions/expression_like.h"

namespace corvane::python {
namespace {

// Implements a Python class whose instances hold an immutable expression tree. Entry points run
// inside guard, so helpers report failure by throwing PythonErrorSet with a Python exception
// pending. They reach the tree through expression_receiver and, where the result is an expression,
// wrap a new tree with expression_into_pyobject, leaving the receiver as it was. The method,
// property and slot tables are joined into one block and registered on the class during static
// initialization. The bodies for subscripts, shape and length have external linkage, so other code
// can build the same nodes.
ast::LaTeXMetadata top_metadata(const ast::Expr& e) { return ast::extension_metadata(ast::node_extension(e)); }

// The node with its own metadata replaced; children stay shared.
ast::Expr with_top_metadata(const ast::Expr& e, ast::LaTeXMetadata metadata) {
  return ast::visit(e, [&](const auto& payload) -> ast::Expr {
    using P = std::decay_t<decltype(payload)>;
    // The choice is made at compile time, so the field assignments below are compiled only for
    // payloads that have those fields.
    if constexpr (std::is_same_v<P, ast::node::Ext>) {
      throw InternalError("an evaluated value reached the custom LaTeX of an Expression");
    } else {
      // The payload may be shared with other expressions, so the change is made on a copy and put
      // into a new node.
      P copy = payload;
      // This payload keeps its metadata one level down, in the nested comparison.
      if constexpr (std::is_same_v<P, ast::node::OverloadedComparison>) {
        copy.comparison.ext = std::move(metadata);
      } else {
        copy.ext = std::move(metadata);
      }
      return ast::Expr::make(std::move(copy));
    }
  });
}

// `None` or a `str`, as an optional text; anything else is the cast error
// the caller reports for its argument.
std::optional<std::string> optional_text(PyObject* value) {
  // A null pointer stands for an omitted argument and means the same as None.
  if (value == nullptr || value == Py_None) return std::nullopt;
  if (!PyUnicode_Check(value)) {
    PyErr_Format(PyExc_TypeError, "'%.200s' object cannot be converted to 'PyString'", Py_TYPE(value)->tp_name);
    throw PythonErrorSet{};
  }
  Py_ssize_t size = 0;
  // Fails for a str that has no UTF-8 form, such as one with a lone surrogate. The buffer belongs
  // to the str object, so it is copied before returning, with its explicit size so that embedded
  // null characters survive.
  const char* data = PyUnicode_AsUTF8AndSize(value, &size);
  if (data == nullptr) throw PythonErrorSet{};
  return std::string(data, static_cast<std::size_t>(size));
}

std::optional<std::string> latex_argument(PyObject* value) {
  return extract_argument("latex", [&] { return optional_text(value); });
}

ast::LaTeXMetadata metadata_with_latex(const std::optional<std::string>& latex) {
  // Tests presence, not content: an empty string still counts as custom LaTeX.
  if (!latex) return ast::LaTeXMetadata();
  return ast::LaTeXMetadata().with_custom_latex(ast::LaTeX(ast::latex::Raw{*latex}));
}

CallArgs call_args(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return CallArgs{args, PyVectorcall_NARGS(nargs), kwnames};
}

PyObject* expression_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  return guard([&] {
    static const Signature<1> signature{"Expression", {required("obj")}};
    // The constructor takes its arguments as a tuple and a dictionary; the
    // binding layer's matcher reads the fast-call form.
    std::vector<PyObject*> flat;
    // The entries of flat are borrowed; args and kwargs keep the objects alive for the length of
    // the call.
    const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    for (Py_ssize_t i = 0; i < nargs; ++i) flat.push_back(PyTuple_GET_ITEM(args, i));
    // Stays empty when there are no keywords, so the matcher receives a null pointer, as in a fast
    // call without them.
    PyRef kwnames;
    if (kwargs != nullptr && PyDict_GET_SIZE(kwargs) > 0) {
      kwnames = check(PyTuple_New(PyDict_GET_SIZE(kwargs)));
      Py_ssize_t pos = 0, k = 0;
      PyObject *key = nullptr, *value = nullptr;
      while (PyDict_Next(kwargs, &pos, &key, &value)) {
        // PyTuple_SET_ITEM takes over a reference while PyDict_Next only lends one, hence the new
        // reference that is released into the tuple.
        PyTuple_SET_ITEM(kwnames.get(), k++, PyRef::new_ref(key).release());
        flat.push_back(value);
      }
    }
    // The count covers positional arguments only, and keyword values follow them in flat.
    // Expression(obj=x) arrives as a count of 0, flat holding x, and kwnames holding "obj".
    auto bound = signature.bind(CallArgs{flat.data(), nargs, kwnames.get()});
    ast::UserExpr value = extract_argument("obj", [&] { return extract_expression_like(bound[0]); });
    return expression_into_pyobject(std::move(value));
  });
}

PyObject* expression_repr(PyObject* self) {
  return guard([&] {
    const std::string text = expression_repr_text(expression_receiver(self).get());
    return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
  });
}

PyObject* expression_repr_latex(PyObject* self, PyObject*) {
  return guard([&] {
    const std::string text = expression_latex_text(expression_receiver(self).get());
    return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
  });
}

PyObject* expression_with_latex(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static const Signature<1> signature{"with_latex", {required("latex")}};
    // Refers to the value inside self, which the caller keeps alive during the call.
    const ast::LExpr& value = expression_receiver(self).get();
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    std::optional<std::string> latex = latex_argument(bound[0]);
    // Starts from the metadata the node already has, not from a blank one, so its other contents
    // are carried along. None is passed on as nullopt, not as an empty text.
    ast::LaTeXMetadata metadata = top_metadata(value.inner).with_custom_latex(
        latex ? std::optional<ast::LaTeX>(ast::LaTeX(ast::latex::Raw{*latex})) : std::nullopt);
    // Keeps the span of the receiver, because this is the same expression with another rendering;
    // shape and len_at create new nodes and take the span of their own call.
    return expression_into_pyobject(ast::LExpr(with_top_metadata(value.inner, std::move(metadata)), value.src_span));
  });
}

PyObject* expression_custom_latex(PyObject* self, void*) {
  return guard([&]() -> PyRef {
    const ast::LExpr& value = expression_receiver(self).get();
    const std::optional<ast::LaTeX>& latex = top_metadata(value.inner).custom_latex();
    if (!latex) return PyRef::new_ref(Py_None);
    std::string text;
    // Text given to with_latex is stored as Raw, and this branch returns such text as entered,
    // without the printer that serves the other forms.
    if (const auto* raw = std::get_if<ast::latex::Raw>(&latex->v)) {
      text = raw->text;
    } else {
      text = latex->to_string();
    }
    return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
  });
}

PyObject* expression_shape(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static const Signature<1> signature{"shape", {optional("latex")}};
    const ast::LExpr& value = expression_receiver(self).get();
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    return expression_into_pyobject(shape_body(value, latex_argument(bound[0])));
  });
}

// An unsigned 64-bit integer by the standard integer conversion: a negative
// value raises OverflowError, a non-integer TypeError.
std::uint64_t extract_u64(PyObject* value) {
  // PyLong_AsUnsignedLongLong accepts only a real int, so the index conversion comes first. It
  // admits True (as 1) and other integer-like objects but refuses 3.0.
  PyRef index = check(PyNumber_Index(value));
  unsigned long long n = PyLong_AsUnsignedLongLong(index.get());
  // The error marker is also the valid value 2^64 - 1, so only a pending exception proves that the
  // conversion failed.
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonErrorSet{};
  return n;
}

PyObject* expression_len_at(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    static const Signature<2> signature{"len_at", {required("axis"), keyword_only("latex")}};
    const ast::LExpr& value = expression_receiver(self).get();
    auto bound = signature.bind(call_args(args, nargs, kwnames));
    // The axis is converted before the LaTeX text, so its error is reported first when both are
    // bad. It is not compared with the number of dimensions.
    const std::uint64_t axis = extract_argument("axis", [&] { return extract_u64(bound[0]); });
    std::optional<std::string> latex = latex_argument(bound[1]);
    return expression_into_pyobject(len_at_body(value, axis, std::move(latex)));
  });
}

// collections.abc.Sequence, imported on each use (the module is in
// sys.modules after the first).
bool is_abc_sequence(PyObject* value) {
  PyRef abc = check(PyImport_ImportModule("collections.abc"));
  PyRef sequence = check(PyObject_GetAttrString(abc.get(), "Sequence"));
  return check_status(PyObject_IsInstance(value, sequence.get())) == 1;
}

// Turns the object between the brackets into a list of keys. Python passes x[i, j] as the tuple
// (i, j), which gives two keys, and the list in x[[i, j]] gives the same two; x[i] gives one and
// x[()] none. Only the outer level is split: in x[(1, 2), 3] the inner tuple goes to
// extract_expression_like whole.
ast::SubscriptList subscript_keys(PyObject* key) {
  ast::SubscriptList keys;
  // Common single keys are recognised first, which also spares them the import in is_abc_sequence.
  // A slice such as 1:3 is one key.
  const bool plain = expression_value(key) != nullptr || PyLong_Check(key) || PyFloat_Check(key) || PySlice_Check(key);
  if (!plain && (PyList_Check(key) || PyTuple_Check(key) || is_abc_sequence(key))) {
    // A str is itself an abstract Sequence, so without this test "ab" would be split into the keys
    // "a" and "b".
    if (PyUnicode_Check(key)) {
      PyErr_SetString(PyExc_TypeError, "Can't extract `str` to `Vec`");
      throw PythonErrorSet{};
    }
    PyRef iterator = check(PyObject_GetIter(key));
    while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) keys.push_back(extract_expression_like(item.get()).take());
    // PyIter_Next returns null both at the end and on failure; without this check a failing
    // iterator would pass for a shorter key list.
    if (PyErr_Occurred()) throw PythonErrorSet{};
    return keys;
  }
  keys.push_back(extract_expression_like(key).take());
  return keys;
}

PyObject* expression_subscript(PyObject* self, PyObject* key) {
  return guard([&] {
    const ast::LExpr& value = expression_receiver(self).get();
    return expression_into_pyobject(subscript_body(value, key));
  });
}

PyObject* expression_call(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guard([&] {
    const ast::LExpr& callee = expression_receiver(self).get();
    if (kwargs != nullptr && PyDict_GET_SIZE(kwargs) > 0) {
      Py_ssize_t pos = 0;
      PyObject *key = nullptr, *value = nullptr;
      // One step of the iteration is enough, since only the first keyword is named in the message.
      PyDict_Next(kwargs, &pos, &key, &value);
      PyErr_Format(PyExc_TypeError, "__call__() got an unexpected keyword argument '%S'", key);
      throw PythonErrorSet{};
    }
    const ast::SrcSpan span = current_source_span();
    // Arguments are applied one at a time: f(a, b) becomes App{App{f, a}, b}, with both nodes at
    // the span of the call. The start is a copy because applied is moved from in the loop while
    // callee still belongs to self. With no arguments the loop does not run, and the result is the
    // callee with its own span and no App node.
    ast::LExpr applied = callee;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(args); ++i) {
      ast::LExpr argument = extract_expression_like(PyTuple_GET_ITEM(args, i)).take();
      applied = ast::LExpr(
          ast::Expr::make(ast::node::App{std::move(applied), std::move(argument), ast::LaTeXMetadata()}), span);
    }
    return expression_into_pyobject(std::move(applied));
  });
}

// Each flag set must match the real signature of its function, because Python casts the pointer
// back according to the flags; the step through void (*)() only quiets the compiler about the
// cast. The text before the "--" line is what Python shows as the call signature, so keep it in
// step with the Signature object in the function.
PyMethodDef expression_methods[] = {
    {"_repr_latex_", &expression_repr_latex, METH_NOARGS, "_repr_latex_($self)\n--\n\n"},
    {"with_latex", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&expression_with_latex)),
     METH_FASTCALL | METH_KEYWORDS, "with_latex($self, latex)\n--\n\n"},
    {"shape", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&expression_shape)),
     METH_FASTCALL | METH_KEYWORDS, "shape($self, latex=None)\n--\n\n"},
    {"len_at", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&expression_len_at)),
     METH_FASTCALL | METH_KEYWORDS, "len_at($self, axis, *, latex=None)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr}};

// The setter is null, which makes the property read-only; with_latex returns a changed copy
// instead.
PyGetSetDef expression_getsets[] = {
    {"custom_latex", &expression_custom_latex, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

PyType_Slot expression_slots[] = {{Py_tp_new, reinterpret_cast<void*>(&expression_new)},
                                  {Py_tp_repr, reinterpret_cast<void*>(&expression_repr)},
                                  {Py_mp_subscript, reinterpret_cast<void*>(&expression_subscript)},
                                  {Py_tp_call, reinterpret_cast<void*>(&expression_call)},
                                  {0, nullptr}};

MethodBlock expression_block{expression_methods, expression_getsets, expression_slots};
// The description in expression_class() names no methods or slots of its own, so these tables
// reach the class through this registration. It must stay below expression_block, since statics in
// one file are initialized from top to bottom.
const RegisterBlock expression_registration(expression_class(), expression_block);

}  // namespace

// A function-local static, so that a registration in another file can call this during static
// initialization, whose order between files is not fixed.
PyClass& expression_class() {
  static PyClass cls(describe<ast::UserExpr>("corvane.Expression", "Expression", "Expression(obj)\n--\n\n",
                                             Borrow::Frozen));
  return cls;
}

PyRef expression_into_pyobject(ast::UserExpr value) { return into_pyobject(expression_class(), std::move(value)); }

PyRef expression_into_pyobject(ast::LExpr value) { return expression_into_pyobject(ast::UserExpr(std::move(value))); }

const ast::UserExpr* expression_value(PyObject* object) noexcept {
  PyTypeObject* type = nullptr;
  // The function is noexcept, so an exception leaving it would end the process. A failure to
  // obtain the type is cleared and answered as "not an Expression".
  try {
    type = expression_class().type_object();
  } catch (...) {
    PyErr_Clear();
    return nullptr;
  }
  // Accepts subclasses as well. The object must not be null, and the pointer returned below lies
  // inside it, so it is valid only while the object is alive.
  if (!PyObject_TypeCheck(object, type)) return nullptr;
  return &native_value<ast::UserExpr>(object);
}

// For callers that need an Expression: a wrong class is left to downcast, so there is no null
// result to test, unlike expression_value.
const ast::UserExpr& expression_receiver(PyObject* self) {
  return native_value<ast::UserExpr>(downcast(expression_class(), self));
}

ast::LExpr subscript_body(ast::LExpr body, PyObject* key) {
  // The keys are converted while the node is being assembled, so a bad key throws before the span
  // is read. The key list itself gets no span.
  ast::Expr node = ast::Expr::make(
      ast::node::Subscript{std::move(body), ast::Located<ast::SubscriptList>(subscript_keys(key)), ast::LaTeXMetadata()});
  return ast::LExpr(std::move(node), current_source_span());
}

namespace {

// The LaTeX text is attached to the new shape node and leaves the metadata of value alone. The
// node gets the span of the call, its operator none.
ast::LExpr shape_op_node(ast::LExpr value, ast::ShapeOp op, const std::optional<std::string>& latex) {
  const ast::SrcSpan span = current_source_span();
  return ast::LExpr(ast::Expr::make(ast::node::OverloadedShapeOp{ast::Located<ast::ShapeOp>(op), std::move(value),
                                                                  metadata_with_latex(latex)}),
                    span);
}

}  // namespace

ast::LExpr len_at_body(ast::LExpr value, std::uint64_t axis, std::optional<std::string> latex) {
  return shape_op_node(std::move(value), ast::ShapeOp::len_at(ast::Located<std::uint64_t>(axis)), latex);
}

ast::LExpr shape_body(ast::LExpr value, std::optional<std::string> latex) {
  return shape_op_node(std::move(value), ast::ShapeOp::shape(), latex);
}

std::string expression_repr_text(const ast::LExpr& value) { return "Expression(" + ast::display(value) + ")"; }

// A bare expression knows no problem: its names are written as their text.
std::string expression_latex_text(const ast::LExpr& value) {
  // The lambda holds value by reference, so it has to run before this function returns.
  return latex_engine::render_with_display_batch([&] { return latex::render_expr_repr_latex(value, {}); });
}

}  // namespace corvane::python
