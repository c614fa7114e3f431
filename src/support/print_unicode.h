// The generated Unicode property tables (gen_unicode_tables.py): sorted,
// disjoint, inclusive code-point ranges.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane::unicode {

struct UnicodeRange {
  std::uint32_t lo;
  std::uint32_t hi;
};

// Code points of the categories Cc, Cf, Cs, Co, Cn, Zl, Zp and Zs.
extern const UnicodeRange kNotPrintable[];
extern const std::size_t kNotPrintableSize;
// Code points with the Grapheme_Extend property.
extern const UnicodeRange kGraphemeExtend[];
extern const std::size_t kGraphemeExtendSize;

}  // namespace corvane::unicode
