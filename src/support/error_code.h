// ErrorCode, the family prefix, number and severity of an error that reaches
// Python, with its text form and documentation address, and ExceptionKind,
// the Python exception class it is raised as.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/error_addresses.h"

namespace corvane {

struct ErrorCode {
  std::string_view prefix;  // two letters: "MD", "TE", "IE", ...
  std::uint32_t number = 0;
  std::uint8_t severity = 0;  // 0 is an error; anything else a warning

  // The severity letter ("E", or "W" for a warning), "-", the prefix and the
  // number zero-padded to at least four digits: "E-MD0005", "E-TE12345".
  void append_text(std::string& out) const {
    std::string digits = std::to_string(number);
    out += severity == 0 ? 'E' : 'W';
    out += '-';
    out += prefix;
    if (digits.size() < 4) out.append(4 - digits.size(), '0');
    out += digits;
  }
  std::string text() const {
    std::string out;
    append_text(out);
    return out;
  }
  friend bool operator==(const ErrorCode&, const ErrorCode&) = default;
};

// The documentation page of a code: the base address, then
// "/en/stable/error_codes/error/", the code text and ".html".
inline std::string doc_url(const ErrorCode& code) {
  std::string out(kDocumentationBaseUrl);
  out += "/en/stable/error_codes/error/";
  code.append_text(out);
  out += ".html";
  return out;
}

// The Python class of an exception; the values are fixed, in this order.
enum class ExceptionKind : std::uint8_t {
  RuntimeError,    // built-in RuntimeError
  ValueError,      // built-in ValueError
  BuiltinTypeError,  // built-in TypeError
  SyntaxError,     // built-in SyntaxError
  StopIteration,   // built-in StopIteration
  ModelingError,   // the module's ModelingError
  TypeError,       // the module's own TypeError class
  CompileError,    // the module's CompileError
  ProtobufError,   // the module's ProtobufError
};
inline constexpr std::size_t kExceptionKindCount = 9;

}  // namespace corvane
