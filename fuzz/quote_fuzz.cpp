// Fuzz target: the string-quoting routine of the text and debug forms, on
// bytes from outside (names and strings come from the user's Python code).
// The quoted form is valid UTF-8 between the quotes, with no raw control
// character and no unescaped quote.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/print_quote.h"
#include "fuzz_check.h"

namespace {

using corvane::fuzz::require;

// Length of the UTF-8 sequence at s[i], 0 when it is not well-formed.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  auto continuation = [&](std::size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
  unsigned char b = byte(i);
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return continuation(i + 1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (!continuation(i + 1) || !continuation(i + 2)) return 0;
    if (b == 0xE0 && byte(i + 1) < 0xA0) return 0;   // overlong
    if (b == 0xED && byte(i + 1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) return 0;
    if (b == 0xF0 && byte(i + 1) < 0x90) return 0;  // overlong
    if (b == 0xF4 && byte(i + 1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

void check_quoted(std::string_view input, char quote) {
  const std::string out = corvane::quoted(input, quote);
  require(out.size() >= 2 && out.front() == quote && out.back() == quote, "not enclosed in quotes");
  const std::string_view body = std::string_view(out).substr(1, out.size() - 2);
  bool escaped = false;
  for (std::size_t i = 0; i < body.size();) {
    const std::size_t n = utf8_length(body, i);
    require(n != 0, "the quoted form is not valid UTF-8");
    const unsigned char c = static_cast<unsigned char>(body[i]);
    require(!(n == 1 && (c < 0x20 || c == 0x7F)), "a raw control character in the quoted form");
    if (!escaped) require(body[i] != quote, "an unescaped quote inside the quoted form");
    escaped = !escaped && body[i] == '\\';
    i += n;
  }
  require(!escaped, "the quoted form ends in a lone backslash");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_quoted(input, '"');
  check_quoted(input, '\'');
  return 0;
}
