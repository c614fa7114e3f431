// DisplayVec: a list whose text is its elements' texts joined by ", ", with
// nothing around them; type errors and frames use it for lists of types,
// expressions and shape dimensions. The text comes from the one list
// writer of the printers (print_adaptors.h), which writes every element
// and separator straight into one sink.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/print_adaptors.h"
#include "corvane_ast/print_sink.h"

namespace corvane::typing {

template <class T>
struct DisplayVec {
  std::vector<T> items;
  friend bool operator==(const DisplayVec&, const DisplayVec&) = default;
};

// Writes the items joined by ", " into `sink`; returns whether a write
// failed. Types, dimensions, expressions and (type, type) pairs.
inline bool print_items(const std::vector<ast::LExpr>& items, ast::TextSink& sink) {
  return ast::print_expr_list(items, sink);
}
template <class T>
bool print_items(const std::vector<T>& items, ast::TextSink& sink) {
  return ast::print_joined(items, sink);
}

template <class T>
std::string join_display(const std::vector<T>& items) {
  std::string out;
  ast::StringSink sink(out);
  (void)print_items(items, sink);
  return out;
}

template <class T>
std::string display(const DisplayVec<T>& v) {
  return join_display(v.items);
}

}  // namespace corvane::typing
