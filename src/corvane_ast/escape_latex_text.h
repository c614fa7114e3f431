// Escaping of plain text for LaTeX: the ten special characters become the
// sequences that typeset them literally; everything else is copied.
#pragma once

#include <string>
#include <string_view>

namespace corvane::ast {

std::string escape_latex_text(std::string_view text);
// Takes the text over and releases it once the escaped copy is made.
std::string escape_latex_text(std::string&& text);

// The replacement of one byte, or an empty view when the byte is copied as
// it is. Every special character is ASCII, and no byte of a multi-byte
// UTF-8 sequence is, so a byte-wise scan equals a scan by scalar values.
std::string_view latex_escape_of(char c);

}  // namespace corvane::ast
