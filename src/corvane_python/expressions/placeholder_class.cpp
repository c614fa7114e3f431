// corvane.Placeholder: the class, its properties, len_at, subscripts and
// text form, and its place among the expression-like classes.
#include "corvane_latex/engine/display_batch.h"
#include "corvane_python/expressions/placeholder_class.h"

#include <optional>
#include <string>

#include "corvane_ast/phase_conversion.h"
#include "corvane_latex/placeholder_latex.h"
#include "corvane_model/hand_back.h"
#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/expressions/annotations.h"
#include "corvane_python/expressions/expression_arguments.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/stubs/class_docs.h"
#include "corvane_python/stubs/expression_class_docs.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Shared entry of the getters and methods below. The returned reference points into the Python
// object and the borrow is recorded in `holder`, so each caller declares its BorrowHolder first
// and keeps it until the last use of the reference. It throws, so it has to run inside guard().
const ast::Located<model::Placeholder>& placeholder_value(PyObject* self, BorrowHolder& holder) {
  const PlaceholderValue& value = extract_ref<PlaceholderValue>(placeholder_class(), self, holder);
  if (!value.placeholder) throw InternalError("a Placeholder object holds no placeholder");
  return *value.placeholder;
}

// Null for a placeholder that is not an array. The getters turn that null into None, except
// `jagged`, which answers False.
const model::PlaceholderRepr::Array* array_of(const model::Placeholder& p) {
  return std::get_if<model::PlaceholderRepr::Array>(&p.repr.v);
}

// Only a missing value becomes None; a present but empty string stays an empty Python str.
PyRef optional_text(const std::optional<std::string>& text) {
  if (!text) return PyRef::new_ref(Py_None);
  return string_object(*text);
}

// Builds a fresh expression on each call, so len_at and subscripts consume their own copy through
// take() and leave the stored placeholder untouched.
ast::UserExpr reference_of(const ast::Located<model::Placeholder>& p) {
  return model::placeholder_to_expression(p.inner, p.src_span);
}

// A typed model expression as a new Expression object.
PyRef typed_into_pyobject(const ast::LExpr& typed) {
  return expression_into_pyobject(ast::into_model_phase(ast::TypedExpr(typed)));
}

// A tuple of `size` entries, entry i made by `entry(i)` (an Expression or None).
template <class F>
PyRef tuple_of(std::uint64_t size, F&& entry) {
  // The size may come from a 64-bit ndim. Above PY_SSIZE_T_MAX the cast below would turn negative,
  // so such a size ends as a MemoryError before anything is allocated.
  if (size > static_cast<std::uint64_t>(PY_SSIZE_T_MAX)) {
    PyErr_NoMemory();
    throw PythonErrorSet{};
  }
  PyRef tuple = check(PyTuple_New(static_cast<Py_ssize_t>(size)));
  for (std::uint64_t i = 0; i < size; ++i) {
    // PyTuple_SET_ITEM steals the reference, hence release(). If entry(i) throws midway, the PyRef
    // frees the partly filled tuple; its unfilled slots are still null, which tuple deallocation
    // accepts.
    PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), entry(i).release());
  }
  return tuple;
}

// An entry without an expression becomes None in its own position, so the tuple keeps one item per
// declared entry.
PyRef declared_shape(const std::vector<model::PlaceholderShapeEntry>& entries) {
  return tuple_of(entries.size(), [&](std::uint64_t i) {
    const model::PlaceholderShapeEntry& e = entries[i];
    return e ? typed_into_pyobject(e->expr()) : PyRef::new_ref(Py_None);
  });
}

PyObject* get_name(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return string_object(placeholder_value(self, holder).inner.name.str());
  });
}

PyObject* get_ndim(PyObject* self, void*) {
  return guard([&]() -> PyRef {
    BorrowHolder holder;
    const auto* array = array_of(placeholder_value(self, holder).inner);
    if (array == nullptr) return PyRef::new_ref(Py_None);
    return check(PyLong_FromUnsignedLongLong(array->ndim.inner));
  });
}

PyObject* get_dtype(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return dtype_value_to_py(model::dtype_into_python_value(placeholder_value(self, holder).inner.dtype));
  });
}

