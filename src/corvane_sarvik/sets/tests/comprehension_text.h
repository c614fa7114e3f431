// Comprehensions of the set-optimisation tests written as engine text:
// comp(term, {conditions}) is (MkComprehension term (ConsConditions ...)),
// and the universe's extension slots are placeholders that read() fills in:
// "@N" a natural-number membership, "@G" a general one (both (MkNoExt) in
// the analysis universe), "@S" the subscript styles. Variables have fixed
// nonces, one per name.
#pragma once

#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "corvane_sarvik/sets/comprehension_term.h"
#include "corvane_sarvik/tests/term_store.h"

namespace corvane::sarvik_sets::testing {

inline std::string v(std::string_view name, int suffix) {
  return "(Var (MkVar \"" + std::string(name) + "\" " + std::to_string(suffix) + " (MkNonce " +
         std::to_string(100 + name[0]) + ")))";
}
inline std::string fv(std::string_view name) { return "(FVar \"" + std::string(name) + "\")"; }
inline std::string one() { return "(Scalar 1.0)"; }
inline std::string in(const std::string& element, const std::string& set, std::string_view kind = "@N") {
  return "(BelongTo " + element + " " + set + " " + std::string(kind) + ")";
}
inline std::string let(const std::string& lhs, const std::string& rhs) { return "(Let " + lhs + " " + rhs + ")"; }
inline std::string such_that(const std::string& p) { return "(SuchThat " + p + ")"; }
inline std::string geq(const std::string& l, const std::string& r) { return "(Bin " + l + " (BGeq) " + r + ")"; }
inline std::string sub(std::string_view base, const std::string& index) {
  return "(Subscript " + fv(base) + " (ConsExprs " + index + " (NilExprs)) @S)";
}
inline std::string pair(const std::string& a, const std::string& b) {
  return "(Tuple (ConsExprs " + a + " (ConsExprs " + b + " (NilExprs))))";
}
inline std::string conditions_list(const std::vector<std::string>& conditions) {
  std::string chain = "(NilConditions)";
  for (auto it = conditions.rbegin(); it != conditions.rend(); ++it) {
    chain = "(ConsConditions " + *it + " " + chain + ")";
  }
  return chain;
}
inline std::string comp(const std::string& term, const std::vector<std::string>& conditions) {
  return "(MkComprehension " + term + " " + conditions_list(conditions) + ")";
}

// The text with the universe's extension values in place of the slots.
template <class X>
std::string in_universe(std::string text) {
  constexpr bool latex = std::is_same_v<X, sarvik_ast::LaTeXUniverse>;
  const std::pair<std::string_view, std::string_view> slots[] = {
      {"@N", latex ? "(SNatural)" : "(MkNoExt)"},
      {"@G", latex ? "(SGeneral)" : "(MkNoExt)"},
      {"@S", latex ? "(MkSubscriptStyles (vec-empty))" : "(MkNoExt)"}};
  for (const auto& [slot, value] : slots) {
    for (std::size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size())) {
      text.replace(at, slot.size(), value);
    }
  }
  return text;
}

// The text as the engine writes it back: a call without arguments is
// "(Name )".
inline std::string engine_text(const std::string& text) {
  return std::regex_replace(text, std::regex(R"(\(([A-Za-z_-]+)\))"), "($1 )");
}

// The comprehension the text decodes to; throws when it does not.
template <class X>
sarvik_ast::Comprehension<X> read(const std::string& text) {
  sarvik::TermDag dag;
  const sarvik::TermId id = sarvik_conversion::testing::parse_term(dag, in_universe<X>(text));
  auto decoded = sarvik_conversion::Term<sarvik_ast::Comprehension<X>>::from_term(dag, id);
  if (!decoded.ok()) throw std::runtime_error(decoded.error().message() + ": " + text);
  return std::move(decoded).value();
}

template <class X>
std::string write(const sarvik_ast::Comprehension<X>& c) {
  return sarvik_conversion::Term<sarvik_ast::Comprehension<X>>::to_expr(c).to_string();
}

}  // namespace corvane::sarvik_sets::testing
