// ConstraintSense: the three comparisons a constraint may state, and their
// conversions from and to the comparison operators of expressions.
#pragma once

#include <cstdint>
#include <string_view>

#include "corvane_ast/debug.h"
#include "corvane_ast/operators.h"
#include "corvane_typing/conversion_error.h"
#include "support/result.h"

namespace corvane::model {

enum class ConstraintSense : std::uint8_t { Equal, LessThanEq, GreaterThanEq };

// == gives Equal, <= LessThanEq, >= GreaterThanEq; !=, < and > fail with
// InvalidConstraintSense naming the operator.
Result<ConstraintSense, typing::ConversionError> constraint_sense_from(ast::ComparisonOp op);
ast::ComparisonOp comparison_op_of(ConstraintSense s);

// "EQUAL", "LESS_THAN_EQUAL", "GREATER_THAN_EQUAL": the member names that
// Python and the constraint text show.
std::string_view sense_member_name(ConstraintSense s);

// Equal, LessThanEq, GreaterThanEq.
void write_debug(ast::DebugOut& o, ConstraintSense s);

}  // namespace corvane::model
