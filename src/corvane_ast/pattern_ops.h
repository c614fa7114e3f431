// Operations on lambda patterns: how many slots a pattern binds, a lazy
// walk over its bound leaves, the table of name hints by offset, closing a
// pattern over a list of free variables, and the names of a pattern made
// only of distinct free-variable leaves. None of them recurses on the C
// stack, whatever the nesting of tuple patterns.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "corvane_ast/pattern.h"
#include "corvane_ast/size_hint.h"

namespace corvane::ast {

// One more than the largest offset of a BVar leaf (0 without BVar leaves):
// the number of slots the pattern binds, which is not the number of
// leaves. An offset of 2^64 - 1, whose count does not fit, is an internal
// error.
std::uint64_t bound_var_count(const Pattern& p);

// A BVar leaf's offset and a copy of its name hint.
struct PatternVarItem {
  std::uint64_t var_offset = 0;
  std::optional<Located<IrrelevantName>> name_hint;
};

// The BVar leaves of a pattern, depth-first and left to right, produced
// lazily: a tuple's component is entered only when the walk reaches it.
// The pattern is borrowed and must outlive the walk.
class PatternVarIter {
 public:
  explicit PatternVarIter(const Pattern& p);

  std::optional<PatternVarItem> next();
  std::size_t skip(std::size_t n);
  std::optional<PatternVarItem> nth(std::size_t n);
  // Exact for a BVar pattern (1, then 0) and an FVar pattern (0); for a
  // tuple with components still to walk, no upper bound.
  SizeHint size_hint() const;

 private:
  const pat::BVar* advance();

  struct Frame {
    const std::vector<LPattern>* components;
    std::size_t next;
  };
  const pat::BVar* single_ = nullptr;  // a BVar root, not yet produced
  std::vector<Frame> stack_;
};

PatternVarIter iter_vars(const Pattern& p);

// The name hints indexed by offset, bound_var_count(p) entries. An entry is
// absent when no leaf has its offset or the last leaf (in walk order) with
// it has no hint.
std::vector<std::optional<Located<IrrelevantName>>> vars_by_offset(const Pattern& p);

// Closes a pattern over `ids`: an FVar leaf whose name is listed becomes a
// BVar leaf with offset bound_var_count(p) + the name's position among the
// distinct names of `ids` (in first-occurrence order), with the name as a
// span-less hint and the FVar's extension. Every other leaf, every tuple's
// extension and every component's span is copied.
Pattern abstract_fvars(const Pattern& p, std::span<const Symbol> ids);

// The names of the FVar leaves, depth-first and left to right, when every
// leaf is an FVar and no name repeats; nothing otherwise. An empty tuple
// gives the empty list.
std::optional<std::vector<Symbol>> fvar_symbols(const Pattern& p);

}  // namespace corvane::ast
