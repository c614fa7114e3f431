// The order in which names are listed (problem listings, the problem
// renderer's "where" rows): the text in lower case (full Unicode case
// mapping), then the text itself; both compared byte by byte.
#pragma once

#include <string>
#include <utility>

#include "support/symbol.h"

namespace corvane::ast {

std::pair<std::string, std::string> name_sort_key(Symbol name);
// name_sort_key(a) < name_sort_key(b).
bool name_less(Symbol a, Symbol b);

}  // namespace corvane::ast
