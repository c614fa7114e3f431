// ConversionEnv: the state that names bound variables while a located
// expression or type is converted into e-graph nodes. Model expressions
// address a bound variable by binder index and offset; the nodes give each
// one a Variable {name, suffix, nonce}.
//
// An environment is a value: a copy costs O(1) (shared handles only) and an
// operation on a copy never changes the receiver. The scopes are a
// persistent stack and the suffix counters and nonces persistent treaps,
// the same structures the printer's scopes use. Every copy of one family
// shares the nonce generator (each draw advances it for all), the name
// table of the LaTeX universe, and the set of names taken from custom
// LaTeX, which are written as given rather than escaped as text.
//
// An environment family belongs to the thread that made it; nothing here
// is synchronised. A copy that draws its nonces from a LocalNonces of its
// own (drawing_from) leaves the family's generator alone, so another
// thread may convert with it while reading the family's shared handles.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_ast/latex_doc.h"
#include "corvane_ast/latex_metadata.h"
#include "corvane_ast/persistent_scopes.h"
#include "corvane_sarvik/ast/variable.h"
#include "support/nonce.h"
#include "support/persistent_treap.h"
#include "support/symbol.h"

namespace corvane::sarvik_ast {

// What the LaTeX universe knows of a problem's global entities, keyed by
// name: the custom LaTeX of each entity that has one, and the set style of
// each placeholder, decision variable and named expression (kind Natural
// when its type is a dynamic natural scalar or a subtype of it). Empty when
// no namespace is at hand.
struct LaTeXNameTable {
  std::map<Symbol, ast::LaTeX> custom_latex_by_name;
  std::map<Symbol, ast::SetStyle> set_style_by_name;

  const ast::LaTeX* custom_latex(Symbol name) const;
  const ast::SetStyle* set_style(Symbol name) const;
};

// A node of the binder tree of the set conversion: one variable, or a
// group of nodes.
struct BinderTree {
  std::variant<Variable, std::vector<BinderTree>> v;
};

// The nonces of a conversion that runs away from its environment family's
// generator: counted as placeholders, to learn how many the conversion
// draws, or handed out in order from a range drawn ahead of the generator
// (ConversionEnv::nonces_ahead), a draw past its end failing. A
// conversion that draws from the range exactly as many nonces as it
// counted draws the very nonces, in the same order, that it would have
// drawn from the generator at the range's start.
class LocalNonces {
 public:
  // Counting: every draw is the placeholder Nonce{0}.
  LocalNonces() = default;
  explicit LocalNonces(std::span<const Nonce> range) : range_(range), counting_(false) {}

  // A range guessed ahead of the count: its nonces in order, then, past
  // its end, placeholders counted as above. A conversion that drew no
  // more than the range holds drew what it would draw from the range's
  // start; one that drew more is known by its count.
  static LocalNonces guessed(std::span<const Nonce> range);

  Nonce next();
  std::size_t drawn() const { return drawn_; }
  // Whether some draw was a placeholder: past the range's end, or any
  // draw when counting.
  bool past_range() const { return drawn_ > range_.size(); }
  // Whether an environment drawing from here entered a binder's scope:
  // then its nodes were converted under another environment than the
  // family's, even with no nonce drawn.
  bool scoped() const { return scoped_; }
  void enter_scope() { scoped_ = true; }

 private:
  std::span<const Nonce> range_;
  bool counting_ = true;
  // Past the range's end: counting, rather than failing.
  bool counts_past_range_ = false;
  bool scoped_ = false;
  std::size_t drawn_ = 0;
};

namespace env_detail {
// The family's generator and the number of nonces drawn from it.
struct NonceSource {
  Xoshiro256StarStar generator;
  std::uint64_t drawn = 0;
};
struct SymbolKey {
  static bool less(Symbol a, Symbol b) { return a.id() < b.id(); }
  static std::uint64_t priority(Symbol s) { return treap_priority_mix(s.id()); }
};
struct NameSuffix {
  Symbol name;
  std::uint64_t suffix;
};
struct NameSuffixKey {
  static bool less(const NameSuffix& a, const NameSuffix& b) {
    return a.name.id() != b.name.id() ? a.name.id() < b.name.id() : a.suffix < b.suffix;
  }
  static std::uint64_t priority(const NameSuffix& k) {
    return treap_priority_mix(treap_priority_mix(k.name.id()) ^ k.suffix);
  }
};
}  // namespace env_detail

class ConversionEnv {
 public:
  // The analysis universe: empty context, freshly seeded generator.
  static ConversionEnv default_env();
  // The LaTeX universe, with the name table shared by every copy.
  static ConversionEnv with_names(LaTeXNameTable names);

