// Whether a comprehension holds an assignment condition anywhere (its own
// conditions, or those of any fold or comprehension below it). Set
// optimisation unites classes only from assignments: every one of its
// rules that merges starts from an asserted assignment, or from classes
// merged already, and `type_of` keeps its newest value rather than
// uniting types. Without one, every class keeps its one node and the run
// gives the comprehension back as it went in, so callers skip the run.
#pragma once

#include "corvane_sarvik/ast/comprehension.h"

namespace corvane::sarvik_sets {

// Walked with an explicit stack; a node held more than once is walked
// once.
template <class X>
bool holds_assignment(const sarvik_ast::Comprehension<X>& c);

extern template bool holds_assignment(const sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>&);
extern template bool holds_assignment(const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>&);

}  // namespace corvane::sarvik_sets
