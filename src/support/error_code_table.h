// The table of all error codes that reach Python (error_codes.def), sorted by
// prefix and number, with look-ups by code. Error types answer their class
// and internal flag themselves; the table is what they are checked against
// and what the catalogue and documentation list.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "support/error_code.h"

namespace corvane {

struct ErrorCodeRow {
  std::string_view prefix;
  std::uint32_t number = 0;
  std::string_view enum_name;
  std::string_view variant_name;
  ExceptionKind kind = ExceptionKind::RuntimeError;
  bool internal = false;

  ErrorCode code() const { return ErrorCode{prefix, number}; }
};

inline constexpr std::size_t kErrorCodeCount = 152;

// Every row, ordered by prefix (byte order) and then number.
std::span<const ErrorCodeRow> error_code_table();
// The row of a code, or nullptr when no error has that code.
const ErrorCodeRow* find_error_code_row(std::string_view prefix, std::uint32_t number);
// The row of a code the system raises; an unknown code is an InternalError.
const ErrorCodeRow& error_code_row(const ErrorCode& code);

// The name of an exception kind: "RuntimeError", "BuiltinTypeError", ...
std::string_view exception_kind_name(ExceptionKind kind);

}  // namespace corvane
