// Compiling one expression of a problem into a zelqa.v1.Function from
// Python: the compiler built from the problem's namespace and the user's
// instance data, the expression checked as a number that may involve
// decision variables, evaluated and handed over. Each step is a function
// of its own, for every Python entry that builds or runs a compiler.
#pragma once

#include <Python.h>

#include "corvane_ast/phase.h"
#include "corvane_ast/src_span.h"
#include "corvane_zelqa_compiler/assembly/detection_settings.h"
#include "corvane_model/constraint.h"
#include "corvane_model/namespace.h"
#include "corvane_model/problem.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "zelqa/function.h"
#include "zelqa/instance.h"

namespace corvane::python {

// Raises a compiler error through raise_with_traceback and throws
// PythonErrorSet.
[[noreturn]] void raise_compile_error(const compiler::CompileError& error);

// Builds the compiler on the calling thread (the sources read Python
// objects). A failure gets one CreateCompiler frame at `span` and is raised
// through raise_with_traceback (PythonErrorSet); the data is dropped then.
compiler::CompilerPtr create_compiler(const model::Namespace& ns, compiler::InstanceDataInput instance_data,
                                      compiler::FixedVariables fixed_variables, const ast::SrcSpan& span);

// The arguments of a compiler's construction read in order, after the
// caller's span (that of every data entry and of the CreateCompiler frame):
// `instance_data` (a dict from str) and `fixed_variables` (absent or None:
// none), each failure reported for its argument; then the compiler built
// from `ns` as create_compiler does.
compiler::CompilerPtr compiler_from_arguments(const model::Namespace& ns, PyObject* instance_data,
                                              PyObject* fixed_variables);

// `compiler` made the only owner of its record: a record another handle
// shares is copied first, so that what a compilation records is seen
// through this handle alone.
compiler::Compiler& exclusive_compiler(compiler::CompilerPtr& compiler);

// The whole problem compiled with the detection settings `config` (disabled
// ones skip detection) and handed over as a zelqa.v1.Instance imported on
// this call. The evaluation touches no Python object and runs on a stack
// sized for the deepest expression of the problem; its failure is raised
// through raise_with_traceback, and a failure of the hand-over after it is
// passed on unchanged (PythonErrorSet either way).
PyRef compile_problem(compiler::CompilerPtr& compiler, const ast::Located<model::Problem>& problem,
                      bool prune_unused_dec_vars, detection::ConstraintDetectionConfig config);

// The instance constraints of one definition, registered in the compiler's
// constraint table, as a list of zelqa.v1.Constraint objects; evaluated
// and raised as compile_problem does.
PyRef compile_constraints(compiler::CompilerPtr& compiler, const model::Constraint& constraint);

// The expression checked against `float!` in a typing context of the
// compiler's namespace and moved to the compiler's phase; a typing error is
// raised through raise_with_traceback (PythonErrorSet).
ast::CompilerExpr check_function_expression(const compiler::Compiler& compiler, const ast::UserExpr& expr);

// The expression evaluated into an instance function. Evaluation touches no
// Python object, so a deep expression runs on a thread whose stack fits it;
// a failure is raised through raise_with_traceback (PythonErrorSet).
zelqa::Function evaluate_function(const compiler::Compiler& compiler, const ast::CompilerExpr& expr);

// The function as a zelqa.v1.Function, through `zelqa.v1` imported on this
// call; a Python failure there is passed on unchanged (PythonErrorSet).
PyRef function_object(zelqa::Function function);

// _compile_function(problem, instance_data, expr=None): the steps above for
// a Problem object, without fixed variables. None when `expr` is None (the
// compiler is still built, and its errors raised).
PyRef compile_function(PyObject* problem, PyObject* instance_data, PyObject* expr);

// Sets the private module functions `_compile_function` and
// `_set_numeric_bridge` (the reader's test switch) on `module`.
void add_compile_function(PyObject* module);

}  // namespace corvane::python
