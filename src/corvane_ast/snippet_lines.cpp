// The numbered-lines-and-carets block of error messages.
#include "corvane_ast/snippet_lines.h"

#include <vector>

namespace corvane::ast {
namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::uint64_t leading_spaces(std::string_view line) {
  std::uint64_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

// `to` - `from`, or 0 when that would be negative.
std::uint64_t count_between(std::uint64_t from, std::uint64_t to) { return to > from ? to - from : 0; }

}  // namespace

std::size_t decimal_digits(std::uint64_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

std::string format_snippet_lines(std::string_view text, SrcLoc start, SrcLoc end, std::size_t width,
                                 std::string_view separator) {
  std::string out;
  std::vector<std::string_view> lines = split_lines(text);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string_view line = lines[k];
    std::uint64_t n = start.line + k;
    std::string number = std::to_string(n);
    std::string prefix = "    ";
    if (number.size() < width) prefix.append(width - number.size(), '0');
    prefix += number;
    prefix += "  |  ";

    std::uint64_t spaces = 0;
    std::uint64_t stop = 0;  // the byte after the last caret
    if (n == start.line) {
      spaces = start.column;
      stop = end.line <= start.line ? end.column : line.size();
    } else {
      spaces = leading_spaces(line);
      stop = n >= end.line ? end.column : line.size();
    }
    std::uint64_t carets = count_between(spaces, stop);

    if (k != 0) out += separator;
    out += prefix;
    out += line;
    out += separator;
    out.append(prefix.size(), ' ');
    // The start column comes from the span and can be far past a shortened
    // line: at most the line's own width of spaces is worth showing then.
    if (carets == 0 && spaces > line.size()) spaces = line.size();
    out.append(spaces, ' ');
    out.append(carets, '^');
  }
  return out;
}

}  // namespace corvane::ast
