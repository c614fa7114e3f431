// The generated Unicode tables of the full lower-case mapping (see
// gen_lowercase_table.py): one row per code point whose mapping differs,
// and the Cased and Case_Ignorable ranges the Final_Sigma rule reads.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane::ast::unicode_lower {

struct LowerMapping {
  char32_t code_point;
  char32_t lower[3];
  std::uint8_t length;
};

struct CodeRange {
  char32_t first;
  char32_t last;  // inclusive
};

extern const LowerMapping kLowerMappings[];
extern const std::size_t kLowerMappingCount;
extern const CodeRange kCased[];
extern const std::size_t kCasedCount;
extern const CodeRange kCaseIgnorable[];
extern const std::size_t kCaseIgnorableCount;

}  // namespace corvane::ast::unicode_lower
