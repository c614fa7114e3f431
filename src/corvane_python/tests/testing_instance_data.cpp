// The test entries of the instance-data readers (python/tests/
// test_instance_data.py): a problem's placeholders converted from Python
// instance data, category-label definitions, and the switch of the numeric
// bridge.
#include <Python.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "corvane_model/element_value.h"
#include "corvane_model/placeholder_value.h"
#include "corvane_model/value_json.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/compiler/instance_data_entries.h"
#include "corvane_python/compiler/instance_data_reader.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/raise_error.h"
#include "corvane_python/expressions/expression_methods.h"
#include "corvane_python/model/decision_var_factories.h"
#include "corvane_python/model/named_factories.h"
#include "corvane_python/model/placeholder_factories.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_zelqa_compiler/construction/category_label_source.h"
#include "corvane_zelqa_compiler/construction/instance_data_conversion.h"
#include "corvane_zelqa_compiler/construction/instance_data_names.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

[[noreturn]] void raise_value_error(const std::string& message) {
  PyErr_SetString(PyExc_ValueError, message.c_str());
  throw PythonErrorSet{};
}

[[noreturn]] void raise_conversion(const typing::ConversionError& error) {
  raise_without_traceback(error);
  throw PythonErrorSet{};
}

// A conversion failure as its own coded error (label, text and hint);
// any other compiler error as its class with its code and bare message.
[[noreturn]] void raise_compiler_error(const compiler::CompilerError& error) {
  if (const auto* conversion = std::get_if<typing::ConversionError>(&error.v)) raise_conversion(*conversion);
  new_error_with_code(error.exception_kind(), error.message(), error.code());
  throw PythonErrorSet{};
}

// A declared length or bound; the tests declare them as integer literals,
// since evaluating other expressions needs the compiler.
std::uint64_t literal_natural(const model::StaticNaturalExpression& e) {
  const ast::Expr& expr = e.expr().inner;
  if (expr.kind() == ast::ExprKind::Literal) {
    const ast::Literal& literal = expr.as<ast::node::Literal>().literal.inner;
    if (const auto* i = std::get_if<ast::lit::Integer>(&literal.v); i != nullptr && i->value.inner >= 0) {
      return static_cast<std::uint64_t>(i->value.inner);
    }
  }
  raise_value_error("convert_instance_data: declared lengths and bounds must be integer literals");
}

model::ResolvedDtype resolve(const model::PlaceholderDtype& d, const compiler::CategoryLabelTable& labels) {
  if (const auto* kind = std::get_if<ast::ScalarKind>(&d.v)) return model::ResolvedDtype{*kind};
  if (const auto* range = std::get_if<model::PlaceholderDtype::RangeNat>(&d.v)) {
    return model::ResolvedDtype{model::ResolvedDtype::RangeNat{
        literal_natural(range->bound), std::make_shared<const model::StaticNaturalExpression>(range->bound)}};
  }
  if (const auto* label = std::get_if<model::PlaceholderDtype::CategoryLabel>(&d.v)) {
    auto found = labels.find(label->name);
    if (found == labels.end()) throw InternalError("category label without a definition");
    return model::ResolvedDtype{model::ResolvedDtype::CategoryLabel{found->second}};
  }
  model::ResolvedDtype::Tuple tuple;
  for (const auto& component : std::get<model::PlaceholderDtype::Tuple>(d.v).components) {
    tuple.components.push_back(resolve(component, labels));
  }
  return model::ResolvedDtype{std::move(tuple)};
}

compiler::PlaceholderValueSpec spec_of(const model::Placeholder& p, const compiler::CategoryLabelTable& labels) {
  model::ResolvedDtype element = resolve(p.dtype, labels);
  if (const auto* total = std::get_if<model::PlaceholderRepr::TotalDict>(&p.repr.v)) {
    return {compiler::PlaceholderValueSpec::TotalDict{total->spec, std::move(element)}};
  }
  if (const auto* partial = std::get_if<model::PlaceholderRepr::PartialDict>(&p.repr.v)) {
    return {compiler::PlaceholderValueSpec::PartialDict{partial->spec, std::move(element)}};
  }
  const auto& array = std::get<model::PlaceholderRepr::Array>(p.repr.v);
  compiler::ExpectedShape shape(array.ndim.inner);
  if (array.shape) {
    for (std::size_t k = 0; k < shape.size() && k < array.shape->inner.size(); ++k) {
      if (const auto& entry = array.shape->inner[k]) shape[k] = literal_natural(*entry);
    }
  }
  if (array.jagged) return {compiler::PlaceholderValueSpec::Jagged{std::move(element), std::move(shape)}};
  if (shape.empty()) return {compiler::PlaceholderValueSpec::Scalar{std::move(element)}};
  return {compiler::PlaceholderValueSpec::Array{std::move(element), std::move(shape)}};
}