  // The next variable of this name: suffix from this line's counter, a
  // fresh nonce. Pushes no scope.
  Variable fresh_variable(Symbol name);
  std::pair<ConversionEnv, Variable> with_fresh_variable(Symbol name) const;
  // As fresh_variable for a variable that is never bound, so that later
  // variables of the name come after it: its suffix and its nonce are
  // taken, but no nonce is kept for it. A scope of this line only holds
  // variables its counters had passed (bind_variables is given variables
  // made on the same line), so no lookup ever asks for one, and keeping
  // it had been a second insertion per reserved name.
  void reserve_variable(Symbol name);
  // fresh_variable, then a scope holding only that variable.
  void bind_fresh(Symbol name);
  ConversionEnv with_bound_fresh(Symbol name) const;
  // A copy with one scope for a lambda binder: offsets 0 .. n-1 named by
  // the pattern's name hints, "x" where no variable occupies an offset.
  ConversionEnv bind_pattern(const ast::Pattern& pattern) const;
  // A copy with one scope of the given variables, in offset order.
  ConversionEnv bind_variables(std::vector<Variable> vars) const;

  // The variable of a bound variable; none when the binder index reaches
  // beyond the scopes (the caller decides what a dangling variable
  // becomes). An offset beyond the addressed scope is an internal error,
  // never another scope's variable.
  std::optional<Variable> lookup(const ast::BoundVar& v) const;

  // One fresh variable per item: item j is named `names[first + j]`, or
  // "i" past the table's end.
  std::vector<BinderTree> fresh_index_variables(std::size_t count, std::size_t first,
                                                std::span<const Symbol> names);
  // The same, but an item whose set style gives an element LaTeX is named
  // by that LaTeX's text (set_element_symbol), which joins the raw names.
  std::vector<BinderTree> fresh_index_variables_with_latex(std::span<const ast::LExpr> items, std::size_t first,
                                                           std::span<const Symbol> names);

  // A copy whose fresh variables (and its copies') take their nonces from
  // `nonces`, which must outlive them, instead of the family's generator.
  ConversionEnv drawing_from(LocalNonces& nonces) const;
  // Has this environment (and the copies made from it from now on) take
  // its nonces from `nonces`, as drawing_from's copy does: a pool task
  // turns one copy over to each of its constraints' nonces in turn, where
  // a copy per constraint had been a dozen atomic counts on the family's
  // handles, whose lines every worker shared.
  void draw_from(LocalNonces& nonces);
  bool draws_locally() const { return local_nonces_ != nullptr; }
  // The number of nonces the family's generator has given out.
  std::uint64_t nonces_drawn() const { return nonce_source_->drawn; }
  // The generator's next `count` nonces, leaving it where it is.
  std::vector<Nonce> nonces_ahead(std::size_t count) const;
  // Advances the generator past `count` nonces, as `count` draws would.
  void skip_nonces(std::uint64_t count);

  const LaTeXNameTable& names() const { return *names_; }
  bool is_latex() const { return latex_; }

  // Names taken from custom LaTeX: written as given, never escaped.
  void mark_raw_name(Symbol name);
  bool is_raw_name(Symbol name) const;

  std::uint64_t next_suffix(Symbol name) const;
  std::size_t scope_count() const { return scopes_.depth(); }
  // The variables of the innermost scope, in offset order; empty when
  // there is no scope.
  std::vector<Variable> innermost_scope() const;

 private:
  ConversionEnv() = default;

  // The next nonce of this line: the local range's, else the family's.
  Nonce draw_nonce();

  ast::PersistentScopeStack<Variable> scopes_;
  PersistentTreap<Symbol, std::uint64_t, env_detail::SymbolKey> next_suffix_;
  PersistentTreap<env_detail::NameSuffix, Nonce, env_detail::NameSuffixKey> nonces_;
  std::shared_ptr<env_detail::NonceSource> nonce_source_;
  LocalNonces* local_nonces_ = nullptr;
  std::shared_ptr<const LaTeXNameTable> names_;
  std::shared_ptr<std::set<Symbol>> raw_names_;
  bool latex_ = false;
};

// The element LaTeX of a set expression's set style rendered as text and
// interned; none when the node has no set style or it has no element.
std::optional<Symbol> set_element_symbol(const ast::LExpr& set);

// The name table's default positional names: i, j, k, l, m, n.
std::span<const Symbol> index_variable_names();

// Interns the names a binder falls back on when it has none of its own
// (x, and i to n). Symbol ids order variables, and a name's id is given at
// its first interning: a run that converts on several threads interns
// these first, so that which worker came first never numbers them.
void intern_fallback_names();

}  // namespace corvane::sarvik_ast
