// Problem.type_of and Problem.infer: what the checker records for a name
// and infers for an expression, with the problem's namespace as the
// environment. Neither changes the problem.
#include <string>

#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/expressions/type_queries.h"
#include "corvane_python/model/problem_blocks.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/problem_docs.h"

namespace corvane::python {
namespace {

// Answers type questions about a Problem from Python, by name or by expression. Both methods
// follow one path: bind the arguments, reach the native problem through self, convert the
// argument, then query the problem's namespace with the current source span. That order decides
// which error a caller sees when several things are wrong: a bad argument list is reported before
// a bad self, and that before a bad value.
constexpr Signature<1> kTypeOf{"type_of", {required("name")}};
constexpr Signature<1> kInfer{"infer", {required("expr")}};

PyObject* type_of(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kTypeOf.bind({args, nargs, kwnames});
    // Must stay in scope until the query returns, since the problem reference obtained with it is
    // used there.
    BorrowHolder holder;
    const model::Problem& problem = problem_mut(self, holder);
    const std::string name = extract_argument("name", [&] { return extract_string(bound[0]); });
    return type_of_name(problem.namespace_, name, current_source_span());
  });
}

PyObject* infer(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kInfer.bind({args, nargs, kwnames});
    BorrowHolder holder;
    const model::Problem& problem = problem_mut(self, holder);
    // Kept in a local because infer_in_namespace receives only what expr.get() yields, while expr
    // itself remains the owner during the call.
    const ast::UserExpr expr = extract_argument("expr", [&] { return extract_expression_like(bound[0]); });
    return infer_in_namespace(problem.namespace_, expr.get(), current_source_span());
  });
}

PyMethodDef methods[] = {
    {"type_of", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&type_of)), METH_FASTCALL | METH_KEYWORDS,
     kProblemTypeOfDoc},
    {"infer", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&infer)), METH_FASTCALL | METH_KEYWORDS,
     kProblemInferDoc},
    {nullptr, nullptr, 0, nullptr},
};

MethodBlock block{methods, nullptr, nullptr};

}  // namespace

MethodBlock& problem_type_queries_block() { return block; }

}  // namespace corvane::python
