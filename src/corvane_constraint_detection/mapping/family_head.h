// FamilyHead: the binder of a family in the compiler's hint trees (the
// variable sets and the constraint-instance sets of detected hints). It
// names the variables the family binds, the pattern an element of the
// domain is matched against, and the domain itself. Typing adds the typed
// pattern's evidence, which evaluation binds each element with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/pattern_dict.h"
#include "corvane_typing/typing_context.h"
#include "support/result.h"
#include "support/symbol.h"

namespace corvane::detection {

struct FamilyHead {
  // In binding order: the variable at position k is var_offset k.
  std::vector<Symbol> bound_vars;
  // In bound form (BVar leaves).
  ast::LPattern pattern;
  // A set expression; it lies outside the family's own binder.
  ast::LExpr domain;
  // Typed and compiler phases: the typed pattern's evidence and the
  // domain's type (the binder's type information). Empty in the user phase.
  std::optional<typing::PatternDict> dict;
  ast::Type domain_type;

  // The domain closed over `ids` at `depth`; the rest carried over.
  void abstract_domain(std::uint64_t depth, std::span<const Symbol> ids);
  // A copy whose domain is instantiated at `depth` with `terms`.
  FamilyHead instantiated(std::uint64_t depth, std::span<const ast::LExpr> terms) const;
};

// A family's binder opened for typing its body: the domain typed, the
// pattern checked against the domain's element type, and every bound
// variable entered in the context under `ids` (one per pattern slot) with
// the entries it displaced kept for close().
class OpenedFamily {
 public:
  // How the two trees open a family. A variable set's body is opened with
  // the head's own bound_vars, its element type being ElementOf the typed
  // domain (so that set(2) binds a binary); a constraint-instance set's
  // with fresh names (the slot's name hint, or "x" and its offset, then
  // "_" and a random number), its element type the Set's element.
  enum class Style : bool { VariableSet, ConstraintInstances };

  // Infers the domain, which must have a Set type (otherwise TypeMismatch
  // with expected "set"), normalises the element type with the standard
  // passes and checks the pattern against it.
  static Result<OpenedFamily, typing::TypingError> open(typing::TypingContext& cx, const FamilyHead& head, Style style);

  // The names the body is opened with, one per slot in var_offset order.
  const std::vector<Symbol>& ids() const { return ids_; }
  // One FVar expression per id (no span, empty metadata).
  std::vector<ast::LExpr> fvar_terms() const;
  // The typed head, and the context as it was before open().
  FamilyHead close(typing::TypingContext& cx);

 private:
  OpenedFamily() = default;
  FamilyHead typed_;
  std::vector<Symbol> ids_;
  std::vector<HeldSymbol> held_;
  std::vector<std::optional<ast::Type>> displaced_;
};

}  // namespace corvane::detection
