// Conversions and names of constraint senses.
#include "corvane_model/constraint_sense.h"

namespace corvane::model {

// Translates between the operators of expressions and the three senses a constraint can have, and
// gives each sense two spellings. The two directions fail differently: an operator with no
// matching sense comes back as an error value the caller can report, while a sense outside the
// enum throws an internal error. For an accepted operator the two conversions are inverses, so Leq
// becomes LessThanEq and then Leq again.
Result<ConstraintSense, typing::ConversionError> constraint_sense_from(ast::ComparisonOp op) {
  switch (op) {
    case ast::ComparisonOp::Eql:
      return ConstraintSense::Equal;
    case ast::ComparisonOp::Leq:
      return ConstraintSense::LessThanEq;
    case ast::ComparisonOp::Geq:
      return ConstraintSense::GreaterThanEq;
    default:
      return err(typing::ConversionError{typing::conv::InvalidConstraintSense{op}});
  }
}

ast::ComparisonOp comparison_op_of(ConstraintSense s) {
  switch (s) {
    case ConstraintSense::Equal:
      return ast::ComparisonOp::Eql;
    case ConstraintSense::LessThanEq:
      return ast::ComparisonOp::Leq;
    case ConstraintSense::GreaterThanEq:
      return ast::ComparisonOp::Geq;
  }
  // Reached only by a value outside the three enumerators, such as a bad cast; without it control
  // would run off the end of a non-void function.
  throw InternalError("constraint sense out of range");
}

std::string_view sense_member_name(ConstraintSense s) {
  switch (s) {
    case ConstraintSense::Equal:
      return "EQUAL";
    case ConstraintSense::LessThanEq:
      return "LESS_THAN_EQUAL";
    case ConstraintSense::GreaterThanEq:
      return "GREATER_THAN_EQUAL";
  }
  throw InternalError("constraint sense out of range");
}

void write_debug(ast::DebugOut& o, ConstraintSense s) {
  switch (s) {
    case ConstraintSense::Equal:
      o.unit("Equal");
      return;
    case ConstraintSense::LessThanEq:
      o.unit("LessThanEq");
      return;
    case ConstraintSense::GreaterThanEq:
      o.unit("GreaterThanEq");
      return;
  }
  throw InternalError("constraint sense out of range");
}

}  // namespace corvane::model
