// run_random_generation: the bridge from converted generation arguments to
// the generator and from the generated data back to Python, shared by the
// random-generation methods of Problem and DecoratedProblem.
#pragma once

#include <cstdint>
#include <optional>

#include "corvane_model/namespace.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_zelqa_compiler/generation/generation_options.h"
#include "corvane_zelqa_compiler/generation/random_data_generator.h"

namespace corvane::python {

// The generated data as a new dict (generated_data_to_py). A generation
// failure is raised with its trace, data past the element budget as
// MemoryError; both throw PythonErrorSet.
PyRef run_random_generation(compiler::PlaceholderSchemas schemas, const model::Namespace& ns,
                            std::optional<std::uint64_t> seed, const compiler::GenerationOptions& default_options,
                            compiler::GenerationOptionsMap options);

// The arguments `default` (absent: the standard options), `options` (absent:
// none; a dict from str to range parameters) and `seed` (absent or None:
// unseeded; else an unsigned 64-bit integer), read in that order, each
// failure reported for its argument.
struct GenerationArguments {
  compiler::GenerationOptions default_options = compiler::GenerationOptions::standard();
  compiler::GenerationOptionsMap options;
  std::optional<std::uint64_t> seed;
};
GenerationArguments extract_generation_arguments(PyObject* default_options, PyObject* options, PyObject* seed);

// Referenced by the extension module so that the linker keeps the methods
// of problem_random.cpp, which register themselves on Problem.
void link_problem_random();

}  // namespace corvane::python
