// Concatenation helpers shared by the renderers.
#pragma once

#include <utility>
#include <vector>

#include "corvane_ast/latex_doc.h"

namespace corvane::latex {

// A Concat of the given nodes, moved in: an initializer list would copy
// them, and a copy of a nested Concat copies every level below it.
template <class... Ts>
ast::LaTeX cat(Ts&&... items) {
  std::vector<ast::LaTeX> v;
  v.reserve(sizeof...(items));
  (v.push_back(std::forward<Ts>(items)), ...);
  return ast::latex::Concat{std::move(v)};
}

// The items with `separator` between each two.
inline ast::LaTeX joined(std::vector<ast::LaTeX> items, const ast::LaTeX& separator) {
  std::vector<ast::LaTeX> out;
  out.reserve(items.empty() ? 0 : 2 * items.size() - 1);
  for (ast::LaTeX& item : items) {
    if (!out.empty()) out.push_back(separator);
    out.push_back(std::move(item));
  }
  return ast::latex::Concat{std::move(out)};
}

}  // namespace corvane::latex
