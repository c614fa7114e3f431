// The standard generation options and the default size range.
#include "corvane_zelqa_compiler/generation/generation_options.h"

namespace corvane::compiler {

GenerationOptions GenerationOptions::standard() {
  return GenerationOptions{std::nullopt, ValueRange{RangeBound<double>::included(-5.0), RangeBound<double>::included(5.0)},
                           std::nullopt};
}

SizeRange default_size_range() {
  return SizeRange{RangeBound<std::uint64_t>::included(1), RangeBound<std::uint64_t>::included(5)};
}

}  // namespace corvane::compiler
