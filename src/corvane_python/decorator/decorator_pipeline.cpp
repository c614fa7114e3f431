// The decorated-function pipeline.
#include "corvane_python/decorator/decorator_pipeline.h"

#include <utility>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/decorator/decorator_desugar.h"
#include "corvane_python/decorator/decorator_naming.h"
#include "corvane_python/decorator/decorator_source.h"
#include "corvane_python/decorator/py_ast_builders.h"
#include "corvane_python/errors/python_layer_error.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

[[noreturn]] void raise_unspanned(PythonLayerError variant, const std::string& name = std::string()) {
  const TemplateField fields[] = {{"name", name}};
  raise_python_layer_error(variant, fields);
}

// The global and local namespaces of the innermost Python frame: the code
// that applied the decorator.
void caller_namespaces(NamingContext& naming) {
  PyObject* globals = PyEval_GetGlobals();
  if (globals == nullptr) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "the decorator was applied outside any Python frame");
    throw PythonErrorSet{};
  }
  PyObject* locals = PyEval_GetLocals();
  if (locals == nullptr) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "the caller's locals are not available");
    throw PythonErrorSet{};
  }
  naming.caller_globals = checked_name_table(PyRef::new_ref(globals), "the caller's globals");
  naming.caller_locals = checked_name_table(PyRef::new_ref(locals), "the caller's locals");
}

// `inspect.getclosurevars`; the ValueError of an empty cell (a closure over
// a variable not bound yet) is E-SE0005.
void closure_variables(NamingContext& naming, PyObject* function, const std::string& name) {
  PyRef getclosurevars = attribute_of(naming.inspect.get(), "getclosurevars");
  PyRef vars = PyRef::steal(PyObject_CallOneArg(getclosurevars.get(), function));
  if (!vars) {
    if (!PyErr_ExceptionMatches(PyExc_ValueError)) throw PythonErrorSet{};
    PyErr_Clear();
    raise_unspanned(PythonLayerError::InvalidDecoratedFunction, name);
  }
  read_closure_variables(vars.get(), naming);
}

// The name of the function's first parameter; none is E-SE0007.
std::string problem_parameter(PyObject* inspect, PyObject* function) {
  PyRef signature_of = attribute_of(inspect, "signature");
  PyRef signature = check(PyObject_CallOneArg(signature_of.get(), function));
  PyRef parameters = attribute_of(signature.get(), "parameters");
  if (!PyMapping_Check(parameters.get())) {
    PyErr_SetString(PyExc_TypeError, "the signature's parameters are not a mapping");
    throw PythonErrorSet{};
  }
  PyRef keys = check(PyMapping_Keys(parameters.get()));
  if (PyList_GET_SIZE(keys.get()) == 0) raise_unspanned(PythonLayerError::DecoratedFunctionMissingProblemArgument);
  return extract_string(PyList_GET_ITEM(keys.get(), 0));
}

// The one statement of the parsed text, which must be a plain `def`.
PyRef the_definition(const AstModule& ast, PyObject* tree) {
  if (!ast.is(tree, ast.module_type)) raise_unspanned(PythonLayerError::DecoratedObjectNotFunction);
  PyRef body = list_field(tree, "body");
  if (PyList_GET_SIZE(body.get()) != 1) raise_unspanned(PythonLayerError::DecoratedObjectNotFunction);
  PyRef definition = PyRef::new_ref(PyList_GET_ITEM(body.get(), 0));
  if (!ast.is(definition.get(), ast.function_def_type)) raise_unspanned(PythonLayerError::DecoratedObjectNotFunction);
  return definition;
}

PyRef builtin(const char* name) {
  PyRef builtins = check(PyImport_ImportModule("builtins"));
  return attribute_of(builtins.get(), name);
}

}  // namespace

std::string desugar_problem_function(PyObject* problem, PyObject* function, BorrowHolder& hold) {
  NamingContext naming;
  naming.inspect = check(PyImport_ImportModule("inspect"));
  const std::string name = extract_string(attribute_of(function, "__name__").get());
  DecoratedSource source = read_decorated_source(naming.inspect.get(), function, name);
  const std::string file = extract_string(source.file.get());

  caller_namespaces(naming);
  closure_variables(naming, function, name);
  naming.problem_parameter = problem_parameter(naming.inspect.get(), function);

  const AstModule ast;
  PyRef definition = the_definition(ast, source.tree.get());
  // Executing the definition must not apply the decorators again.
  check_status(PyObject_SetAttrString(definition.get(), "decorator_list", list_of({}).get()));
  if (PyRef error = desugar_function_definition(ast, naming, file, definition.get(), source.first_line)) {
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.get())), error.get());
    throw PythonErrorSet{};
  }

  PyRef compile = builtin("compile");
  PyRef mode = string_object("exec");
  PyRef code = check(PyObject_CallFunctionObjArgs(compile.get(), source.tree.get(), source.file.get(), mode.get(), nullptr));
  // The body sees the caller's locals as globals: the module's own
  // dictionary is updated in place, so that `global` statements and
  // functions reading module names later see the same namespace.
  if (naming.caller_locals.get() != naming.caller_globals.get()) {
    check_status(PyDict_Update(naming.caller_globals.get(), naming.caller_locals.get()));
  }
  PyRef exec = builtin("exec");
  check(PyObject_CallFunctionObjArgs(exec.get(), code.get(), naming.caller_globals.get(), naming.caller_locals.get(),
                                     nullptr));
  // The name the executed `def` binds, which `__name__` may no longer be.
  PyRef bound_name = attribute_of(definition.get(), "name");
  PyObject* rewritten = PyDict_GetItemWithError(naming.caller_locals.get(), bound_name.get());
  if (rewritten == nullptr) {
    if (!PyErr_Occurred()) throw InternalError("the rewritten definition of `" + name + "` bound no function");
    throw PythonErrorSet{};
  }
  PyRef held = PyRef::new_ref(rewritten);
  hold.release();
  check(PyObject_CallOneArg(held.get(), problem));
  return name;
}

}  // namespace corvane::python
