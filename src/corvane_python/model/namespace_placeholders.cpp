// The placeholder members of corvane.Namespace: add_placeholder, which
// enters a copy of a declared placeholder, and Placeholder, which declares
// an array (or scalar) placeholder in the namespace itself.
#include <optional>
#include <string>
#include <vector>

#include "corvane_model/placeholder_decl.h"
#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/bool_argument.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/binding/type_check.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/raise_error.h"
#include "corvane_python/expressions/argument_converters.h"
#include "corvane_python/expressions/placeholder_class.h"
#include "corvane_python/model/namespace_blocks.h"
#include "corvane_python/model/namespace_class.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Gives a Namespace its placeholders in two ways: by inserting a copy of an existing Placeholder
// object, or by building one from a name, an element type and shape details. Both methods borrow
// the namespace exclusively before reading their arguments and raise the model's refusals as
// Python errors. The second resolves its dtype against the definitions already in the namespace,
// so whatever the dtype refers to has to be added first. The method block is handed out by a
// function, and namespace_class() registers it.
constexpr Signature<1> kAddPlaceholder{"add_placeholder", {required("placeholder")}};
// The flag on dtype makes it required although it is keyword-only. The order here fixes the
// indices used below, from bound[0] for name to bound[6] for description.
constexpr Signature<7> kPlaceholder{"Placeholder",
                                    {required("name"), keyword_only("dtype", true), keyword_only("ndim"),
                                     keyword_only("shape"), keyword_only("jagged"), keyword_only("latex"),
                                     keyword_only("description")}};

PyObject* add_placeholder(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&]() -> PyRef {
    const auto bound = kAddPlaceholder.bind({args, nargs, kwnames});
    BorrowHolder holder;
    NamespaceData& data = namespace_mut(self, holder);
    // The class check comes first, so a null from placeholder_of can only mean a broken object.
    // The returned value is a copy, which leaves the caller's Placeholder intact when the
    // insertion consumes it.
    ast::Located<model::Placeholder> placeholder = extract_argument("placeholder", [&] {
      (void)downcast(placeholder_class(), bound[0]);
      const auto* p = placeholder_of(bound[0]);
      if (p == nullptr) throw InternalError("a Placeholder object holds no placeholder");
      return *p;
    });
    auto inserted = data.ns.insert_placeholder(std::move(placeholder));
    if (!inserted) raise_with_traceback(inserted.error().error);
    return PyRef::new_ref(Py_None);
  });
}

// `ndim`: None or a non-negative integer through the index conversion.
std::optional<std::uint64_t> extract_ndim(PyObject* value) {
  // Null stands for an omitted argument; an explicit None means the same.
  if (value == nullptr || value == Py_None) return std::nullopt;
  // Takes int and objects with __index__, so True gives 1, while 2.0 raises a TypeError instead of
  // being rounded.
  PyRef index = check(PyNumber_Index(value));
  const unsigned long long n = PyLong_AsUnsignedLongLong(index.get());
  // The error value equals the largest 64-bit number, so the pending exception has to be tested as
  // well: 18446744073709551615 is returned as a value, while -1 and 2**64 raise an OverflowError.
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonErrorSet{};
  return static_cast<std::uint64_t>(n);
}

// `shape`: None, or a sequence of entries; a single value is refused, a
// str with the sequence reading's own message.
std::optional<std::vector<model::ShapeEntry>> extract_shape_list(PyObject* value) {
  if (value == nullptr || value == Py_None) return std::nullopt;
  PlaceholderShapeArgument shape = extract_shape(value);
  // Only the list form passes. shape=(3,) gives one entry, while shape=3 falls through to the
  // TypeError, unlike in the Problem factories, which take a single value as one axis.
  if (auto* many = std::get_if<std::vector<model::ShapeEntry>>(&shape.v)) return std::move(*many);
  const std::string message = "'" + type_qualname(Py_TYPE(value)) + "' object cannot be cast as 'Sequence'";
  PyErr_SetString(PyExc_TypeError, message.c_str());
  throw PythonErrorSet{};
}

PyObject* placeholder_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kPlaceholder.bind({args, nargs, kwnames});
    BorrowHolder holder;
    NamespaceData& data = namespace_mut(self, holder);
    std::string name = extract_argument("name", [&] { return extract_string(bound[0]); });
    model::DtypeAnnotation dtype = extract_argument("dtype", [&] { return extract_type_annotation(bound[1]); });
    std::optional<std::uint64_t> ndim = extract_argument("ndim", [&] { return extract_ndim(bound[2]); });
    std::optional<std::vector<model::ShapeEntry>> shape =
        extract_argument("shape", [&] { return extract_shape_list(bound[3]); });
    // The null test comes first because extract_bool needs an object. Only omission gives false
    // here: jagged=None is passed to the conversion, unlike None for ndim or shape.
    const bool jagged = bound[4] != nullptr && extract_argument("jagged", [&] { return extract_bool(bound[4]); });
    std::optional<std::string> latex = extract_argument("latex", [&] { return extract_optional_string(bound[5]); });
    std::optional<std::string> description =
        extract_argument("description", [&] { return extract_optional_string(bound[6]); });
    // One span serves both the declaration and the returned object, so the two agree on the source
    // position.
    const ast::SrcSpan span = current_source_span();
    // The typing context lives only inside this lambda and is gone before data.ns is handed to
    // new_placeholder. The dtype is moved in and must not be read afterwards.
    auto resolved = [&] {
      typing::TypingContext ctx = model::typing_context_from_namespace(data.ns);
      return model::convert_dtype_annotation(std::move(dtype), ctx, data.ns);
    }();
    // Comes after all conversions, so a badly typed latex or description is reported ahead of a
    // dtype that does not resolve.
    if (!resolved) raise_with_traceback(resolved.error());
    auto made = model::new_placeholder(data.ns, std::move(name), ndim, std::move(shape), std::move(resolved).value(),
                                       jagged, std::move(latex), std::move(description), span);
    if (!made) raise_with_traceback(made.error());
    return placeholder_object(ast::Located<model::Placeholder>(std::move(made).value(), span));
  });
}

PyMethodDef methods[] = {
    {"add_placeholder", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&add_placeholder)),
     METH_FASTCALL | METH_KEYWORDS, "add_placeholder($self, placeholder)\n--\n\n"},
    {"Placeholder", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&placeholder_method)),
     METH_FASTCALL | METH_KEYWORDS,
     "Placeholder($self, name, *, dtype, ndim=None, shape=None, jagged=False, latex=None, description=None)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

// Nothing registers this block at start-up; its methods exist in Python once namespace_class() has
// run for the first time.
MethodBlock block{methods, nullptr, nullptr};

}  // namespace

MethodBlock& namespace_placeholders_block() { return block; }

}  // namespace corvane::python