// The declared entries, or one entry per axis: the length at each axis,
// except the inner axes of a jagged array, which have none of their own.
PyObject* get_shape(PyObject* self, void*) {
  // Three outcomes: None for a non-array, the declared entries when a shape was given, otherwise a
  // tuple computed from ndim. With ndim 2 and no declared shape, the lambda runs for i = 0 and i =
  // 1 and yields two entries.
  return guard([&]() -> PyRef {
    BorrowHolder holder;
    const model::Placeholder& p = placeholder_value(self, holder).inner;
    const auto* array = array_of(p);
    if (array == nullptr) return PyRef::new_ref(Py_None);
    if (array->shape) return declared_shape(array->shape->inner);
    return tuple_of(array->ndim.inner, [&](std::uint64_t i) {
      // Asks for the half-open axis range [i, i + 1), so exactly one entry is expected; for i = 2
      // that is the range from 2 to 3. An entry that is present but empty means the axis has no
      // length of its own and becomes None, while a different count is an internal error.
      std::vector<std::optional<ast::LExpr>> length = p.len_at_exprs(i, i + 1);
      if (length.size() != 1) throw InternalError("len_at_exprs gave no entry for an axis");
      return length[0] ? typed_into_pyobject(*length[0]) : PyRef::new_ref(Py_None);
    });
  });
}

PyObject* get_shape_spec(PyObject* self, void*) {
  return guard([&]() -> PyRef {
    BorrowHolder holder;
    const auto* array = array_of(placeholder_value(self, holder).inner);
    // Unlike `shape`, nothing is computed here: an array known only by its ndim gives None, which
    // lets Python code tell a declared shape from a derived one.
    if (array == nullptr || !array->shape) return PyRef::new_ref(Py_None);
    return declared_shape(array->shape->inner);
  });
}

PyObject* get_jagged(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    const auto* array = array_of(placeholder_value(self, holder).inner);
    // A non-array answers False rather than None, so the property is a bool in both cases.
    return PyRef::new_ref(array != nullptr && array->jagged ? Py_True : Py_False);
  });
}

PyObject* get_description(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return optional_text(placeholder_value(self, holder).inner.description);
  });
}

PyObject* get_custom_latex(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return optional_text(placeholder_value(self, holder).inner.custom_latex);
  });
}

PyObject* placeholder_len_at(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    // Built once, on the first call, and reused. `latex` can be passed by keyword only, so a
    // second positional argument does not bind to it.
    static const Signature<2> signature{"Placeholder.len_at", {required("axis"), keyword_only("latex")}};
    auto bound = signature.bind(CallArgs{args, PyVectorcall_NARGS(nargs), kwnames});
    BorrowHolder holder;
    const ast::Located<model::Placeholder>& p = placeholder_value(self, holder);
    // `axis` is converted before `latex`, so when both are bad the error about `axis` is the one
    // raised.
    const std::uint64_t axis = extract_argument("axis", [&] { return extract_axis_index(bound[0]); });
    std::optional<std::string> latex = extract_argument("latex", [&] { return extract_optional_string(bound[1]); });
    return expression_into_pyobject(len_at_body(reference_of(p).take(), axis, std::move(latex)));
  });
}

PyObject* placeholder_subscript(PyObject* self, PyObject* key) {
  return guard([&] {
    BorrowHolder holder;
    const ast::Located<model::Placeholder>& p = placeholder_value(self, holder);
    // The key is passed on as the raw Python object; its interpretation is left entirely to
    // subscript_body.
    return expression_into_pyobject(subscript_body(reference_of(p).take(), key));
  });
}

PyObject* placeholder_repr(PyObject* self) {
  return guard([&] {
    BorrowHolder holder;
    return string_object(placeholder_value(self, holder).inner.repr_text());
  });
}

// Rendered alone, with only the placeholder's own custom LaTeX in the
// table.
PyObject* placeholder_repr_latex(PyObject* self, PyObject*) {
  return guard([&] {
    BorrowHolder holder;
    const model::Placeholder& p = placeholder_value(self, holder).inner;
    sarvik_ast::LaTeXNameTable names;
    // The entry is keyed by the placeholder's own name. Without custom LaTeX the table stays
    // empty.
    if (p.custom_latex) names.custom_latex_by_name.emplace(p.name, ast::latex::Raw{*p.custom_latex});
    return string_object(
        latex_engine::render_with_display_batch([&] { return latex::render_placeholder_repr_latex(p, names); }));
  });
}

