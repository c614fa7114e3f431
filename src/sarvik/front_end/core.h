// The core forms rules are lowered into: atom terms, atoms over a call or
// an equality, conjunctive queries, core actions and core rules.
#pragma once

#include <tsl/ordered_set.h>

#include <string>
#include <variant>
#include <vector>

#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_info.h"

namespace sarvik {

// An argument of an atom, over the variable type V (ResolvedVar, or plain
// names during inference).
template <class V>
class GenericAtomTerm {
 public:
  enum class Kind : std::uint8_t { Var, Literal, Global };
  using VariableType = V;

  static GenericAtomTerm var(Span span, V v) { return GenericAtomTerm(Kind::Var, std::move(span), std::move(v), {}); }
  static GenericAtomTerm literal(Span span, sarvik::Literal lit) {
    return GenericAtomTerm(Kind::Literal, std::move(span), V{}, std::move(lit));
  }
  static GenericAtomTerm global(Span span, V v) {
    return GenericAtomTerm(Kind::Global, std::move(span), std::move(v), {});
  }

  Kind kind() const { return kind_; }
  const Span& span() const { return span_; }
  // The variable of a Var or Global term.
  const V& variable() const { return var_; }
  const sarvik::Literal& lit() const { return lit_; }

  // A Var never equals a Global; literals compare by kind and value, NaN
  // equal to NaN; spans take no part.
  friend bool operator==(const GenericAtomTerm& a, const GenericAtomTerm& b) {
    if (a.kind_ != b.kind_) return false;
    if (a.kind_ == Kind::Literal) return a.lit_ == b.lit_;
    return a.var_ == b.var_;
  }

 private:
  GenericAtomTerm(Kind kind, Span span, V var, sarvik::Literal lit)
      : kind_(kind), span_(std::move(span)), var_(std::move(var)), lit_(std::move(lit)) {}
  Kind kind_;
  Span span_;
  V var_;
  sarvik::Literal lit_;
};

using AtomTerm = GenericAtomTerm<ResolvedVar>;
using PlainAtomTerm = GenericAtomTerm<std::string>;

// Hashes a term as it compares: kind, then the variable or the literal.
template <class V>
struct AtomTermHash {
  std::size_t operator()(const GenericAtomTerm<V>& term) const {
    corvane::Hasher h;
    h.byte(static_cast<std::uint8_t>(term.kind()));
    if (term.kind() == GenericAtomTerm<V>::Kind::Literal) {
      h.u64(term.lit().hash());
    } else {
      hash_name(h, term.variable());
    }
    return static_cast<std::size_t>(h.finish());
  }
};

// Var(span, "x"), Literal(span, 3), Global(span, "$g"), with the spans'
// debug forms.
template <class V>
std::string atom_term_debug(const GenericAtomTerm<V>& term) {
  using Kind = typename GenericAtomTerm<V>::Kind;
  std::string out = term.kind() == Kind::Var ? "Var(" : term.kind() == Kind::Literal ? "Literal(" : "Global(";
  out += term.span().debug_string();
  out += ", ";
  if (term.kind() == Kind::Literal) {
    out += term.lit().debug_string();
  } else {
    append_name_debug(out, term.variable());
  }
  out += ')';
  return out;
}

// The sort of a term: its variable's, or the built-in sort of a literal.
SortPtr atom_term_sort(const TypeInfo& type_info, const AtomTerm& term);

// The head of an atom while a rule is lowered: a call, or the equality of
// its two terms.
struct EqHead {
  friend bool operator==(EqHead, EqHead) { return true; }
};
using AtomHead = std::variant<ResolvedCall, EqHead>;

template <class Head, class V>
struct GenericAtom {
  Span span;
  Head head;
  // A call's arguments and then its result; the two sides of an equality.
  std::vector<GenericAtomTerm<V>> args;
  friend bool operator==(const GenericAtom& a, const GenericAtom& b) { return a.head == b.head && a.args == b.args; }
};

using ResolvedAtom = GenericAtom<AtomHead, ResolvedVar>;
using CanonicalAtom = GenericAtom<ResolvedCall, ResolvedVar>;
// An atom of the query type inference builds: a named call or an equality,
// over plain names.
using PlainAtomHead = std::variant<std::string, EqHead>;
using PlainQueryAtom = GenericAtom<PlainAtomHead, std::string>;

// The call of an atom over plain names, for messages: the arguments but
// the result. An atom without arguments is an internal fault.
Expr atom_to_expr(const GenericAtom<std::string, std::string>& atom);

using ResolvedVarSet = tsl::ordered_set<ResolvedVar, ResolvedVarHash>;

template <class Head>
struct GenericCoreQuery {
  std::vector<GenericAtom<Head, ResolvedVar>> atoms;

  // Every Var argument, atoms and arguments in order, each once.
  ResolvedVarSet variables() const {
    ResolvedVarSet out;
    for (const auto& atom : atoms) {
      for (const auto& arg : atom.args) {
        if (arg.kind() == AtomTerm::Kind::Var) out.insert(arg.variable());
      }
    }
    return out;
  }
  friend bool operator==(const GenericCoreQuery&, const GenericCoreQuery&) = default;
};

using CoreQuery = GenericCoreQuery<AtomHead>;
using CanonicalCoreQuery = GenericCoreQuery<ResolvedCall>;

// One step of a rule's actions, over the head type H (ResolvedCall, or a
// plain name during inference) and the variable type V.
template <class H, class V>
class GenericCoreAction {
 public:
  struct Let {
    Span span;
    V var;
    H head;
    std::vector<GenericAtomTerm<V>> args;
    friend bool operator==(const Let&, const Let&) = default;
  };
  struct LetTerm {
    Span span;
    V var;
    GenericAtomTerm<V> term;
    friend bool operator==(const LetTerm&, const LetTerm&) = default;
  };
  struct Set {
    Span span;
    H head;
    std::vector<GenericAtomTerm<V>> args;
    GenericAtomTerm<V> value;
    friend bool operator==(const Set&, const Set&) = default;
  };
  struct Change {
    Span span;
    sarvik::Change change;
    H head;
    std::vector<GenericAtomTerm<V>> args;
    friend bool operator==(const Change&, const Change&) = default;
  };
  struct Union {
    Span span;
    GenericAtomTerm<V> left;
    GenericAtomTerm<V> right;
    friend bool operator==(const Union&, const Union&) = default;
  };
  struct Panic {
    Span span;
    std::string message;
    friend bool operator==(const Panic&, const Panic&) = default;
  };
  using Node = std::variant<Let, LetTerm, Set, Change, Union, Panic>;

  template <class T>
    requires std::is_constructible_v<Node, T&&>
  GenericCoreAction(T&& node) : node_(std::forward<T>(node)) {}

  const Node& node() const { return node_; }
  Node& node() { return node_; }
  friend bool operator==(const GenericCoreAction&, const GenericCoreAction&) = default;

 private:
  Node node_;
};

using CoreAction = GenericCoreAction<ResolvedCall, ResolvedVar>;
using PlainCoreAction = GenericCoreAction<std::string, std::string>;

template <class Head>
struct GenericCoreRule {
  Span span;
  GenericCoreQuery<Head> body;
  std::vector<CoreAction> head;
  friend bool operator==(const GenericCoreRule&, const GenericCoreRule&) = default;
};

using CoreRule = GenericCoreRule<AtomHead>;
using CanonicalCoreRule = GenericCoreRule<ResolvedCall>;

}  // namespace sarvik
