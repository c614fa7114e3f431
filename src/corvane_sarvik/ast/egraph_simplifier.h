// The seam between the conversions and renderers and the e-graph engine.
// Each operation takes exactly what the engine is handed at its call point
// and answers with a result or nothing; nothing sends the caller down its
// fallback (the comprehension as built, the unsimplified membership). The
// installed simplifier declines everything until the engine layer installs
// its own; tests install fakes. Type facts are the type table's entries in
// insertion order.
#pragma once

#include <optional>
#include <span>

#include "corvane_sarvik/ast/comprehension.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/ast/type_table.h"

namespace corvane::sarvik_ast {

template <class X>
using TypeFacts = std::span<const TypeTableEntry<X>>;

class EgraphSimplifier {
 public:
  virtual ~EgraphSimplifier() = default;

  // Set optimisation of a comprehension, one per universe.
  virtual std::optional<Comprehension<AnalysisUniverse>> optimize_sets(
      const Comprehension<AnalysisUniverse>& c, TypeFacts<AnalysisUniverse> facts) const;
  virtual std::optional<Comprehension<LaTeXUniverse>> optimize_sets(const Comprehension<LaTeXUniverse>& c,
                                                                    TypeFacts<LaTeXUniverse> facts) const;

  // Whether optimize_sets could change `c`. When it could not, the caller
  // keeps the comprehension as built without gathering the facts the call
  // would take: gathering them walks the comprehension's nodes through the
  // type table, for every sum a model converts.
  virtual bool may_optimize_sets(const Comprehension<AnalysisUniverse>&) const { return true; }
  virtual bool may_optimize_sets(const Comprehension<LaTeXUniverse>&) const { return true; }
  // Membership simplification of a rendered expression: approximate with
  // no facts for plain rendering, exact with the facts of the conversion.
  virtual std::optional<CVExpr<LaTeXUniverse>> optimize_membership(
      bool approximate, const CVExpr<LaTeXUniverse>& e, std::optional<TypeFacts<LaTeXUniverse>> facts) const;

  // The comprehension simplification of constraint families: the domain
  // comprehension with the facts of its conversion.
  virtual std::optional<Comprehension<LaTeXUniverse>> simplify_comprehension(
      const Comprehension<LaTeXUniverse>& c, TypeFacts<LaTeXUniverse> facts) const;
};

// The installed simplifier (the declining one unless another is installed).
const EgraphSimplifier& egraph_simplifier();
// Installs `s` (nullptr: the declining one); returns the previous one. The
// caller keeps `s` alive while it is installed.
const EgraphSimplifier* install_egraph_simplifier(const EgraphSimplifier* s);

}  // namespace corvane::sarvik_ast
