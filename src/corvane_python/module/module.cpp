// The entry point CPython calls when it imports corvane._corvane. Kept out
// of the corvane_python library so that only this module exports it, and
// the only place that reaches the compiler's classes and functions, which
// the test module (linking the same library) must not contain.
#include "corvane_python/compiler/compile_function.h"
#include "corvane_python/compiler/compiler_class.h"
#include "corvane_python/compiler/zelqa_field_readers.h"
#include "corvane_python/compiler/zelqa_field_runs.h"
#include "corvane_python/generation/random_generation.h"
#include "corvane_python/module/engine_switch.h"
#include "corvane_python/registration/module_init.h"
#include "corvane_latex/engine/latex_engine_simplifier.h"

namespace {

void add_module_functions(PyObject* module) {
  corvane::python::add_compile_function(module);
  corvane::python::add_engine_switch(module);
  corvane::python::add_zelqa_field_readers(module);
  corvane::python::add_zelqa_field_runs(module);
}

}  // namespace

PyMODINIT_FUNC PyInit__corvane(void) {
  // Conversions for the engine come out with their set expressions
  // optimised, and LaTeX rendering writes memberships in naturals as
  // index ranges.
  corvane::latex_engine::install_latex_engine_simplifier();
  corvane::python::link_problem_eval();
  corvane::python::link_problem_random();
  corvane::python::set_module_extension({&corvane::python::add_compiler_class,
                                         &add_module_functions});
  return corvane::python::init_corvane_module();
}
