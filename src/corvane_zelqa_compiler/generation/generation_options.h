// GenerationOptions: what random generation may draw for one placeholder
// or category label (a value range, an optional size range, optional
// keys), its standard value, and the options of a run by name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/domains/range_hints.h"

namespace corvane::compiler {

struct GenerationOptions {
  // Absent: sizes are drawn from default_size_range().
  std::optional<SizeRange> size;
  ValueRange value;
  // The labels of a category label, or the keys of a partial dictionary.
  std::optional<std::vector<std::string>> keys;

  // No size, the value range [-5, 5], no keys: the options of every
  // placeholder the caller gives none for.
  static GenerationOptions standard();
};

// [1, 5]: the sizes drawn where the options give no size range.
SizeRange default_size_range();

// The options of one run by name, in name order; generation takes each
// entry out when it uses it.
using GenerationOptionsMap = std::map<std::string, GenerationOptions>;

}  // namespace corvane::compiler
