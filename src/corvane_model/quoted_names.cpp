// Sorted, back-quoted lists of names as the model's error texts show them.
#include "corvane_model/quoted_names.h"

#include <algorithm>

namespace corvane::model {

std::string quoted_sorted_names(std::vector<Symbol> names) {
  std::sort(names.begin(), names.end(), [](Symbol a, Symbol b) { return a.str() < b.str(); });
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += ", ";
    out += '`';
    out += names[i].str();
    out += '`';
  }
  return out;
}

}  // namespace corvane::model
