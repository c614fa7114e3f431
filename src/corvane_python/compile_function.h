// Compiling one expression of a problem into a zelqa.v1.Function from
// Python: the compiler built from the problem's namespace and the user's
// instance data, the expression checked as a number that may involve
// decision variables, evaluated and handed over. Each step is a function
// of its own, for every Python entry that builds or runs a compiler.
#pragma once

#include <Python.h>

#include "corvane_ast/phase.h"
#include "corvane_ast/src_span.h"
#include "corvane_model/namespace.h"
#include "corvane_python/py_ref.h"
#include "corvane_zelqa_compiler/compiler.h"
#include "zelqa/function.h"

namespace corvane::python {

// Builds the compiler on the calling thread (the sources read Python
// objects). A failure gets one CreateCompiler frame at `span` and is raised
// through raise_with_traceback (PythonErrorSet); the data is dropped then.
compiler::CompilerPtr create_compiler(const model::Namespace& ns, compiler::InstanceDataInput instance_data,
                                      compiler::FixedVariables fixed_variables, const ast::SrcSpan& span);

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
