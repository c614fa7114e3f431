// The choice of k distinct indices among 0 .. n-1 for the keys of a
// generated partial dictionary: Floyd's procedure, a partial shuffle or
// rejection, picked by n and k at fixed single-precision thresholds, so the
// indices (and their order) are the same for a seed on every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane_zelqa_compiler/generation/generation_rng.h"

namespace corvane::compiler {

// The indices in the order produced. k > n is an InternalError ("`amount`
// of samples must be less than or equal to `length`").
std::vector<std::uint64_t> index_subset(std::uint64_t n, std::uint64_t k, GenerationRng& rng);

}  // namespace corvane::compiler
