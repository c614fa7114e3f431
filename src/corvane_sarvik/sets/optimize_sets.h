// The set-optimisation run: one comprehension rewritten into a simpler
// equal one on an e-graph of its own. The run declares the universe of X,
// the typing layer and the set-optimisation program, puts the encoded
// comprehension into `focus`, runs the caller's actions (the type facts of
// the expressions in scope), then three schedules, each to saturation:
//   (seq (run comprehension) (run propagation))
//   (seq (run equate-vars) (run remove-identical))
//   (run inline-trailing-assignments)
// and decodes the cheapest term of the comprehension's class under the cost
// tables (a variable costs its suffix). The run goes on a kept instance
// restored to its declared state afterwards (corvane_sarvik/kept_egraphs.h),
// so it answers as a fresh instance would; calls on different threads at
// once each get their own instance.
//
// An engine refusal (an action over an undeclared function, say) comes
// back as SarvikError with the engine's message, and no schedule runs
// after it; a decoding failure as the decoder's error. Input nested deeper
// than the largest worker stack allows fails as SarvikError with the
// internal error's text. The caller's comprehension is never changed.
#pragma once

#include <vector>

#include "corvane_sarvik/ast/comprehension.h"
#include "corvane_sarvik/term/term.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::sarvik_sets {

template <class X>
sarvik_conversion::ConversionResult<sarvik_ast::Comprehension<X>> optimize_sets(
    const sarvik_ast::Comprehension<X>& comprehension, std::vector<sarvik::Action> actions);

extern template sarvik_conversion::ConversionResult<sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>>
optimize_sets(const sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>&, std::vector<sarvik::Action>);
extern template sarvik_conversion::ConversionResult<sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>>
optimize_sets(const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>&, std::vector<sarvik::Action>);

}  // namespace corvane::sarvik_sets
