// The parts of the parsers that the definition parser shares with the type
// parser: the type parser at a token position, and the failure report.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "vornith/token.h"
#include "vornith/type_expr.h"

namespace vornith {

// Parses one type starting at tokens[pos] and leaves pos after it.
TypeExpr parse_type_at(const std::vector<Token>& tokens, std::size_t& pos);

// Throws corvane::InternalError naming the token's byte offset.
[[noreturn]] void parse_failure(const Token& at, std::string_view what);

}  // namespace vornith
