// The engine holds -0.0 and 0.0 as one value, and every NaN as one, so an
// extracted term can show a literal of another sign than the one the user
// wrote beside its twin. A result's term and condition operands that equal
// (as the engine sees them) a subtree of the input are taken from the input.
#pragma once

#include "corvane_sarvik/ast/comprehension.h"

namespace corvane::sarvik_simplifier {

template <class X>
sarvik_ast::Comprehension<X> with_input_nodes(const sarvik_ast::Comprehension<X>& input,
                                              sarvik_ast::Comprehension<X> result);

extern template sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse> with_input_nodes(
    const sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>&,
    sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>);
extern template sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse> with_input_nodes(
    const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>&, sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>);

}  // namespace corvane::sarvik_simplifier
