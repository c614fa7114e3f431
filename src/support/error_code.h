// ErrorCode, the family prefix and number of an error that reaches Python,
// and ExceptionKind, the Python exception class it is raised as.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

struct ErrorCode {
  std::string_view prefix;  // two letters: "MD", "TE", "IE", ...
  std::uint32_t number = 0;

  // "E-" + prefix + the number padded with zeros to four digits: "E-MD0005".
  std::string text() const {
    std::string digits = std::to_string(number);
    std::string out = "E-";
    out += prefix;
    if (digits.size() < 4) out.append(4 - digits.size(), '0');
    out += digits;
    return out;
  }
  friend bool operator==(const ErrorCode&, const ErrorCode&) = default;
};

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