// Python keeps pointers into this table and the two below, so they need static storage, and each
// ends with a zeroed entry that marks its end. The double cast on len_at goes through a neutral
// function pointer type because its fastcall signature differs from PyCFunction; the METH_ flags
// tell Python how to call it.
PyMethodDef methods[] = {
    {"_repr_latex_", &placeholder_repr_latex, METH_NOARGS, "_repr_latex_($self)\n--\n\n"},
    {"len_at", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&placeholder_len_at)),
     METH_FASTCALL | METH_KEYWORDS, kPlaceholderLenAtDoc},
    {nullptr, nullptr, 0, nullptr},
};

// The null in each setter position makes the property read-only: assigning to it from Python
// raises AttributeError.
PyGetSetDef getsets[] = {
    {"name", &get_name, nullptr, kPlaceholderNameDoc, nullptr},
    {"ndim", &get_ndim, nullptr, kPlaceholderNdimDoc, nullptr},
    {"dtype", &get_dtype, nullptr, kPlaceholderDtypeDoc, nullptr},
    {"shape", &get_shape, nullptr, kPlaceholderShapeDoc, nullptr},
    {"shape_spec", &get_shape_spec, nullptr, kPlaceholderShapeSpecDoc, nullptr},
    {"jagged", &get_jagged, nullptr, kPlaceholderJaggedDoc, nullptr},
    {"description", &get_description, nullptr, kPlaceholderDescriptionDoc, nullptr},
    {"custom_latex", &get_custom_latex, nullptr, kPlaceholderCustomLatexDoc, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot slots[] = {{Py_tp_repr, reinterpret_cast<void*>(&placeholder_repr)},
                       {Py_mp_subscript, reinterpret_cast<void*>(&placeholder_subscript)},
                       {0, nullptr}};

// The free variable naming the placeholder, at its declaration span.
std::optional<ast::UserExpr> placeholder_reference(PyObject* object) {
  // A foreign object gives nullopt, not an exception, so the caller can go on to test the object
  // against other classes.
  const auto* p = placeholder_of(object);
  if (p == nullptr) return std::nullopt;
  return reference_of(*p);
}

// Runs during static initialisation. It hands over function pointers instead of calling
// placeholder_class(), so registration does not need the class to exist yet.
const RegisterExpressionLike register_expression_like(ExpressionLikeClass::Placeholder,
                                                      {&placeholder_class, &placeholder_reference});

}  // namespace

PyClass& placeholder_class() {
  // A function-local static: the description is put together on the first call, whichever file
  // makes it, and each later call returns the same PyClass.
  static PyClass cls([] {
    ClassDescription d =
        describe<PlaceholderValue>("corvane.Placeholder", "Placeholder", kPlaceholderDoc, Borrow::Tracked);
    d.mapping = true;
    d.fixed = MethodBlock{methods, getsets, slots};
    return d;
  }());
  return cls;
}

PyRef placeholder_object(ast::Located<model::Placeholder> placeholder) {
  // Boxing with make_unique here is what establishes the non-null pointer that placeholder_value
  // checks and placeholder_of hands out.
  return into_pyobject(placeholder_class(),
                       PlaceholderValue{std::make_unique<ast::Located<model::Placeholder>>(std::move(placeholder))});
}

const ast::Located<model::Placeholder>* placeholder_of(PyObject* object) noexcept {
  PyTypeObject* type = nullptr;
  try {
    type = placeholder_class().type_object();
  } catch (...) {
    // The function is noexcept and promises no pending Python error, so a failure to make the type
    // object is cleared and reported as "not a Placeholder".
    PyErr_Clear();
    return nullptr;
  }
  if (!is_instance_of(object, type)) return nullptr;
  // Reads the value directly, without recording a borrow as placeholder_value does. The pointer
  // belongs to the Python object, so the caller must hold a reference to `object` for as long as
  // it uses the result.
  return reinterpret_cast<TrackedObject<PlaceholderValue>*>(object)->value.placeholder.get();
}

}  // namespace corvane::python
