// Telling an array shape from a key set in one parameter argument: the
// dimensions of a tuple, a whole-shape expression, or the keys of a
// dictionary; and the bounded form a decision variable needs.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_model/key_spec.h"
#include "corvane_model/model_error.h"

namespace corvane::model {

struct ShapeArgument {
  // One index entry per axis, from the components of a tuple.
  struct Dimensions {
    std::vector<PartialKeyElement> entries;
  };
  // One expression that yields all dimensions: a one-axis array of naturals.
  struct ShapeExpr {
    ast::LExpr expr;
  };
  struct Keys {
    DictKeyExpression keys;
  };
  std::variant<Dimensions, ShapeExpr, Keys> v;
};

// A typed expression whose type is at most a one-axis array of naturals;
// nothing otherwise.
std::optional<ast::LExpr> check_shape_expr(ast::LExpr typed);
// One index entry per component of a tuple-typed expression: a natural
// component bounds a range, label sets give their label, texts, literal
// texts and static integer kinds give themselves. Nothing as soon as one
// component is none of these.
std::optional<std::vector<PartialKeyElement>> tuple_dimensions(const ast::LExpr& typed);
// The dimension expressions of a tuple-typed expression: e[0], e[1], ...
// typed by subscript resolution; components that are no dimension are
// passed over; a resolution failure ends the sequence.
Result<std::vector<ast::LExpr>, ModelErrorWithStack> split_tuple_components(const ast::LExpr& typed);

// Infers the expression: a tuple gives Dimensions, a shape expression
// ShapeExpr; anything else (also a failed inference) is taken as a key set,
// whose failure alone is reported.
Result<ShapeArgument, ModelErrorWithStack> interpret_shape_argument(typing::TypingContext& ctx,
                                                                    const ast::LExpr& expr);
// Every index entry bounded (strings and bare scalar kinds refused); keys and
// shape expressions pass unchanged.
Result<ShapeArgument, typing::ConversionError> bounded_shape_argument(ShapeArgument arg);

}  // namespace corvane::model
