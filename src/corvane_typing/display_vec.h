// DisplayVec: a list whose text is its elements' texts joined by ", ", with
// nothing around them; type errors and frames use it for lists of types,
// expressions and shape dimensions.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/printer.h"

namespace corvane::typing {

template <class T>
struct DisplayVec {
  std::vector<T> items;
  friend bool operator==(const DisplayVec&, const DisplayVec&) = default;
};

inline std::string display_item(const ast::Type& t) { return ast::display(t); }
inline std::string display_item(const ast::LType& t) { return ast::display(t.inner); }
inline std::string display_item(const ast::LExpr& e) { return ast::display(e.inner); }
inline std::string display_item(const ast::Expr& e) { return ast::display(e); }
inline std::string display_item(const ast::DimensionSpec& d) { return ast::display(d); }
inline std::string display_item(const std::pair<ast::Type, ast::Type>& p) {
  return "(" + ast::display(p.first) + ", " + ast::display(p.second) + ")";
}

template <class Range>
std::string join_display(const Range& items) {
  std::string out;
  bool first = true;
  for (const auto& x : items) {
    if (!first) out += ", ";
    first = false;
    out += display_item(x);
  }
  return out;
}

template <class T>
std::string display(const DisplayVec<T>& v) {
  return join_display(v.items);
}

}  // namespace corvane::typing
