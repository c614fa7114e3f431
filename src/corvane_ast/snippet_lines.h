// Numbered source lines with caret rows under the columns a span covers:
// the snippet block of error messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "corvane_ast/src_span.h"

namespace corvane::ast {

// The number of decimal digits of `n` (1 for 0).
std::size_t decimal_digits(std::uint64_t n);

// The lines of `text` (split at "\n", one "\r" before it dropped, a lone
// "\r" kept, no empty last line), the k-th numbered start.line + k in a
// gutter of `width` zero-padded digits, each followed by a caret row under
// the bytes the span covers on it; rows joined by `separator`. A caret count
// that would be negative (a line shorter than the start column, an end
// before the start) gives a row of spaces only. An empty text gives "".
std::string format_snippet_lines(std::string_view text, SrcLoc start, SrcLoc end, std::size_t width,
                                 std::string_view separator);

}  // namespace corvane::ast
