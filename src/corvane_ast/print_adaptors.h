// List and option display adaptors: several items of one kind written in a
// row, each in its own display form from a fresh print context, with ", "
// between items and nothing around them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_ast/print_sink.h"

namespace corvane::ast {

// Each returns whether a write failed.
bool print_expr_list(const std::vector<LExpr>& items, TextSink& sink);
bool print_joined(const std::vector<Expr>& items, TextSink& sink);
bool print_joined(const std::vector<Type>& items, TextSink& sink);
bool print_joined(const std::vector<LType>& items, TextSink& sink);
bool print_joined(const std::vector<DimensionSpec>& items, TextSink& sink);
bool print_joined(const std::vector<Located<std::uint64_t>>& axes, TextSink& sink);
bool print_joined(const std::vector<std::pair<Type, Type>>& pairs, TextSink& sink);
// "(" first ", " second ")".
bool print_type_pair(const std::pair<Type, Type>& pair, TextSink& sink);
// "{" k ": " v, ... "}"; {} when empty.
bool print_dict_entries(const DictEntries& entries, TextSink& sink);

// Each name between backticks, in order.
std::vector<std::string> quote_names(const std::vector<Symbol>& names);
// The backticked names sorted by bytes (a name of an undefined category
// label's message): x2 before x, since '2' sorts below the backtick.
std::vector<std::string> format_category_labels(const std::vector<Symbol>& names);
// The backticked names sorted by bytes and joined by ", ".
template <class Names>
std::string sorted_join(const Names& names);
std::string sorted_join_texts(std::vector<std::string> quoted);

template <class Names>
std::string sorted_join(const Names& names) {
  std::vector<Symbol> v(names.begin(), names.end());
  return sorted_join_texts(quote_names(v));
}

// The same as strings (never fail).
std::string display_expr_list(const std::vector<LExpr>& items);
std::string display_types(const std::vector<Type>& items);
std::string display_dims(const std::vector<DimensionSpec>& items);

// Writes the items with `separator` between two of them, each by
// `print_item(item, sink)` (which returns whether a write failed); nothing
// before the first or after the last, nothing at all for no items.
template <class Items, class F>
bool print_separated(const Items& items, std::string_view separator, TextSink& sink, F&& print_item) {
  bool first = true;
  for (const auto& item : items) {
    if (!first && !sink.write(separator)) return true;
    first = false;
    if (print_item(item, sink)) return true;
  }
  return false;
}

// A list that typing errors and call-stack frames hold: it displays as its
// items joined by ", " (print_joined) and its debug form is the tuple form
// DisplayVec around the list form.
template <class T>
struct DisplayVec {
  std::vector<T> items;
};

template <class T>
bool print_joined(const DisplayVec<T>& v, TextSink& sink) {
  return print_joined(v.items, sink);
}

template <class T>
void write_debug(DebugOut& o, const DisplayVec<T>& v) {
  write_tuple(o, "DisplayVec", v.items);
}

}  // namespace corvane::ast
