// The compact JSON texts of numbers and strings inside subscript values and
// instance data: integers in decimal; floats in the shortest text that reads
// back to the same double, ".0" appended to an integral one, NaN and the
// infinities as null; strings with '"', '\\' and the control bytes escaped
// and every other byte (non-ASCII UTF-8 included) copied.
#pragma once

#include <string>
#include <string_view>

#include "corvane_ast/number.h"

namespace corvane::model {

void write_json_number(std::string& out, const ast::Number& n);
void write_json_string(std::string& out, std::string_view s);

}  // namespace corvane::model
