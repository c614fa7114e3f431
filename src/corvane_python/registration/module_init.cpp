// The definition and initialisation of the corvane._corvane module.
#include "corvane_python/registration/module_init.h"

#include <atomic>
#include <cstdint>

#include "corvane_python/binding/gil.h"
#include "corvane_python/binding/module_registry.h"
#include "corvane_python/binding/module_state.h"
#include "corvane_python/binding/version.h"
#include "corvane_python/compiler/constraint_detection_config.h"
#include "corvane_python/compiler/constraint_hint_name_class.h"
#include "corvane_python/decorator/decorated_problem_class.h"
#include "corvane_python/decorator/desugared_problem_builder_class.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/error_catalogue_py.h"
#include "corvane_python/errors/exception_classes.h"
#include "corvane_python/expressions/category_label_class.h"
#include "corvane_python/expressions/decision_var_class.h"
#include "corvane_python/expressions/enum_classes.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_functions.h"
#include "corvane_python/expressions/expression_methods.h"
#include "corvane_python/expressions/expression_spans.h"
#include "corvane_python/expressions/named_expr_class.h"
#include "corvane_python/expressions/operator_registrations.h"
#include "corvane_python/expressions/placeholder_class.h"
#include "corvane_python/expressions/type_class.h"
#include "corvane_python/model/constraint_class.h"
#include "corvane_python/model/decision_var_factories.h"
#include "corvane_python/model/is_same.h"
#include "corvane_python/model/named_factories.h"
#include "corvane_python/model/namespace_class.h"
#include "corvane_python/model/placeholder_factories.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/model/problem_protobuf.h"
#include "corvane_python/registration/submodules.h"
#include "corvane_python/stubs/stub_records_py.h"

namespace corvane::python {
namespace {

// No state, methods or slots: module_init adds everything, and the cached
// objects live in the process-wide store. The documentation is an empty
// string so that __doc__ is "" rather than None.
PyModuleDef main_module_def = {
    PyModuleDef_HEAD_INIT,
    "_corvane",
    "",
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Set by the module's entry point before the first initialisation; empty
// in the test module.
ModuleExtension module_extension;

// The identifier of the interpreter that first initialised the module; -1
// before the first call.
std::atomic<std::int64_t> module_interpreter{-1};

}  // namespace

namespace {

// Holds one reference to the module for the rest of the process; it is
// never released, because the interpreter may be gone when statics die.
OnceCell<PyObject*> main_module_cell;

PyObject* create_main_module() {
  PyRef module = check(PyModule_Create(&main_module_def));
  // On failure `module` drops the half-built module and the cell stays
  // empty.
  module_init(module.get());
  return module.release();
}

}  // namespace

void refuse_subinterpreter() {
  std::int64_t current = PyInterpreterState_GetID(PyInterpreterState_Get());
  // -1 with an exception pending, or (should CPython not set one) the
  // guard's SystemError for a failure without an exception.
  if (current == -1) throw PythonErrorSet{};
  std::int64_t recorded = -1;
  if (module_interpreter.compare_exchange_strong(recorded, current) || recorded == current) return;
  PyErr_SetString(PyExc_ImportError,
                  "corvane._corvane does not support sub-interpreters; it is already initialised in another "
                  "interpreter of this process");
  throw PythonErrorSet{};
}

void set_module_extension(ModuleExtension extension) noexcept { module_extension = extension; }

PyObject* initialised_main_module() {
  PyObject* const* module = main_module_cell.get();
  return module == nullptr ? nullptr : *module;
}

PyObject* init_corvane_module() noexcept {
  return guard([]() -> PyRef {
    refuse_subinterpreter();
    // A concurrent first import from another thread waits here (without the
    // interpreter lock) and then gets the module that thread built.
    PyObject* module = main_module_cell.get_or_init(&create_main_module);
    return PyRef::new_ref(module);
  });
}

void module_init(PyObject* module) {
  PyRef version = check(PyUnicode_FromString(kVersion));
  module_add(module, "__version__", version.borrow());
  for (ExceptionClass which : {ExceptionClass::ModelingError, ExceptionClass::TypeError, ExceptionClass::CompileError,
                               ExceptionClass::ProtobufError}) {
    module_add(module, exception_class_name(which), exception_class(which));
  }
  add_class(module, type_class());
  // Module functions, in this order: is_same, the 48 expression functions,
  // then to_protobuf and from_protobuf.
  module_add_function(module, is_same_def());
  add_expression_functions(module);
  module_add_function(module, to_protobuf_def());
  module_add_function(module, from_protobuf_def());
  // Classes.
  add_class(module, data_type_class());
  // Files whose only content is method blocks are kept in the link by a
  // call each; a class's blocks must all be registered before its type
  // object is made.
  link_expression_methods();
  add_class(module, expression_class());
  add_class(module, placeholder_class());
  add_class(module, category_label_class());
  add_class(module, decision_var_class());
  add_class(module, decision_var_kind_class());
  add_class(module, named_expr_class());
  link_decision_var_factories();
  link_named_factories();
  link_placeholder_factories();
  add_class(module, problem_class());
  add_class(module, problem_sense_class());
  add_class(module, constraint_class());
  add_class(module, constraint_sense_class());
  add_class(module, namespace_class());
  if (module_extension.add_classes != nullptr) module_extension.add_classes(module);
  add_class(module, constraint_detection_config_class());
  add_class(module, constraint_hint_name_class());
  add_class(module, decorated_problem_class());
  add_class(module, desugared_problem_builder_class());
  module_add(module, "DependentVar", reinterpret_cast<PyObject*>(named_expr_class().type_object()));
  defer_numpy_operations_of_expression_like_classes();
  init_generation_module(module);
  init_core_module(module);
  // Private and outside __all__: lets tests count the catalogue entries
  // that were linked into the module.
  if (add_error_catalogue_function(module) < 0) throw PythonErrorSet{};
  // Private too: the type-stub records, for the stub writer. Adding it reads
  // no record.
  if (add_stub_records_function(module) < 0) throw PythonErrorSet{};
  // Private too: where the operators located the nodes of an Expression.
  add_expression_spans_function(module);
  // Private too: the settings a compilation uses for a `constraint_detection`
  // argument.
  add_constraint_detection_settings_function(module);
  if (module_extension.add_functions != nullptr) module_extension.add_functions(module);
}

}  // namespace corvane::python
