// Short text forms of core terms, atoms and actions for the tests' rows.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "sarvik/front_end/core.h"
#include "support/overloaded.h"

namespace core_text {

// Literals return first because the name is read only for the other two kinds. A global gets a
// prefix, so x and global x stay distinct in the expected rows.
template <class V>
std::string term_text(const sarvik::GenericAtomTerm<V>& t) {
  std::string out;
  if (t.kind() == sarvik::GenericAtomTerm<V>::Kind::Literal) return t.lit().to_string();
  sarvik::append_name(out, t.variable());
  return t.kind() == sarvik::GenericAtomTerm<V>::Kind::Global ? "global " + out : out;
}

// An empty list gives "[]". atoms_text strips exactly one character from each end, so the brackets
// must stay single characters.
template <class V>
std::string terms_text(const std::vector<sarvik::GenericAtomTerm<V>>& terms) {
  std::string out = "[";
  for (std::size_t i = 0; i < terms.size(); ++i) out += (i ? ", " : "") + term_text(terms[i]);
  return out + "]";
}

// Each action's text is followed by one space, the last one included, so expected rows end in a
// space; an empty list gives an empty string.
template <class H, class V>
std::string core_text(const std::vector<sarvik::GenericCoreAction<H, V>>& core) {
  using C = sarvik::GenericCoreAction<H, V>;
  std::string out;
  // Generic because heads and variables may be of different types; append_name picks the form for
  // each.
  auto name = [](const auto& n) {
    std::string s;
    sarvik::append_name(s, n);
    return s;
  };
  for (const auto& action : core) {
    // std::visit needs a handler for every alternative, so a new kind of core action stops this
    // from compiling until it gets a text here.
    out += std::visit(corvane::Overloaded{
                          [&](const typename C::Let& a) {
                            return "Let(" + name(a.var) + ", " + name(a.head) + ", " + terms_text(a.args) + ")";
                          },
                          [&](const typename C::LetTerm& a) {
                            return "LetTerm(" + name(a.var) + ", " + term_text(a.term) + ")";
                          },
                          [&](const typename C::Set& a) {
                            return "Set(" + name(a.head) + ", " + terms_text(a.args) + ", " + term_text(a.value) + ")";
                          },
                          [&](const typename C::Change& a) { return "Change(" + name(a.head) + ", " + terms_text(a.args) + ")"; },
                          [&](const typename C::Union& a) {
                            return "Union(" + term_text(a.left) + ", " + term_text(a.right) + ")";
                          },
                          [&](const typename C::Panic& a) { return "Panic(" + a.message + ")"; },
                      },
                      action.node()) +
           " ";
  }
  return out;
}

// f(x, @f) for a call, =(a, b) for an equality.
inline std::string head_text(const sarvik::ResolvedCall& call) { return call.display(); }
// Any alternative other than a resolved call prints as an equality.
inline std::string head_text(const sarvik::AtomHead& head) {
  const auto* call = std::get_if<sarvik::ResolvedCall>(&head);
  return call != nullptr ? call->display() : "=";
}

// Which head_text runs depends on Head: a plain resolved call, or a head that may also be an
// equality. As in core_text, a space follows every atom.
template <class Head>
std::string atoms_text(const std::vector<sarvik::GenericAtom<Head, sarvik::ResolvedVar>>& atoms) {
  std::string out;
  for (const auto& atom : atoms) {
    std::string args = terms_text(atom.args);
    // Swaps the list's brackets for parentheses: "[x, @f]" has 7 characters, so 5 are taken from
    // index 1, giving "x, @f". An empty list is "[]", where the length is 0 and the result is
    // "()".
    out += head_text(atom.head) + "(" + args.substr(1, args.size() - 2) + ") ";
  }
  return out;
}

}  // namespace core_text
