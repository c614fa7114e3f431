// Sorted, back-quoted lists of names as the model's error texts show them.
#pragma once

#include <string>
#include <vector>

#include "support/symbol.h"

namespace corvane::model {

// "`a`, `b`": the names sorted byte-wise, each in backticks, joined by ", ".
std::string quoted_sorted_names(std::vector<Symbol> names);

}  // namespace corvane::model
