// The list-term encoding: a sequence of elements as a term of a list sort,
// in the sort's representation. vec_to_expr converts the elements itself;
// vec_to_pattern takes element terms (rule patterns) and consumes them.
// Every call built here carries a code span naming this library's source.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_sarvik/vec_repr.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::sarvik_conversion {

// The shared algorithm: `count` elements, element(i) giving the i-th term.
// The list form asks for them from the last to the first and builds the
// chain in one loop; the vector form asks in order.
sarvik::Expr list_term(std::string_view sort, const VecRepr& repr, std::size_t count,
                       const std::function<sarvik::Expr(std::size_t)>& element);

// Each element through `convert`; the elements are left as they are.
template <class Element, class Convert>
sarvik::Expr vec_to_expr(std::string_view sort, const VecRepr& repr, const std::vector<Element>& elements,
                         Convert convert) {
  return list_term(sort, repr, elements.size(), [&](std::size_t i) { return convert(elements[i]); });
}

// Engine expressions, copied.
sarvik::Expr vec_to_expr(std::string_view sort, const VecRepr& repr, const std::vector<sarvik::Expr>& elements);

// Element terms taken as they are (the sequence is consumed).
sarvik::Expr vec_to_pattern(std::string_view sort, const VecRepr& repr, std::vector<sarvik::Expr> terms);
// Each owned element through `convert`, which may consume it.
template <class Element, class Convert>
sarvik::Expr vec_to_pattern(std::string_view sort, const VecRepr& repr, std::vector<Element> elements,
                            Convert convert) {
  return list_term(sort, repr, elements.size(), [&](std::size_t i) { return convert(std::move(elements[i])); });
}
// Interned names, each as the variable of that name.
sarvik::Expr vec_to_pattern_of_names(std::string_view sort, const VecRepr& repr, const std::vector<std::string>& names);

}  // namespace corvane::sarvik_conversion
