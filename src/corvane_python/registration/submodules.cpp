// Building and registering the sub-modules of corvane._corvane.
#include "corvane_python/registration/submodules.h"

#include <array>

#include "corvane_python/binding/module_registry.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/expressions/category_label_class.h"
#include "corvane_python/expressions/decision_var_class.h"
#include "corvane_python/expressions/enum_classes.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_like_union.h"
#include "corvane_python/expressions/named_expr_class.h"
#include "corvane_python/expressions/placeholder_class.h"
#include "corvane_python/expressions/type_union.h"
#include "corvane_python/generation/interval_functions.h"
#include "corvane_python/model/constraint_class.h"
#include "corvane_python/registration/module_init.h"

namespace corvane::python {
namespace {

// A new module whose __doc__ is None and whose __all__ starts empty, so
// that a star import of it is defined before anything is registered.
PyRef new_submodule(const char* name) {
  PyRef module = check(PyModule_New(name));
  PyRef all = check(PyList_New(0));
  check_status(PyObject_SetAttrString(module.get(), "__all__", all.get()));
  return module;
}

void enter_into_sys_modules(const char* key, PyObject* module) {
  PyObject* modules = PySys_GetObject("modules");  // borrowed
  if (modules == nullptr) {
    PyErr_SetString(PyExc_RuntimeError, "lost sys.modules");
    throw PythonErrorSet{};
  }
  PyRef name = check(PyUnicode_FromString(key));
  check_status(PyObject_SetItem(modules, name.get(), module));
}

// The interval-function modules "value" and "size" share one shape.
void add_interval_module(PyObject* parent, PyObject* module, const char* key) {
  module_add_submodule(parent, module);
  enter_into_sys_modules(key, module);
}

}  // namespace

void init_generation_module(PyObject* parent) {
  PyRef generation = new_submodule("generation");
  PyRef value = new_submodule("value");
  PyRef size = new_submodule("size");
  // The functions come first in `generation`'s __all__, then the two
  // sub-modules.
  add_interval_functions(generation.get(), value.get(), size.get());
  add_interval_module(generation.get(), value.get(), "corvane.generation.value");
  add_interval_module(generation.get(), size.get(), "corvane.generation.size");
  module_add_submodule(parent, generation.get());
  enter_into_sys_modules("corvane.generation", generation.get());
}

void init_core_module(PyObject* parent) {
  PyRef core = new_submodule("core");
  // The classes, in this order (the same class objects as in the main
  // module): DataType, DecisionVarKind, ConstraintSense, ProblemSense,
  // Expression, Placeholder, CategoryLabel, DecisionVar, NamedExpr,
  // Constraint.
  add_class(core.get(), data_type_class());
  add_class(core.get(), decision_var_kind_class());
  add_class(core.get(), constraint_sense_class());
  add_class(core.get(), problem_sense_class());
  add_class(core.get(), expression_class());
  add_class(core.get(), placeholder_class());
  add_class(core.get(), category_label_class());
  add_class(core.get(), decision_var_class());
  add_class(core.get(), named_expr_class());
  add_class(core.get(), constraint_class());
  module_add(core.get(), "ExpressionLike", expression_like_union().borrow());
  // Ten references to Callable joined: Python folds them into Callable.
  PyRef callable = abc_callable();
  std::array<PyBorrowed, 10> members;
  members.fill(callable.borrow());
  PyRef expression_function = union_type(members);
  module_add(core.get(), "ExpressionFunction", expression_function.borrow());
  module_add_submodule(parent, core.get());
  enter_into_sys_modules("corvane._corvane._core", core.get());
}

}  // namespace corvane::python
