// Closure environment and callee classification of the decorator API.
#include "corvane_python/decorator/decorator_naming.h"

#include <optional>
#include <utility>
#include <vector>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/string_argument.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// A lookup by str key; a failure of the key's hash or comparison is the
// pending exception.
PyObject* lookup(PyObject* dict, std::string_view name) {
  PyRef key = string_object(name);
  PyObject* value = PyDict_GetItemWithError(dict, key.get());
  if (value == nullptr && PyErr_Occurred()) throw PythonErrorSet{};
  return value;
}

bool set_contains(PyObject* set, std::string_view name) {
  PyRef key = string_object(name);
  return check_status(PySet_Contains(set, key.get())) == 1;
}

// The text of a str-valued attribute; nullopt when it is missing or not a
// str (the error is cleared).
std::optional<std::string> string_attribute(PyObject* o, const char* name) {
  PyRef value = PyRef::steal(PyObject_GetAttrString(o, name));
  if (!value || !PyUnicode_Check(value.get())) {
    PyErr_Clear();
    return std::nullopt;
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(value.get(), &size);
  if (text == nullptr) {
    PyErr_Clear();
    return std::nullopt;
  }
  return std::string(text, static_cast<std::size_t>(size));
}

// `inspect.<predicate>(value)`; an exception or a false result is false.
bool inspect_predicate(const NamingContext& context, const char* predicate, PyObject* value) {
  PyRef function = PyRef::steal(PyObject_GetAttrString(context.inspect.get(), predicate));
  if (!function) throw InternalError(std::string("the module inspect has no function ") + predicate);
  PyRef result = PyRef::steal(PyObject_CallOneArg(function.get(), value));
  if (!result) {
    PyErr_Clear();
    return false;
  }
  int truth = PyObject_IsTrue(result.get());
  if (truth < 0) PyErr_Clear();
  return truth == 1;
}

// (`__package__`, `__name__`) of a module; nullopt for anything else.
std::optional<std::pair<std::string, std::string>> module_identity(const NamingContext& context, PyObject* value) {
  if (!inspect_predicate(context, "ismodule", value)) return std::nullopt;
  std::string package = string_attribute(value, "__package__").value_or("");
  std::optional<std::string> name = string_attribute(value, "__name__");
  if (!name) throw InternalError("the __name__ of a module in a decorated function's scope is not a str");
  return std::pair{std::move(package), std::move(*name)};
}

// The identifiers of `a.b.c`, outermost first; nullopt for any callee that
// is not a chain of attributes over a name.
std::optional<std::vector<std::string>> dotted_path(const AstModule& ast, PyObject* callee) {
  std::vector<std::string> reversed;
  PyRef node = PyRef::new_ref(callee);
  while (ast.is(node.get(), ast.attribute_type)) {
    reversed.push_back(extract_string(attribute_of(node.get(), "attr").get()));
    node = attribute_of(node.get(), "value");
  }
  if (!ast.is(node.get(), ast.name_type)) return std::nullopt;
  reversed.push_back(extract_string(attribute_of(node.get(), "id").get()));
  return std::vector<std::string>(reversed.rbegin(), reversed.rend());
}

CalleeClass package_member(std::string_view name) {
  if (name == "sum" || name == "prod" || name == "min" || name == "max" || name == "set") return CalleeClass::Reduction;
  if (name == "genarray") return CalleeClass::ArrayGenerator;
  if (name == "gendict") return CalleeClass::DictGenerator;
  return CalleeClass::None;
}

CalleeClass problem_member(std::string_view name) {
  for (std::string_view m : {"Binary", "Natural", "Length", "Dim", "Integer", "Float", "Placeholder", "Graph"}) {
    if (name == m) return CalleeClass::PlaceholderDefinition;
  }
  for (std::string_view m : {"BinaryVar", "IntegerVar", "ContinuousVar", "SemiIntegerVar", "SemiContinuousVar",
                             "DecisionVar"}) {
    if (name == m) return CalleeClass::DecisionVarDefinition;
  }
  if (name == "NamedExpr" || name == "DependentVar") return CalleeClass::NamedDefinition;
  if (name == "CategoryLabel" || name == "TotalDict" || name == "PartialDict") return CalleeClass::OtherDefinition;
  if (name == "Constraint") return CalleeClass::Constraint;
  return CalleeClass::None;
}

// The value the first component names: the function's own globals first,
// then the code applying the decorator.
PyObject* first_component_value(const NamingContext& context, std::string_view name) {
  for (const PyRef* table : {&context.closure_globals, &context.caller_locals, &context.caller_globals}) {
    if (PyObject* value = lookup(table->get(), name)) return value;
  }
  return nullptr;
}

CalleeClass first_component(const NamingContext& context, std::string_view name) {
  if (name == context.problem_parameter) return CalleeClass::ProblemParameter;
  PyObject* value = first_component_value(context, name);
  if (value == nullptr) return CalleeClass::None;
  PyRef held = PyRef::new_ref(value);
  if (auto identity = module_identity(context, value)) {
    return identity->first == "corvane" && identity->second == "corvane" ? CalleeClass::PackageModule
                                                                          : CalleeClass::None;
  }
  if (!inspect_predicate(context, "isfunction", value)) return CalleeClass::None;
  std::optional<std::string> function_name = string_attribute(value, "__name__");
  if (!function_name) throw InternalError("the __name__ of a function in a decorated function's scope is not a str");
  // A plain Python function named "sum" under another name counts as a
  // reduction unless "sum" itself is bound, which then decides.
  if (*function_name == "sum" && first_component_value(context, "sum") == nullptr) return CalleeClass::Reduction;
  return CalleeClass::None;
}

}  // namespace

