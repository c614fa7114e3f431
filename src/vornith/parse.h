// The parsers of the declaration syntax. Both keep their own stack of open
// nodes instead of recursing, so nesting depth is bounded by memory alone.
// A text that does not parse throws corvane::InternalError naming the byte
// offset where parsing stopped: every definition is fixed in the code, so a
// failure is a defect, never user input.
#pragma once

#include <string_view>

#include "vornith/type_definition.h"
#include "vornith/type_expr.h"

namespace vornith {

// Attributes, `pub`, then `struct` or `enum` with its name, parameters and
// body; nothing may follow.
TypeDefinition parse_type_definition(std::string_view text);

// One type expression and nothing after it.
TypeExpr parse_type(std::string_view text);

}  // namespace vornith
