// PrintContext: what a printer knows at a position of the tree it prints:
// the precedence the position demands (0: anything stands bare; higher
// binds tighter) and the names under which the variables of the enclosing
// lambdas are written.
//
// A context is an immutable value; copies share the scope stack and the
// name-use counts, so with_precedence is O(1). Entering a lambda's scope
// adds one scope without touching the context it started from. The scope
// stack is a persistent list with jump pointers (bound-variable lookup in
// O(log depth)); the name-use counts are a persistent treap keyed by the
// name (lookup and update in O(log names); an update copies one path), so
// 10^6 nested lambdas stay near linear in time and memory however many
// distinct names they use. Both free themselves iteratively (support/rc.h);
// both are shared with the conversion environment of the e-graph nodes
// (persistent_scopes.h, support/persistent_treap.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/persistent_scopes.h"
#include "support/persistent_treap.h"
#include "support/symbol.h"

namespace corvane::ast {

struct ScopeEntry {
  Symbol base;
  std::uint64_t counter = 0;
  // The base when the counter is 0, else base "_" counter (x_1, x_2).
  Symbol display_name() const;
  friend bool operator==(const ScopeEntry&, const ScopeEntry&) = default;
};

// The name printed for a base name repeated on a nesting path: x_1, x_2.
Symbol numbered_name(Symbol base, std::uint64_t counter);
// "__dangling_" and the binder index: the name of a bound variable whose
// binder is not in scope.
Symbol dangling_name(std::uint64_t binder_index);

namespace print_detail {

// The name-use counts are keyed by the name's id.
struct SymbolKeyTraits {
  static bool less(Symbol a, Symbol b) { return a.id() < b.id(); }
  static std::uint64_t priority(Symbol s) { return treap_priority_mix(s.id()); }
};

}  // namespace print_detail

class PrintContext {
 public:
  PrintContext() = default;  // fresh: no scopes, precedence 0
  static PrintContext fresh() { return PrintContext(); }

  std::uint64_t precedence() const { return precedence_; }
  PrintContext with_precedence(std::uint64_t p) const {
    PrintContext c = *this;
    c.precedence_ = p;
    return c;
  }
  // A copy with one more scope, the entries of the pattern's variables.
  PrintContext enter_pattern_scope(const Pattern& p) const;

  std::optional<ScopeEntry> bound_var_entry(const BoundVar& v) const;
  std::optional<Symbol> bound_var_name(const BoundVar& v) const;
  // The entries of the innermost scope, offset 0 first; none when empty.
  std::optional<std::vector<ScopeEntry>> innermost_scope() const;
  // The innermost scope's entry at `offset`; none if absent.
  std::optional<ScopeEntry> innermost_entry(std::uint64_t offset) const;

  std::size_t scope_depth() const;
  // How many entries on the stack have this base name.
  std::uint64_t name_count(Symbol base) const;

 private:
  PersistentScopeStack<ScopeEntry> scopes_;
  PersistentTreap<Symbol, std::uint64_t, print_detail::SymbolKeyTraits> counts_;
  std::uint64_t precedence_ = 0;
};

}  // namespace corvane::ast