PyRef checked_name_table(PyRef table, const char* what) {
  if (!PyDict_Check(table.get())) {
    PyErr_Format(PyExc_TypeError, "%s is not a dict", what);
    throw PythonErrorSet{};
  }
  Py_ssize_t pos = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  while (PyDict_Next(table.get(), &pos, &key, &value)) {
    if (!PyUnicode_Check(key)) {
      PyErr_Format(PyExc_TypeError, "a key of %s is not a str: '%.200s'", what, Py_TYPE(key)->tp_name);
      throw PythonErrorSet{};
    }
  }
  return table;
}

void read_closure_variables(PyObject* closure_vars, NamingContext& context) {
  context.closure_globals = checked_name_table(attribute_of(closure_vars, "globals"), "the closure's globals");
  context.closure_nonlocals = checked_name_table(attribute_of(closure_vars, "nonlocals"), "the closure's nonlocals");
  context.closure_builtins = checked_name_table(attribute_of(closure_vars, "builtins"), "the closure's builtins");
  PyRef unbound = attribute_of(closure_vars, "unbound");
  if (!PyAnySet_Check(unbound.get())) {
    PyErr_SetString(PyExc_TypeError, "the closure's unbound names are not a set");
    throw PythonErrorSet{};
  }
  PyRef iterator = check(PyObject_GetIter(unbound.get()));
  while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) {
    if (!PyUnicode_Check(item.get())) {
      PyErr_SetString(PyExc_TypeError, "an unbound name of the closure is not a str");
      throw PythonErrorSet{};
    }
  }
  if (PyErr_Occurred()) throw PythonErrorSet{};
  context.closure_unbound = std::move(unbound);
}

bool context_binds(const NamingContext& context, std::string_view name) {
  if (name == context.problem_parameter) return true;
  for (const PyRef* table : {&context.caller_globals, &context.caller_locals, &context.closure_globals,
                             &context.closure_nonlocals, &context.closure_builtins}) {
    if (lookup(table->get(), name) != nullptr) return true;
  }
  return set_contains(context.closure_unbound.get(), name);
}

std::string package_alias(const NamingContext& context) {
  std::string alias = "__cv";
  while (context_binds(context, alias)) alias += '_';
  return alias;
}

CalleeClass classify_callee(const AstModule& ast, const NamingContext& context, PyObject* callee) {
  std::optional<std::vector<std::string>> path = dotted_path(ast, callee);
  if (!path) return CalleeClass::None;
  CalleeClass state = first_component(context, path->front());
  for (std::size_t i = 1; i < path->size(); ++i) {
    if (state == CalleeClass::PackageModule) {
      state = package_member((*path)[i]);
    } else if (state == CalleeClass::ProblemParameter) {
      state = problem_member((*path)[i]);
    } else {
      return CalleeClass::None;
    }
  }
  return state;
}

}  // namespace corvane::python
