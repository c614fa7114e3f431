// generate_random_data: random instance data for every placeholder and the
// labels of every category label of a namespace, drawn inside per-name
// generation options, so that the data evaluates with the problem like
// data a user supplies. Definitions are visited in dependency order over a
// compiler record that holds what was generated so far, so shapes, natural
// bounds and key sets may refer to earlier placeholders. All draws come
// from one GenerationRng: a seed reproduces the data bit for bit.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "corvane_model/namespace.h"
#include "corvane_model/placeholder.h"
#include "corvane_model/placeholder_value.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/errors/instance_generation_error.h"
#include "corvane_zelqa_compiler/generation/generation_options.h"
#include "corvane_zelqa_compiler/generation/generation_rng.h"
#include "support/result.h"
#include "support/symbol.h"

namespace corvane::compiler {

// The declarations generation follows, by placeholder name.
using PlaceholderSchemas = tsl::ordered_map<Symbol, model::Placeholder>;
// Every placeholder of a namespace under its name.
PlaceholderSchemas placeholder_schemas(const model::Namespace& ns);

struct GeneratedData {
  // Placeholders in the order they were generated.
  std::vector<std::pair<Symbol, model::PlaceholderValue>> placeholders;
  // Category labels in declaration order, each with its label list
  // (repeats kept).
  std::vector<std::pair<Symbol, std::vector<std::string>>> category_labels;
};

// More elements than the element budget allows; raised before anything of
// that size is allocated.
class GenerationTooLarge : public std::bad_alloc {
 public:
  GenerationTooLarge(Symbol name, std::uint64_t count);
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Elements one run may generate: a quarter of physical memory at 80 bytes
// an element, unless a test set another figure.
std::uint64_t generation_element_budget();
// Test hook: the budget to use instead (nothing restores the machine's),
// kept in the process environment so that every module linking this
// library sees it. Returns the previous setting.
std::optional<std::uint64_t> set_generation_element_budget_for_testing(std::optional<std::uint64_t> budget);

// Without a seed, the generator is seeded from system randomness. A
// placeholder without an entry in `options` uses `default_options` whole; a
// category label without one fails with MissingCategoryLabel. Fails at the
// first error with the frames of the step that failed; a key element that
// cannot be enumerated is an InternalError.
Result<GeneratedData, CompileError> generate_random_data(const PlaceholderSchemas& schemas, const model::Namespace& ns,
                                                         std::optional<std::uint64_t> seed,
                                                         const GenerationOptions& default_options,
                                                         GenerationOptionsMap options);

// One element of a resolved type inside the value range; the failure has
// no frames yet.
Result<model::ElementValue, InstanceGenerationError> generate_element(const ValueRange& range, GenerationRng& rng,
                                                                      const model::ResolvedDtype& type);

}  // namespace corvane::compiler
