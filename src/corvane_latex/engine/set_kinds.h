// The membership kinds of an expression: what the engine may change (the
// kind of each membership, and so whether any could change) and carrying
// the kinds of an extracted copy back onto the expression it came from.
#pragma once

#include <cstdint>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "corvane_sarvik/ast/egraph_simplifier.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/term/term.h"

namespace corvane::latex_engine {

using LaTeXExpr = sarvik_ast::CVExpr<sarvik_ast::LaTeXUniverse>;

// The sets of an expression's memberships (types and conditions included)
// and its outermost binders (folds and set comprehensions, the only nodes
// that hold conditions), walked with an explicit stack.
class MembershipSets {
 public:
  explicit MembershipSets(const LaTeXExpr& e);
  // Whether some membership is General: only those can turn Natural.
  bool any_general() const { return any_general_; }
  // Whether `e` equals the set of some membership, as the engine sees it.
  bool holds(const LaTeXExpr& e) const;
  // Whether a run of the membership program could change a kind. A kind
  // turns Natural only when its set's class gets a natural type, and no
  // rule unites expressions, so that class is the set alone: it gets a
  // type from a fact about it, and in approximate mode also when it is a
  // call of the length-at primitive or the element of some membership.
  // Without the approximate rules the type is the set's last fact, and
  // only a natural or binary scalar or a natural range is natural. With
  // none of these for any general membership, a run is known to give the
  // expression back unchanged and is skipped.
  bool could_change(bool approximate, sarvik_ast::TypeFacts<sarvik_ast::LaTeXUniverse> facts) const;
  // The binders no other binder holds, each node once, in walk order: all
  // the engine needs to see, since its rules read nothing but memberships
  // and the types of their sets and elements.
  const std::vector<LaTeXExpr>& binders() const { return binders_; }
  // The sets of all memberships, in walk order, repeats included.
  const std::vector<LaTeXExpr>& all_sets() const { return all_sets_; }

 private:
  bool any_general_ = false;
  std::vector<LaTeXExpr> binders_;
  std::vector<LaTeXExpr> general_sets_;
  std::vector<LaTeXExpr> all_sets_;
  // By node hash; looked up only, never iterated.
  absl::flat_hash_map<std::uint64_t, std::vector<LaTeXExpr>> sets_;
  absl::flat_hash_map<std::uint64_t, std::vector<LaTeXExpr>> elements_;
};

// Extracted copies of binders, by the binder's node; looked up only.
using ExtractedBinders = absl::flat_hash_map<const void*, LaTeXExpr>;

// `original` with the membership kinds of the extracted copies of its
// binders, every other node as it is in `original` (the engine holds -0.0
// and 0.0, and every NaN, as one value, so its literals may differ), and
// custom LaTeX as the engine gave it back (raw text that writes the same).
// Subtrees without a changed node are shared with `original`. An extracted
// copy of another shape than its binder is a SarvikError. Recurses once
// per level: call it under run_with_deep_stack; input deeper than its
// stack is InternalError.
sarvik_conversion::ConversionResult<LaTeXExpr> carry_set_kinds(const LaTeXExpr& original,
                                                               const ExtractedBinders& extracted);

}  // namespace corvane::latex_engine
