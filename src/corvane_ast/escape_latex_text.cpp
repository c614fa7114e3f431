// Escaping of plain text for LaTeX.
#include "corvane_ast/escape_latex_text.h"

namespace corvane::ast {

// Builds the escaped text in a new string by looking up one byte at a time; an empty lookup result
// means the byte is copied unchanged. The overload taking an rvalue ends in the same loop.
std::string_view latex_escape_of(char c) {
  switch (c) {
    case '#': return "\\#";
    case '$': return "\\$";
    case '%': return "\\%";
    case '&': return "\\&";
    case '{': return "\\{";
    case '}': return "\\}";
    // The empty group keeps the next character from becoming the accent's argument: a^b gives
    // a\^{}b.
    case '^': return "\\^{}";
    case '_': return "\\_{}";
    case '~': return "\\~{}";
    case '\\': return "\\textbackslash{}";
    default: return {};
  }
}

std::string escape_latex_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    std::string_view replacement = latex_escape_of(c);
    if (replacement.empty()) {
      out.push_back(c);
      continue;
    }
    out.append(replacement);
  }
  return out;
}

std::string escape_latex_text(std::string&& text) {
  std::string owned = std::move(text);
  return escape_latex_text(std::string_view(owned));
}

}  // namespace corvane::ast
