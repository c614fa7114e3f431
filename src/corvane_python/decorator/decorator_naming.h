// The names a decorated function can see when the decorator runs, and what
// the callee of a call in its body refers to: one of the package's
// reductions or generators, one of the problem's definition methods, the
// problem's `Constraint`, or anything else.
#pragma once

#include <string>
#include <string_view>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/decorator/py_ast_builders.h"

namespace corvane::python {

// The tables are the dictionaries (and the set) themselves, held for the
// pass; every key has been checked to be a str.
struct NamingContext {
  PyRef caller_globals;
  PyRef caller_locals;
  PyRef closure_globals;
  PyRef closure_nonlocals;
  PyRef closure_builtins;
  PyRef closure_unbound;  // a set of str
  std::string problem_parameter;
  PyRef inspect;  // the `inspect` module
};

enum class CalleeClass {
  None,
  PlaceholderDefinition,
  DecisionVarDefinition,
  NamedDefinition,
  OtherDefinition,
  Reduction,
  Constraint,
  ArrayGenerator,
  DictGenerator,
  PackageModule,
  ProblemParameter,
};

inline bool is_definition(CalleeClass c) {
  return c == CalleeClass::PlaceholderDefinition || c == CalleeClass::DecisionVarDefinition ||
         c == CalleeClass::NamedDefinition || c == CalleeClass::OtherDefinition;
}

// Checks that `table` is a dict whose keys are all str (TypeError
// otherwise) and hands it back.
PyRef checked_name_table(PyRef table, const char* what);

// Fills the four closure tables from the result of `inspect.getclosurevars`;
// the first failure is the pending exception.
void read_closure_variables(PyObject* closure_vars, NamingContext& context);

// Whether any table of the context, or the problem parameter, has `name`.
bool context_binds(const NamingContext& context, std::string_view name);

// "__cv", with one "_" more while the context binds the candidate: the
// name under which the rewritten body imports the package.
std::string package_alias(const NamingContext& context);

// What the callee expression of a call refers to. Never fails for an
// unexpected value (class None); a failed import of `inspect` or a failed
// read of a module's or function's `__name__` is an internal error.
CalleeClass classify_callee(const AstModule& ast, const NamingContext& context, PyObject* callee);

}  // namespace corvane::python
