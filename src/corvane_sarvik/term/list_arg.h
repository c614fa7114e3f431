// ListArg: a list position of a rule or fact, either one expression for the
// whole list (a pattern variable, or a list term built already) or the
// elements spelled out; and the set form of the constraint sources.
#pragma once

#include <utility>
#include <variant>
#include <vector>

#include "corvane_sarvik/list_terms.h"
#include "sarvik/driver/prelude.h"

namespace corvane::sarvik_conversion {

template <class T>
struct ListArg {
  struct Whole {
    sarvik::Expr expr;
  };
  struct Elements {
    std::vector<T> items;
  };
  std::variant<Whole, Elements> v;

  static ListArg whole(sarvik::Expr expr) { return ListArg{Whole{std::move(expr)}}; }
  static ListArg elements(std::vector<T> items) { return ListArg{Elements{std::move(items)}}; }
};

// Whole: the expression unchanged (not checked against the sort). Elements:
// their list term in `sort`'s representation, each through `to_expr`.
template <class T, class ToExpr>
sarvik::Expr vec_result_to_expr(const ListSort& sort, ListArg<T> arg, ToExpr to_expr) {
  if (auto* whole = std::get_if<typename ListArg<T>::Whole>(&arg.v)) return std::move(whole->expr);
  auto& items = std::get<typename ListArg<T>::Elements>(arg.v).items;
  return vec_to_expr(sort.name, sort.repr, items, to_expr);
}

// (set-of t1 ... tn) in the range's iteration order; (set-of ) when empty.
template <class Range, class ToExpr>
sarvik::Expr set_to_expr(const Range& elements, ToExpr to_expr) {
  std::vector<sarvik::Expr> args;
  for (const auto& element : elements) args.push_back(to_expr(element));
  return sarvik::prelude::call("set-of", std::move(args));
}

}  // namespace corvane::sarvik_conversion
