// JaggedArrayError: the failure of stacking jagged sub-arrays whose numbers
// of levels differ (E-CE0500, internal: the evaluator checks the levels of
// what it stacks, so users meet it only through a broken invariant).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "support/error_code.h"

namespace corvane::model {

struct JaggedArrayError {
  // The number of levels of every sub-array, in order.
  struct NonUniformDimensions {
    std::vector<std::uint64_t> dims;
    friend bool operator==(const NonUniformDimensions&, const NonUniformDimensions&) = default;
  };
  std::variant<NonUniformDimensions> v;

  static JaggedArrayError non_uniform_dimensions(std::vector<std::uint64_t> dims) {
    return {NonUniformDimensions{std::move(dims)}};
  }

  std::string_view variant_name() const { return "NonUniformDimensions"; }
  ErrorCode code() const { return ErrorCode{"CE", 500}; }
  ExceptionKind exception_kind() const { return ExceptionKind::ValueError; }
  bool is_internal() const { return true; }
  std::string_view title() const;
  std::string message() const;
  friend bool operator==(const JaggedArrayError&, const JaggedArrayError&) = default;
};

// NonUniformDimensions { dims: [2, 1] }
void write_debug(ast::DebugOut& o, const JaggedArrayError& e);

}  // namespace corvane::model
