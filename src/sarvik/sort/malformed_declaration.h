// The declarations of vector and function sorts whose shape no type
// error can describe: the engine fails the declaring command with a parse
// error carrying the message, before the presort builds anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/expr.h"

namespace sarvik {

// The message for a declaration (sort _ (presort args...)), or none when
// its shape is sound or the presort has no such check.
std::optional<std::string> malformed_presort_declaration(const TypeInfo& type_info, const std::string& presort,
                                                         const std::vector<Expr>& args);

}  // namespace sarvik
