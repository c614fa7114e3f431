// _corvane_testing entries for source-location capture and the Python
// scalar conversions (python/tests/test_capture.py, test_conversions.py).
#include <string>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/scalar_conversions.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/errors/entry_guard.h"

namespace corvane::python {
namespace {

// (filename, start line, start column, end line, end column), or None.
PyRef span_tuple(ast::SrcSpan span) {
  // The filename goes in as a pointer with an explicit length, so it needs no terminating zero.
  // Each position is widened to unsigned long long because a variadic call does no conversion of
  // its own and "K" reads exactly that type.
  if (span.is_none()) return PyRef::new_ref(Py_None);
  const ast::RealSrcSpan& s = span.get();
  std::string_view name = s.filename.str();
  return check(Py_BuildValue("(s#KKKK)", name.data(), static_cast<Py_ssize_t>(name.size()),
                             static_cast<unsigned long long>(s.start.line),
                             static_cast<unsigned long long>(s.start.column),
                             static_cast<unsigned long long>(s.end.line),
                             static_cast<unsigned long long>(s.end.column)));
}

PyObject* capture(PyObject*, PyObject*) {
  return guard([] { return span_tuple(current_source_span()); });
}

// Both captures in one native call, so that both read the same frame.
PyObject* capture_both(PyObject*, PyObject*) {
  return guard([] {
    // Both spans are held in PyRefs while the tuple is built. PyTuple_Pack takes references of its
    // own, so the two held here can be released when the lambda returns.
    PyRef fast = span_tuple(current_source_span());
    PyRef slow = span_tuple(inspect_source_span());
    return check(PyTuple_Pack(2, fast.get(), slow.get()));
  });
}

// [(element, span), ...] for the elements of a sequence.
PyObject* locate_each_entry(PyObject*, PyObject* sequence) {
  return guard([&] {
    // A list or tuple comes back as itself, another iterable as a new list, and anything else
    // raises TypeError with this message. The result must stay held while the loop reads borrowed
    // items from it.
    PyRef fast = check(PySequence_Fast(sequence, "a sequence is required"));
    std::vector<PyRef> objects;
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(fast.get()); ++i) {
      // GET_ITEM lends its reference, so each element gets one of its own before it is stored; the
      // vector then no longer depends on the sequence.
      objects.push_back(PyRef::new_ref(PySequence_Fast_GET_ITEM(fast.get(), i)));
    }
    std::vector<ast::Located<PyRef>> located = locate_each(std::move(objects));
    PyRef result = check(PyList_New(0));
    for (const auto& item : located) {
      PyRef span = span_tuple(item.src_span);
      PyRef pair = check(PyTuple_Pack(2, item.inner.get(), span.get()));
      // PyList_Append adds its own reference to the pair, so the one held here is dropped at the
      // end of each turn.
      check_status(PyList_Append(result.get(), pair.get()));
    }
    return result;
  });
}

PyObject* file_of_caller(PyObject*, PyObject*) {
  return guard([] {
    std::string name = source_file_of_caller();
    return check(PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size())));
  });
}

// ("Int", n) or ("Float", x).
PyObject* extract_int_or_float(PyObject*, PyObject* object) {
  return guard([&] {
    // The variant holds the integer at index 0 and the double at index 1, so is_int() must be
    // asked before either std::get. An integer 7 comes out as ("Int", 7).
    PyIntOrFloat value = PyIntOrFloat::extract(object);
    if (value.is_int()) return check(Py_BuildValue("(sK)", "Int", static_cast<unsigned long long>(std::get<0>(value.v))));
    return check(Py_BuildValue("(sd)", "Float", std::get<1>(value.v)));
  });
}

// (kind, value, span of the expression, span of the literal).
PyObject* extract_literal_entry(PyObject*, PyObject* object) {
  return guard([&] {
    ast::LExpr e = extract_literal(object);
    // This reference points into e, which therefore has to live until the literal's span has been
    // read further down.
    const auto& literal = e.inner.as<ast::node::Literal>().literal;
    // Each literal kind becomes a (kind, value) pair. The branches are chosen at compile time
    // because their value members have different types, and the declared PyRef result gives the
    // visitor one return type for all alternatives.
    PyRef kind_value = std::visit(
        [](const auto& x) -> PyRef {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, ast::lit::Integer>) {
            return check(Py_BuildValue("(sL)", "Integer", static_cast<long long>(x.value.inner)));
          } else if constexpr (std::is_same_v<T, ast::lit::Float>) {
            return check(Py_BuildValue("(sd)", "Float", x.value.inner));
          } else if constexpr (std::is_same_v<T, ast::lit::String>) {
            return check(Py_BuildValue("(ss#)", "String", x.value.inner.data(),
                                       static_cast<Py_ssize_t>(x.value.inner.size())));
          } else {
            // "O" adds a reference, so the borrowed True or False can be passed as it is.
            return check(Py_BuildValue("(sO)", "Bool", x.value.inner ? Py_True : Py_False));
          }
        },
        literal.inner.v);
    PyRef span = span_tuple(e.src_span);
    PyRef literal_span = span_tuple(literal.src_span);
    // The pair is flattened into the result, as in ("Integer", 3, span, literal span). Its two
    // items are borrowed from kind_value, and "O" takes new references before that tuple goes
    // away.
    return check(Py_BuildValue("(OOOO)", PyTuple_GET_ITEM(kind_value.get(), 0), PyTuple_GET_ITEM(kind_value.get(), 1),
                               span.get(), literal_span.get()));
  });
}

// ("String", s), ("Integer", n), or ("Error", message, object).
PyObject* extract_category_label_value_entry(PyObject*, PyObject* object) {
  return guard([&] {
    auto result = extract_category_label_value(object);
    // A refused label is returned as data and not raised, so that a test can look at both the
    // message and the object that caused it.
    if (!result.ok()) {
      std::string message = result.error().error.message();
      return check(Py_BuildValue("(ss#O)", "Error", message.data(), static_cast<Py_ssize_t>(message.size()),
                                 result.error().object.get()));
    }
    const KeyValue& key = result.value();
    if (const auto* s = std::get_if<std::string>(&key.v)) {
      return check(Py_BuildValue("(ss#)", "String", s->data(), static_cast<Py_ssize_t>(s->size())));
    }
    return check(Py_BuildValue("(sL)", "Integer", static_cast<long long>(std::get<std::int64_t>(key.v))));
  });
}

// METH_NOARGS entries ignore both parameters and METH_O entries receive their one argument
// directly. The null entry ends the table, and the table has static storage because the function
// objects made from it keep pointing into it.
PyMethodDef convert_methods[] = {
    {"capture", &capture, METH_NOARGS, nullptr},
    {"capture_both", &capture_both, METH_NOARGS, nullptr},
    {"source_file_of_caller", &file_of_caller, METH_NOARGS, nullptr},
    {"locate_each", &locate_each_entry, METH_O, nullptr},
    {"extract_int_or_float", &extract_int_or_float, METH_O, nullptr},
    {"extract_literal", &extract_literal_entry, METH_O, nullptr},
    {"extract_category_label_value", &extract_category_label_value_entry, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Adds the entries above to the test module; -1 with an exception set on
// failure.
int add_convert_testing_entries(PyObject* module) { return PyModule_AddFunctions(module, convert_methods); }

}  // namespace corvane::python
