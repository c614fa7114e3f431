// The error code table, built and sorted at compile time from error_codes.def.
#include "support/error_code_table.h"

#include <algorithm>
#include <array>
#include <string>

#include "support/internal_error.h"

namespace corvane {

namespace {

// Expands the rows of error_codes.def into an array that is sorted and checked during compilation,
// so look-ups at run time only read constant data. The sort, the check for distinct codes and the
// binary search all use this one ordering, and the search finds rows only while they agree on it.
// A missing code is nullptr from find_error_code_row, which error_code_row turns into an
// InternalError.
constexpr bool row_less(const ErrorCodeRow& a, const ErrorCodeRow& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return a.number < b.number;
}

constexpr std::array<ErrorCodeRow, kErrorCodeCount> sorted_rows() {
  std::array<ErrorCodeRow, kErrorCodeCount> rows = {{
#define CORVANE_ERROR_CODE(Prefix, Number, Enum, Variant, Kind, Internal) \
  {Prefix, Number, #Enum, #Variant, ExceptionKind::Kind, Internal},
#include "support/error_codes.def"
  }};
  std::sort(rows.begin(), rows.end(), row_less);
  return rows;
}

constexpr std::array<ErrorCodeRow, kErrorCodeCount> kRows = sorted_rows();

constexpr bool codes_distinct() {
  for (const ErrorCodeRow& row : kRows) {
    // Too few rows in the .def leave value-initialised ones with an empty prefix, which this test
    // catches.
    if (row.prefix.size() != 2) return false;
  }
  for (std::size_t i = 1; i < kRows.size(); ++i) {
    // In a sorted array equal codes are neighbours, so a strict increase from row to row proves
    // them distinct.
    if (!row_less(kRows[i - 1], kRows[i])) return false;
  }
  return true;
}
static_assert(codes_distinct(), "error_codes.def has fewer rows than kErrorCodeCount, or two rows share a code");

}  // namespace

std::span<const ErrorCodeRow> error_code_table() { return kRows; }

const ErrorCodeRow* find_error_code_row(std::string_view prefix, std::uint32_t number) {
  // Only prefix and number take part in the comparison; the other values are fillers.
  ErrorCodeRow key{prefix, number, {}, {}, ExceptionKind::RuntimeError, false};
  auto it = std::lower_bound(kRows.begin(), kRows.end(), key, row_less);
  // lower_bound stops at the first row not below the key, which for an absent code is its
  // successor or the end.
  if (it == kRows.end() || it->prefix != prefix || it->number != number) return nullptr;
  return &*it;
}

const ErrorCodeRow& error_code_row(const ErrorCode& code) {
  if (const ErrorCodeRow* row = find_error_code_row(code.prefix, code.number)) return *row;
  throw InternalError("no error code " + code.text() + " in the code table");
}

std::string_view exception_kind_name(ExceptionKind kind) {
  // Indexed by the enum's value, so the names must stay in the order of ExceptionKind.
  static constexpr std::array<std::string_view, kExceptionKindCount> kNames = {
      "RuntimeError", "ValueError",    "BuiltinTypeError", "SyntaxError",  "StopIteration",
      "ModelingError", "TypeError",    "CompileError",     "ProtobufError",
  };
  auto index = static_cast<std::size_t>(kind);
  if (index >= kNames.size()) throw InternalError("exception kind out of range");
  return kNames[index];
}

}  // namespace corvane