void write_key_json(std::string& out, const model::PrimValue& p) {
  if (const auto* i = std::get_if<std::int64_t>(&p.v)) {
    out += std::to_string(*i);
  } else {
    model::write_json_string(out, std::get<std::string>(p.v));
  }
}

// A JSON text of the converted value: {"kind": "Scalar", "value": v},
// {"kind": "Array", "storage": "numbers" | "elements", "shape": [..],
// "data": [row-major elements]}, {"kind": "JaggedArray", "dim": n, "data":
// nested lists}, {"kind": "Dict", "entries": [[key, value], ..]} (a tuple
// key as a list).
std::string value_json(const model::PlaceholderValue& value) {
  std::string out;
  auto element = [](std::string& o, const model::ElementValue& e) { model::write_json(o, e); };
  switch (value.kind()) {
    case model::PlaceholderValue::Kind::Scalar:
      out += R"({"kind":"Scalar","value":)";
      element(out, std::get<model::ElementValue>(value.v));
      break;
    case model::PlaceholderValue::Kind::Array: {
      const auto& array = std::get<model::PlaceholderValue::Array>(value.v);
      out += R"({"kind":"Array","storage":")";
      out += array.data.index() == 0 ? "numbers" : "elements";
      out += R"(","shape":[)";
      auto view = model::array_view(array);
      for (std::size_t k = 0; k < view.shape().size(); ++k) {
        if (k > 0) out += ',';
        out += std::to_string(view.shape()[k]);
      }
      out += R"(],"data":[)";
      bool first = true;
      view.for_each([&](model::ElementValue&& e) {
        if (!first) out += ',';
        first = false;
        element(out, e);
      });
      out += ']';
      break;
    }
    case model::PlaceholderValue::Kind::JaggedArray: {
      const auto& record = std::get<model::Shared<model::JaggedArray>>(value.v)->value;
      out += R"({"kind":"JaggedArray","dim":)" + std::to_string(record.dim()) + R"(,"data":)";
      record.data().write_json(out, element);
      break;
    }
    case model::PlaceholderValue::Kind::Dict: {
      out += R"({"kind":"Dict","entries":[)";
      bool first = true;
      for (const auto& [key, e] : std::get<model::Shared<model::DictMap<model::ElementValue>>>(value.v)->value) {
        if (!first) out += ',';
        first = false;
        out += '[';
        if (const auto* prim = std::get_if<model::PrimValue>(&key.v)) {
          write_key_json(out, *prim);
        } else {
          out += '[';
          const auto& components = std::get<model::DictKey::Tuple>(key.v).components;
          for (std::size_t i = 0; i < components.size(); ++i) {
            if (i > 0) out += ',';
            write_key_json(out, components[i]);
          }
          out += ']';
        }
        out += ',';
        element(out, e);
        out += ']';
      }
      out += ']';
      break;
    }
  }
  out += '}';
  return out;
}

