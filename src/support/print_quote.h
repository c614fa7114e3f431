// The one string-quoting routine of the text and debug forms, and the two
// float formats. Which characters are escaped follows the Unicode tables
// generated at build time (gen_unicode_tables.py).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

// Appends `s` (UTF-8) between `quote` characters: tab, line feed, carriage
// return and NUL as \t \n \r \0, the backslash and the quote character
// backslash-escaped, non-printable and grapheme-extending characters as
// \u{hex}; everything else as it is. Invalid UTF-8 bytes print as \u{fffd}.
void quote_debug_string(std::string& out, std::string_view s, char quote = '"');
std::string quoted(std::string_view s, char quote = '"');

// Appends `bytes` as UTF-8, each invalid or truncated sequence replaced by
// U+FFFD, so that text from the system (file names, error texts) shows
// without breaking the output's encoding.
void append_lossy_utf8(std::string& out, std::string_view bytes);

// Whether a code point prints as itself inside a quoted string.
bool is_printable(char32_t c);
// Whether a code point extends a grapheme cluster (combining marks etc.).
bool is_grapheme_extend(char32_t c);

// The debug float form: NaN, inf, -inf; scientific when |x| >= 1e16 or
// 0 < |x| < 1e-4 (1e16, 1.5e-5); otherwise plain with at least one digit
// after the point (1.0, 0.0001, -0.0). Shortest digits that read back.
std::string format_float_debug(double x);
// Plain decimal rounded to exactly `precision` digits after the point.
std::string format_float_fixed(double x, std::size_t precision);
// The text form of a float literal: positional notation, shortest digits
// that read back.
std::string format_float_positional(double x);

}  // namespace corvane
