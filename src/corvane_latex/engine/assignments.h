// Whether a comprehension holds an assignment condition anywhere (its own
// conditions, or those of any fold or comprehension below it). Set
// optimisation unites classes only from assignments: every one of its
// rules that merges starts from an asserted assignment, or from classes
// merged already. Without one, every class keeps its one node and the run
// gives the comprehension back as it went in.
#pragma once

#include "corvane_sarvik/ast/comprehension.h"

namespace corvane::latex_engine {

// Walked with an explicit stack; a node held more than once is walked
// once.
bool holds_assignment(const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>& c);

}  // namespace corvane::latex_engine