// convert_instance_data(problem, data): takes the category labels' data,
// checks the names left, then converts every placeholder's data in
// declaration order; a dict from placeholder name to the JSON text of its
// value (value_json). A refused value raises its coded conversion error,
// a compiler error its class with its code and message; a placeholder
// without data raises LookupError.
PyObject* convert_instance_data(PyObject*, PyObject* args) {
  return guard([&]() -> PyRef {
    PyObject* problem = nullptr;
    PyObject* data = nullptr;
    if (!PyArg_ParseTuple(args, "OO:convert_instance_data", &problem, &data)) throw PythonErrorSet{};
    BorrowHolder holder;
    const model::Namespace& names = problem_ref(problem, holder).namespace_;
    compiler::InstanceDataInput entries = collect_compiler_input(data, current_source_span());
    auto labels = compiler::take_category_label_data(names, entries);
    if (!labels) raise_compiler_error(labels.error());
    if (auto refused = compiler::check_instance_data_names(names, entries)) raise_compiler_error(*refused);
    PyRef result = check(PyDict_New());
    for (const auto& [name, located] : names.placeholders()) {
      auto entry = entries.find(name);
      if (entry == entries.end()) {
        PyErr_Format(PyExc_LookupError, "no data for placeholder `%s`", name.to_string().c_str());
        throw PythonErrorSet{};
      }
      compiler::PlaceholderValueSpec spec = spec_of(located.inner, labels.value());
      auto value = compiler::convert_placeholder_value(spec, labels.value(), std::move(entry.value().source));
      if (!value) raise_conversion(value.error());
      std::string text = value_json(value.value());
      PyRef json = check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
      check_status(PyDict_SetItemString(result.get(), name.to_string().c_str(), json.get()));
    }
    return result;
  });
}

// category_label_def(value): the labels read from a category label's
// value, a list of str and int; a refused value raises its coded error.
PyObject* category_label_def(PyObject*, PyObject* value) {
  return guard([&]() -> PyRef {
    auto def = compiler::category_label_def_from_source(Symbol::intern("L"), python_data_source(PyRef::new_ref(value)));
    if (!def) raise_conversion(def.error());
    PyRef labels = check(PyList_New(0));
    for (const model::PrimValue& label : def.value().labels) {
      PyRef item = std::holds_alternative<std::int64_t>(label.v)
                       ? check(PyLong_FromLongLong(std::get<std::int64_t>(label.v)))
                       : check(PyUnicode_FromStringAndSize(std::get<std::string>(label.v).data(),
                                                           static_cast<Py_ssize_t>(std::get<std::string>(label.v).size())));
      check_status(PyList_Append(labels.get(), item.get()));
    }
    return labels;
  });
}

// instance_data_names(data): the entries of collect_instance_data as a
// list of (name, object, span text) in map order.
PyObject* instance_data_names(PyObject*, PyObject* data) {
  return guard([&]() -> PyRef {
    InstanceDataMap entries = collect_instance_data(data, current_source_span());
    PyRef result = check(PyList_New(0));
    for (const auto& [name, entry] : entries) {
      std::string span = entry.span.is_real() ? "real" : "none";
      PyRef text = check(PyUnicode_FromStringAndSize(name.str().data(), static_cast<Py_ssize_t>(name.str().size())));
      PyRef item = check(Py_BuildValue("(OOs)", text.get(), entry.object.get(), span.c_str()));
      check_status(PyList_Append(result.get(), item.get()));
    }
    return result;
  });
}

// set_numeric_bridge(enabled): turns the numeric bridge of instance data
// on or off; returns whether it was on.
PyObject* set_numeric_bridge(PyObject*, PyObject* enabled) {
  return guard([&]() -> PyRef {
    int on = check_status(PyObject_IsTrue(enabled));
    bool was = numeric_bridge_enabled();
    set_numeric_bridge_enabled(on != 0);
    return PyRef::new_ref(PyBorrowed(was ? Py_True : Py_False));
  });
}

// problem_class(): this module's own Problem class. Objects of the
// extension module's classes cannot be read here (each module has its own
// class objects), so tests declare their problems through this one, which
// has the same members.
PyObject* testing_problem_class(PyObject*, PyObject*) {
  return guard([&]() -> PyRef {
    link_expression_methods();
    link_decision_var_factories();
    link_named_factories();
    link_placeholder_factories();
    return PyRef::new_ref(PyBorrowed(reinterpret_cast<PyObject*>(problem_class().type_object())));
  });
}

PyMethodDef instance_data_methods[] = {
    {"problem_class", &testing_problem_class, METH_NOARGS, nullptr},
    {"convert_instance_data", &convert_instance_data, METH_VARARGS, nullptr},
    {"category_label_def", &category_label_def, METH_O, nullptr},
    {"instance_data_names", &instance_data_names, METH_O, nullptr},
    {"set_numeric_bridge", &set_numeric_bridge, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Adds the entries above to the test module; -1 with an exception set on
// failure.
int add_instance_data_testing_entries(PyObject* module) { return PyModule_AddFunctions(module, instance_data_methods); }

}  // namespace corvane::python
