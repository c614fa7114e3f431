// The display entries (standard text form from a fresh context) and the
// list and option display adaptors.
#include <algorithm>

#include "corvane_ast/print_adaptors.h"
#include "corvane_ast/print_expr.h"
#include "corvane_ast/printer.h"

namespace corvane::ast {
namespace {

// Turns types, expressions, patterns, literals and lists of them into text by running the printing
// engine from a fresh context. The string forms collect into a local string and drop the failure
// flag, while the list forms write to the caller's sink, stop at the first failed write and return
// true for it. The lists of items share one separator loop, which takes a small function that
// prints a single item.
template <class F>
std::string to_string_with(F&& f) {
  std::string s;
  StringSink sink(s);
  f(sink);
  return s;
}

// Writes the items with ", " between them, each by `print_item`.
template <class Items, class F>
bool joined(const Items& items, TextSink& sink, F&& print_item) {
  bool first = true;
  for (const auto& item : items) {
    // A sink's write returns true on success and the item printers return true on failure, hence
    // the negation here and none on print_item. The separator precedes the items after the first,
    // so an empty list writes nothing.
    if (!first && !sink.write(", ")) return true;
    first = false;
    if (print_item(item, sink)) return true;
  }
  return false;
}

}  // namespace

std::string display(const Type& t) {
  return to_string_with([&](TextSink& s) { print_type(t, PrintContext(), s); });
}
std::string display(const LType& t) { return display(t.inner); }
std::string display(const Expr& e) {
  return to_string_with([&](TextSink& s) { print_expr(e, PrintContext(), s); });
}
std::string display(const LExpr& e) { return display(e.inner); }
std::string display_prefix(const Expr& e, std::size_t limit) {
  std::string s;
  PrefixSink sink(s, limit);
  // The engine stops at the first write a sink refuses, so once this sink turns text down the rest
  // of the tree is not walked, and what reached s by then is the result.
  print_expr(e, PrintContext(), sink);
  return s;
}
std::string display(const Pattern& p) {
  return to_string_with([&](TextSink& s) { print_lambda_pattern(p, PrintContext(), s); });
}
std::string display(const DimensionSpec& d) {
  return to_string_with([&](TextSink& s) { print_optional_type(d, PrintContext(), s); });
}
std::string display(ScalarKind k) {
  // Indexed by the enum's value, so the words must stay in enumerator order. The third word is
  // integer here, while the type printer writes int.
  static constexpr const char* kWords[] = {"binary", "natural", "integer", "float"};
  return kWords[static_cast<std::size_t>(k)];
}
std::string display(const Literal& l) {
  return to_string_with([&](TextSink& s) { print_literal(l, PrintContext(), s); });
}

bool print_expr_list(const std::vector<LExpr>& items, TextSink& sink) {
  // No enclosing scope is known here, so a bound variable whose lambda lies outside the item
  // prints as __dangling_ and its binder index.
  return joined(items, sink, [](const LExpr& e, TextSink& s) { return print_expr(e.inner, PrintContext(), s); });
}
bool print_joined(const std::vector<Expr>& items, TextSink& sink) {
  return joined(items, sink, [](const Expr& e, TextSink& s) { return print_expr(e, PrintContext(), s); });
}
bool print_joined(const std::vector<Type>& items, TextSink& sink) {
  return joined(items, sink, [](const Type& t, TextSink& s) { return print_type(t, PrintContext(), s); });
}
bool print_joined(const std::vector<LType>& items, TextSink& sink) {
  return joined(items, sink, [](const LType& t, TextSink& s) { return print_type(t.inner, PrintContext(), s); });
}
bool print_joined(const std::vector<DimensionSpec>& items, TextSink& sink) {
  return joined(items, sink,
                [](const DimensionSpec& d, TextSink& s) { return print_optional_type(d, PrintContext(), s); });
}
bool print_joined(const std::vector<Located<std::uint64_t>>& axes, TextSink& sink) {
  return joined(axes, sink,
                [](const Located<std::uint64_t>& a, TextSink& s) { return !s.write(std::to_string(a.inner)); });
}
bool print_type_pair(const std::pair<Type, Type>& pair, TextSink& sink) {
  // The chain runs left to right and stops at the first failure, so no piece follows a failed one.
  return !sink.write("(") || print_type(pair.first, PrintContext(), sink) || !sink.write(", ") ||
         print_type(pair.second, PrintContext(), sink) || !sink.write(")");
}
bool print_joined(const std::vector<std::pair<Type, Type>>& pairs, TextSink& sink) {
  return joined(pairs, sink, [](const std::pair<Type, Type>& p, TextSink& s) { return print_type_pair(p, s); });
}

bool print_dict_entries(const DictEntries& entries, TextSink& sink) {
  if (!sink.write("{")) return true;
  bool first = true;
  for (const auto& [k, v] : entries) {
    if (!first && !sink.write(", ")) return true;
    first = false;
    if (print_expr(k.inner, PrintContext(), sink) || !sink.write(": ") || print_expr(v.inner, PrintContext(), sink))
      return true;
  }
  return !sink.write("}");
}

std::vector<std::string> quote_names(const std::vector<Symbol>& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (Symbol s : names) out.push_back("`" + s.to_string() + "`");
  return out;
}

std::vector<std::string> format_category_labels(const std::vector<Symbol>& names) {
  std::vector<std::string> quoted = quote_names(names);
  // Sorting has to come after quoting, because the closing backtick takes part in the comparison:
  // sorted bare, x would come before x2.
  std::sort(quoted.begin(), quoted.end());
  return quoted;
}

// The list is taken by value and sorted in place, which leaves the caller's order alone.
std::string sorted_join_texts(std::vector<std::string> quoted) {
  std::sort(quoted.begin(), quoted.end());
  std::string out;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted[i];
  }
  return out;
}

std::string display_expr_list(const std::vector<LExpr>& items) {
  return to_string_with([&](TextSink& s) { print_expr_list(items, s); });
}
std::string display_types(const std::vector<Type>& items) {
  return to_string_with([&](TextSink& s) { print_joined(items, s); });
}
std::string display_dims(const std::vector<DimensionSpec>& items) {
  return to_string_with([&](TextSink& s) { print_joined(items, s); });
}

}  // namespace corvane::ast
