// The string-quoting routine shared by the text and debug forms, and the
// two float formats.
#include "support/print_quote.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "support/print_unicode.h"

namespace corvane {
namespace {

// The table must be sorted by `lo` with disjoint ranges: the search finds the first range starting
// above `c`, so only the one before it can hold `c`.
bool in_ranges(const unicode::UnicodeRange* table, std::size_t size, char32_t c) {
  const auto* end = table + size;
  const auto* it = std::upper_bound(table, end, c, [](char32_t x, const unicode::UnicodeRange& r) { return x < r.lo; });
  // When every range starts above `c`, or the table is empty, there is no earlier range to read.
  return it != table && c <= (it - 1)->hi;
}

// One past the last code point, U+10FFFF, so no valid sequence decodes to it.
constexpr char32_t kInvalid = 0x110000;

// Decodes one UTF-8 sequence at s[i]; an invalid or truncated sequence
// yields kInvalid and consumes one byte.
char32_t decode_utf8(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // The lead byte gives the length; a stray continuation byte (0x80 to 0xBF) or 0xF8 and above
  // gives 0.
  int len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return kInvalid;
  }
  // Keeps the lead byte's payload bits. E2 82 AC has length 3, so the mask is 0x0F: 0x2, then
  // 0x82, then 0x20AC.
  char32_t c = b0 & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the byte that broke the sequence is decoded again and
      // may be a valid character.
      ++i;
      return kInvalid;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // The smallest code point that needs each length, indexed by `len`. It rejects overlong forms:
  // C0 80 decodes to 0, below 0x80.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kInvalid;
  }
  i += len;
  return c;
}

void append_hex_escape(std::string& out, char32_t c) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(c), 16);
  out += "\\u{";
  out.append(buf, r.ptr);
  out += '}';
}

}  // namespace

void append_lossy_utf8(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t start = i;
    if (decode_utf8(bytes, i) == kInvalid) {
      out += "\xEF\xBF\xBD";
      continue;
    }
    out.append(bytes.substr(start, i - start));
  }
}

namespace {

// The shortest digits that read back to |x| (x finite and non-zero), with
// the decimal exponent of the first digit: |x| = d0.d1d2... * 10^exp.
struct ShortestDigits {
  std::string digits;
  int exp = 0;
};

// Without a precision, to_chars writes the shortest text that reads back. For 1.5e-5 that is
// "1.5e-05", split into digits "15" and exponent -5.
ShortestDigits shortest_digits(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
  std::string_view s(buf, r.ptr - buf);
  std::size_t e = s.find('e');
  ShortestDigits d;
  for (char ch : s.substr(0, e))
    if (ch != '.') d.digits.push_back(ch);
  d.exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  return d;
}

// Positional notation of the digits; `min_fraction` digits after the point
// at least (0: no point for an integral value).
std::string positional(const ShortestDigits& d, bool negative, bool min_one_fraction_digit) {
  std::string out;
  if (negative) out += '-';
  std::string frac;
  if (d.exp >= 0) {
    // Digits "15" with exponent 3 give four integer places, "1500"; with exponent 0 they split
    // into "1" and "5".
    std::size_t int_len = static_cast<std::size_t>(d.exp) + 1;
    if (d.digits.size() <= int_len) {
      out += d.digits;
      out.append(int_len - d.digits.size(), '0');
    } else {
      out += d.digits.substr(0, int_len);
      frac = d.digits.substr(int_len);
    }
  } else {
    out += '0';
    // Digits "15" with exponent -3 get two leading zeros, giving 0.0015.
    frac.assign(static_cast<std::size_t>(-d.exp - 1), '0');
    frac += d.digits;
  }
  if (frac.empty() && min_one_fraction_digit) frac = "0";
  if (!frac.empty()) {
    out += '.';
    out += frac;
  }
  return out;
}

}  // namespace

bool is_printable(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c < 0x7F;
  return !in_ranges(unicode::kNotPrintable, unicode::kNotPrintableSize, c);
}

bool is_grapheme_extend(char32_t c) {
  return in_ranges(unicode::kGraphemeExtend, unicode::kGraphemeExtendSize, c);
}

void quote_debug_string(std::string& out, std::string_view s, char quote) {
  out.reserve(out.size() + s.size() + 2);
  out += quote;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t start = i;
    char32_t c = decode_utf8(s, i);
    switch (c) {
      case U'\t': out += "\\t"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\0': out += "\\0"; continue;
      case U'\\': out += "\\\\"; continue;
      default: break;
    }
    if (c == static_cast<char32_t>(quote)) {
      out += '\\';
      out += quote;
      continue;
    }
    if (c == kInvalid) {
      append_hex_escape(out, 0xFFFD);
      continue;
    }
    // Extending characters are escaped even when printable, as they would combine with the
    // character before them. None lies below U+0300, so lower ones skip that search.
    if ((c >= 0x300 && is_grapheme_extend(c)) || !is_printable(c)) {
      append_hex_escape(out, c);
      continue;
    }
    out.append(s.substr(start, i - start));
  }
  out += quote;
}

std::string quoted(std::string_view s, char quote) {
  std::string out;
  quote_debug_string(out, s, quote);
  return out;
}

std::string format_float_debug(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // The sign bit, unlike `x < 0`, also tells -0.0 from 0.0.
  bool negative = std::signbit(x);
  // Zero must leave here: shortest_digits needs a non-zero value, and the small-magnitude test
  // below would catch it.
  if (x == 0) return negative ? "-0.0" : "0.0";
  ShortestDigits d = shortest_digits(x);
  double mag = std::fabs(x);
  if (mag >= 1e16 || mag < 1e-4) {
    std::string out = negative ? "-" : "";
    out += d.digits[0];
    if (d.digits.size() > 1) {
      out += '.';
      // Appends the digits from index 1 on, so "15" with exponent -5 becomes 1.5e-5.
      out.append(d.digits, 1);
    }
    out += 'e';
    out += std::to_string(d.exp);
    return out;
  }
  return positional(d, negative, true);
}

std::string format_float_fixed(double x, std::size_t precision) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // Exact decimal expansion rounded to `precision` places: to_chars with a
  // precision gives exactly that for std::chars_format::fixed.
  std::string buf(400 + precision, '\0');
  // A double has at most 309 integer digits, so 400 extra bytes leave room for them, the sign and
  // the point.
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, static_cast<int>(precision));
  buf.resize(r.ptr - buf.data());
  return buf;
}

std::string format_float_positional(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  bool negative = std::signbit(x);
  if (x == 0) return negative ? "-0" : "0";
  // No magnitude switches to an exponent here: 1e16 prints as 1 and sixteen zeros, and 3.0 as "3".
  return positional(shortest_digits(x), negative, false);
}

}  // namespace corvane
