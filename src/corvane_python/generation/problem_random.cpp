// Problem.generate_random_dataset and Problem.generate_random_instance:
// random instance data for the problem, and the problem compiled with it.
// Registered on Problem from here, so that only the extension module, which
// links this file (link_problem_random), has them.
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
#include "corvane_python/generation/random_generation.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/problem_docs.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Binds the Python arguments of the two random-generation methods, runs the generator over the
// problem's placeholders and returns either the data dict or the problem compiled with it. Both
// entry points run inside guard, borrow the Problem through a holder that lives for the whole
// call, and share one path for reading the generation arguments and producing the dict. The
// instance method reads three further arguments before it generates and then feeds the dict to the
// compiler. The method table is attached to the Problem class while the module's static objects
// are initialised.
constexpr Signature<3> kDataset{"generate_random_dataset", {optional("default"), optional("options"), optional("seed")}};
constexpr Signature<6> kInstance{"generate_random_instance",
                                 {optional("default"), optional("options"), optional("seed"),
                                  optional("fixed_variables"), optional("prune_unused_dec_vars"),
                                  optional("constraint_detection")}};

// The result refers to the value inside self. The holder belongs to the caller so that the borrow
// outlasts this function; it must stay in scope as long as the reference is used.
const ProblemValue& problem_of(PyObject* self, BorrowHolder& holder) {
  const ProblemValue& problem = extract_ref<ProblemValue>(problem_class(), self, holder);
  if (!problem.problem) throw InternalError("a Problem object holds no problem");
  return problem;
}

// Takes the arguments by value so that the options map can be moved on. The schemas come from the
// problem's own namespace, which is also passed along for the generator to consult.
PyRef generate(const ProblemValue& problem, GenerationArguments arguments) {
  const model::Namespace& ns = problem.problem->namespace_;
  return run_random_generation(compiler::placeholder_schemas(ns), ns, arguments.seed, arguments.default_options,
                               std::move(arguments.options));
}

PyObject* problem_generate_random_dataset(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kDataset.bind({args, nargs, kwnames});
    BorrowHolder holder;
    const ProblemValue& problem = problem_of(self, holder);
    return generate(problem, extract_generation_arguments(bound[0], bound[1], bound[2]));
  });
}

PyObject* problem_generate_random_instance(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
  return guard([&] {
    const auto bound = kInstance.bind({args, nargs, kwnames});
    BorrowHolder holder;
    const ProblemValue& problem = problem_of(self, holder);
    // Arguments are converted in parameter order, and all of them before any data is generated, so
    // a bad later argument fails without the cost of a generator run.
    GenerationArguments generation = extract_generation_arguments(bound[0], bound[1], bound[2]);
    compiler::FixedVariables fixed =
        extract_argument("fixed_variables", [&] { return collect_fixed_variables(bound[3]); });
    // An argument that yields no value counts as false, so pruning has to be asked for.
    const bool prune =
        extract_argument("prune_unused_dec_vars", [&] { return extract_optional_bool(bound[4]); }).value_or(false);
    detection::ConstraintDetectionConfig config = constraint_detection_argument(bound[5]);
    PyRef data = generate(problem, std::move(generation));
    // The generated dict is compiled exactly as Problem.eval compiles data.
    const ast::SrcSpan span = current_source_span();
    // Uses the span of the calling code for both the data and the compiler. The dict stays alive
    // in its PyRef until the call returns.
    compiler::InstanceDataInput input = collect_compiler_input(data.get(), span);
    compiler::CompilerPtr compiler =
        create_compiler(problem.problem->namespace_, std::move(input), std::move(fixed), span);
    // Here the problem goes with its own stored span, not with the span of this call.
    const ast::Located<model::Problem> located(*problem.problem, problem.span);
    return compile_problem(compiler, located, prune, std::move(config));
  });
}

// CPython calls these through the four-parameter form that the two flags announce, so flags and
// function signature must change together. The intermediate cast to void (*)() is the usual way to
// convert between unlike function pointer types. The null entry ends the table.
PyMethodDef methods[] = {
    {"generate_random_dataset",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&problem_generate_random_dataset)),
     METH_FASTCALL | METH_KEYWORDS,
     kProblemGenerateRandomDatasetDoc},
    {"generate_random_instance",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&problem_generate_random_instance)),
     METH_FASTCALL | METH_KEYWORDS,
     kProblemGenerateRandomInstanceDoc},
    {nullptr, nullptr, 0, nullptr},
};

// Objects at namespace scope are initialised in the order they are defined within a file, so the
// block has to stand before the registration that takes it.
MethodBlock block{methods, nullptr, nullptr};
const RegisterBlock register_block(problem_class(), block);

}  // namespace

void link_problem_random() {}

}  // namespace corvane::python
