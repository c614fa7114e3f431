// The name order of listings, with its full Unicode lower-case mapping.
#include "corvane_ast/name_order.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "corvane_ast/lowercase_tables.h"

namespace corvane::ast {
// A named namespace of its own: the directory's sources are compiled in
// batches, and the debug writer has an append_utf8 of its own.
namespace name_order_detail {
namespace {

// UTF-8 decoding that never fails: a malformed byte stands for itself as a
// code point the tables do not map, so it is copied through unchanged.
struct Decoded {
  char32_t cp;
  std::size_t length;
  // Needed beside cp because a malformed byte lies in 0x80 to 0xFF, where real code points lie
  // too; callers test this flag before they look in a table.
  bool valid;
};

// Needs i < s.size(). The bytes CE A3 give (0x0E << 6) | 0x23 = 0x3A3, length 2.
Decoded decode_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  auto cont = [&](std::size_t k) {
    // The bounds test comes first, so a sequence cut off by the end of the text falls through to
    // the one-byte invalid result.
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]) & 0x3F); };
  if (b0 < 0x80) return {b0, 1, true};
  if ((b0 & 0xE0) == 0xC0 && cont(1)) return {(static_cast<char32_t>(b0 & 0x1F) << 6) | byte(1), 2, true};
  if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
    return {(static_cast<char32_t>(b0 & 0x0F) << 12) | (byte(1) << 6) | byte(2), 3, true};
  }
  if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
    return {(static_cast<char32_t>(b0 & 0x07) << 18) | (byte(1) << 12) | (byte(2) << 6) | byte(3), 4, true};
  }
  return {b0, 1, false};
}

// The inverse of the decoding: 0x3C2 becomes 0xC0 | 0x0F and 0x80 | 0x02, the bytes CF 82.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Needs ranges sorted by first and not overlapping. The search finds the first range starting
// after cp, so only the one before it can hold cp: with 10-20 and 30-40, 25 is checked against 20
// and rejected, and 5 has no range before it.
bool in_ranges(const unicode_lower::CodeRange* ranges, std::size_t count, char32_t cp) {
  const unicode_lower::CodeRange* end = ranges + count;
  const auto* it = std::upper_bound(ranges, end, cp, [](char32_t c, const unicode_lower::CodeRange& r) {
    return c < r.first;
  });
  return it != ranges && cp <= (it - 1)->last;
}

bool is_cased(char32_t cp) { return in_ranges(unicode_lower::kCased, unicode_lower::kCasedCount, cp); }
bool is_case_ignorable(char32_t cp) {
  return in_ranges(unicode_lower::kCaseIgnorable, unicode_lower::kCaseIgnorableCount, cp);
}

// Binary search, so the rows must ascend by code point. Null means that the code point has no row
// and stays as it is.
const unicode_lower::LowerMapping* lower_mapping(char32_t cp) {
  const unicode_lower::LowerMapping* begin = unicode_lower::kLowerMappings;
  const unicode_lower::LowerMapping* end = begin + unicode_lower::kLowerMappingCount;
  const auto* it = std::lower_bound(begin, end, cp, [](const unicode_lower::LowerMapping& m, char32_t c) {
    return m.code_point < c;
  });
  return it != end && it->code_point == cp ? it : nullptr;
}

// Decoded up front because final_sigma looks both ways from a position. Each length is at least 1,
// so the loop ends, and the lengths add up to s.size(), which to_lower relies on for its offsets.
std::vector<Decoded> decode_all(std::string_view s) {
  std::vector<Decoded> out;
  for (std::size_t i = 0; i < s.size();) {
    Decoded d = decode_at(s, i);
    out.push_back(d);
    i += d.length;
  }
  return out;
}

// Final_Sigma: a cased letter (skipping case-ignorable ones) before the
// sigma, and none after it.
bool final_sigma(const std::vector<Decoded>& cps, std::size_t at) {
  bool before = false;
  // Visits at - 1 down to 0 without wrapping the unsigned index; a sigma at position 0 skips the
  // loop and is not final.
  for (std::size_t k = at; k-- > 0;) {
    if (!cps[k].valid) break;
    // Tested before is_cased, so a code point in both tables is skipped rather than taken as the
    // deciding letter.
    if (is_case_ignorable(cps[k].cp)) continue;
    before = is_cased(cps[k].cp);
    break;
  }
  if (!before) return false;
  for (std::size_t k = at + 1; k < cps.size(); ++k) {
    // A malformed byte ends the word, just as the end of the text does.
    if (!cps[k].valid) return true;
    if (is_case_ignorable(cps[k].cp)) continue;
    return !is_cased(cps[k].cp);
  }
  return true;
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const std::vector<Decoded> cps = decode_all(text);
  // Byte position of cps[k] in text; every branch below must leave it to the single advance at the
  // end of the loop.
  std::size_t offset = 0;
  for (std::size_t k = 0; k < cps.size(); ++k) {
    const Decoded& d = cps[k];
    if (!d.valid) {
      out.push_back(text[offset]);
    } else if (d.cp == U'\u03A3' && final_sigma(cps, k)) {
      // Decided before the table lookup, because a row depends on the code point alone and cannot
      // see its neighbours.
      append_utf8(out, U'\u03C2');
    } else if (const auto* m = lower_mapping(d.cp)) {
      // One code point can become several: U+0130 maps to i followed by U+0307, so the result can
      // outgrow the reserved size.
      for (std::uint8_t j = 0; j < m->length; ++j) append_utf8(out, m->lower[j]);
    } else {
      out.append(text.substr(offset, d.length));
    }
    offset += d.length;
  }
  return out;
}

}  // namespace
}  // namespace name_order_detail

// The original text breaks ties between names that differ only in case: "Ab" and "ab" share the
// first part, and "Ab" sorts first because 0x41 < 0x61.
std::pair<std::string, std::string> name_sort_key(Symbol name) {
  std::string_view text = name.str();
  return {name_order_detail::to_lower(text), std::string(text)};
}

// Builds both keys anew on each call. Only names with identical text compare as equivalent, since
// the second part is the text itself.
bool name_less(Symbol a, Symbol b) { return name_sort_key(a) < name_sort_key(b); }

}  // namespace corvane::ast
