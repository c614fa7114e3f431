// The list-term encoding and the list sorts.
#include "corvane_sarvik/list_terms.h"

#include <utility>

#include "corvane_sarvik/term/encoding_span.h"

namespace corvane::sarvik_conversion {

using sarvik::Expr;

namespace {

// The name goes into three strings, so it is copied rather than moved: "Exprs" gives the sort
// Exprs with constructors NilExprs and ConsExprs.
ListSort list_form(std::string name) {
  return ListSort{name, VecRepr::list(ListConstructors{"Nil" + name, "Cons" + name})};
}

}  // namespace

// Built on the first call and kept for the life of the process, as are the sorts below, so the
// returned reference, and the pointers list_sorts takes, stay valid.
const ListSort& exprs_list_sort() {
  static const ListSort sort = list_form("Exprs");
  return sort;
}
const ListSort& conditions_list_sort() {
  static const ListSort sort = list_form("Conditions");
  return sort;
}
const ListSort& array_dims_list_sort() {
  static const ListSort sort{"ArrayDims", VecRepr::vec()};
  return sort;
}
const ListSort& types_list_sort() {
  static const ListSort sort{"Types", VecRepr::vec()};
  return sort;
}
const ListSort& expr_pairs_list_sort() {
  static const ListSort sort{"ExprPairs", VecRepr::vec()};
  return sort;
}
const ListSort& strs_list_sort() {
  static const ListSort sort{"Strs", VecRepr::vec()};
  return sort;
}
const ListSort& subscript_styles_list_sort() {
  static const ListSort sort{"SubscriptStyles", VecRepr::vec()};
  return sort;
}
const std::array<const ListSort*, 7>& list_sorts() {
  // Calling the accessors here builds each sort before its address is stored, whichever is used
  // first.
  static const std::array<const ListSort*, 7> sorts = {
      &exprs_list_sort(), &conditions_list_sort(),  &array_dims_list_sort(),      &types_list_sort(),
      &expr_pairs_list_sort(), &strs_list_sort(), &subscript_styles_list_sort()};
  return sorts;
}

// Calls `element` exactly once per index, but from last to first in list form and first to last in
// vector form, so a callback must not depend on the order.
Expr list_term(std::string_view sort, const VecRepr& repr, std::size_t count,
               const std::function<Expr(std::size_t)>& element) {
  if (repr.is_list()) {
    const ListConstructors& names = repr.constructors();
    Expr term = Expr::call(encoding_span(), names.nil, {});
    // Builds from the tail: for three elements i runs 2, 1, 0 and the result is Cons(e0, Cons(e1,
    // Cons(e2, Nil))). The test comes before the decrement, so a count of 0 skips the loop and
    // leaves the bare Nil.
    for (std::size_t i = count; i-- > 0;) {
      std::vector<Expr> args;
      args.reserve(2);
      args.push_back(element(i));
      args.push_back(std::move(term));
      term = Expr::call(encoding_span(), names.cons, std::move(args));
    }
    return term;
  }
  Expr inner;
  if (count == 0) {
    inner = Expr::call(encoding_span(), "vec-empty", {});
  } else {
    std::vector<Expr> args;
    args.reserve(count);
    for (std::size_t i = 0; i < count; ++i) args.push_back(element(i));
    inner = Expr::call(encoding_span(), "vec-of", std::move(args));
  }
  std::vector<Expr> wrapped;
  wrapped.push_back(std::move(inner));
  // The sort's name is used only in this form: two Types elements give MkTypes(vec-of(a, b)), and
  // none give MkTypes(vec-empty()).
  return Expr::call(encoding_span(), "Mk" + std::string(sort), std::move(wrapped));
}

Expr vec_to_expr(std::string_view sort, const VecRepr& repr, const std::vector<Expr>& elements) {
  return list_term(sort, repr, elements.size(), [&](std::size_t i) { return elements[i]; });
}

Expr vec_to_pattern(std::string_view sort, const VecRepr& repr, std::vector<Expr> terms) {
  // Moving out of `terms` relies on list_term asking for each index once; a second request would
  // get a moved-from term.
  return list_term(sort, repr, terms.size(), [&](std::size_t i) { return std::move(terms[i]); });
}

Expr vec_to_pattern_of_names(std::string_view sort, const VecRepr& repr, const std::vector<std::string>& names) {
  return list_term(sort, repr, names.size(), [&](std::size_t i) { return Expr::var(encoding_span(), names[i]); });
}

}  // namespace corvane::sarvik_conversion
