// Problem.eval: the problem compiled with its instance data in one call,
// through a compiler that is dropped afterwards. Registered on Problem from
// here, so that only the extension module, which links this file, has it.
#include <utility>

#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/bool_argument.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/compiler/compile_function.h"
#include "corvane_python/compiler/compiler_class.h"
#include "corvane_python/compiler/constraint_detection_config.h"
#include "corvane_python/compiler/fixed_variables_argument.h"
#include "corvane_python/compiler/instance_data_entries.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/problem_docs.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// The position of each parameter here is its index in `bound` below: 0 is the instance data, 3 the
// constraint detection. Reordering the list means renumbering those reads.
constexpr Signature<4> kEval{"eval",
                             {required("instance_data"), keyword_only("fixed_variables"),
                              keyword_only("prune_unused_dec_vars"), keyword_only("constraint_detection")}};

PyObject* problem_eval(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  // The whole body, argument binding included, runs inside the guard, because a C++ exception must
  // not unwind into CPython's C frames.
  return guard([&] {
    const auto bound = kEval.bind({args, nargs, kwnames});
    // Declared at this level so that it outlives `problem`, which is used until the compile call
    // returns.
    BorrowHolder holder;
    const ProblemValue& problem = extract_ref<ProblemValue>(problem_class(), self, holder);
    if (!problem.problem) throw InternalError("a Problem object holds no problem");
    // Every argument is read before anything is built, in signature order.
    const ast::SrcSpan span = current_source_span();
    compiler::InstanceDataInput input =
        extract_argument("instance_data", [&] { return collect_compiler_input(bound[0], span); });
    compiler::FixedVariables fixed =
        extract_argument("fixed_variables", [&] { return collect_fixed_variables(bound[1]); });
    // An empty optional counts as false, so pruning happens only on an explicit true value.
    const bool prune =
        extract_argument("prune_unused_dec_vars", [&] { return extract_optional_bool(bound[2]); }).value_or(false);
    detection::ConstraintDetectionConfig config = constraint_detection_argument(bound[3]);
    // The namespace comes from the problem itself. `input` and `fixed` are moved from here and
    // must not be read afterwards.
    compiler::CompilerPtr compiler =
        create_compiler(problem.problem->namespace_, std::move(input), std::move(fixed), span);
    // Located at the span stored with the problem, whereas the data and the compiler carry the
    // span of this call.
    const ast::Located<model::Problem> located(*problem.problem, problem.span);
    return compile_problem(compiler, located, prune, std::move(config));
  });
}

// The flags must match the four-parameter signature, since the casts hide its type from the
// compiler. The null entry ends the table.
PyMethodDef methods[] = {
    {"eval", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&problem_eval)), METH_FASTCALL | METH_KEYWORDS,
     kProblemEvalDoc},
    {nullptr, nullptr, 0, nullptr},
};

MethodBlock block{methods, nullptr, nullptr};
// Runs during static initialisation, after `block`, which is defined earlier in the same file.
const RegisterBlock register_block(problem_class(), block);

}  // namespace

// Empty on purpose: a reference to it makes the linker keep this object file when it sits in a
// static library, and with it the registration above.
void link_problem_eval() {}

}  // namespace corvane::python
