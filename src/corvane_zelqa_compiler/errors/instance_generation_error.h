// InstanceGenerationError: the failures of random instance-data generation
// (codes IG 0 to 4), carried by the compiler's error. Class and internal
// flag come from the code table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_ast/print_sink.h"
#include "corvane_model/placeholder.h"
#include "corvane_model/resolved_dtype.h"
#include "corvane_zelqa_compiler/domains/range_hints.h"
#include "support/error_code.h"
#include "support/symbol.h"

namespace corvane::compiler {

namespace instance_generation_error {
// A RangeNat type with bound 0; the bound's expression when known.
struct EmptyRangeNatTypeInRandomGeneration {
  std::optional<ast::LExpr> expression;
};
struct EmptyCategoryLabelTypeInRandomGeneration {
  Symbol name;
};
struct EmptyValueRangeInRandomGeneration {
  ValueRange range;
  model::ResolvedDtype dtype;
};
struct EmptySizeRangeInRandomGeneration {
  SizeRange range;
};
struct MissingPlaceholderSchema {
  Symbol name;
  model::Placeholder spec;
};
}  // namespace instance_generation_error

struct InstanceGenerationError {
  // Declaration order: the code is IG plus the index.
  std::variant<instance_generation_error::EmptyRangeNatTypeInRandomGeneration,
               instance_generation_error::EmptyCategoryLabelTypeInRandomGeneration,
               instance_generation_error::EmptyValueRangeInRandomGeneration,
               instance_generation_error::EmptySizeRangeInRandomGeneration,
               instance_generation_error::MissingPlaceholderSchema>
      v;

  std::string_view variant_name() const;
  ErrorCode code() const { return ErrorCode{"IG", static_cast<std::uint32_t>(v.index())}; }
  ExceptionKind exception_kind() const;
  bool is_internal() const;
  // The message; false when a write failed.
  bool fmt(ast::TextSink& out) const;
  std::string message() const;
};

// EmptyRangeNatTypeInRandomGeneration { expression: None }, ...
void write_debug(ast::DebugOut& o, const InstanceGenerationError& e);

}  // namespace corvane::compiler
