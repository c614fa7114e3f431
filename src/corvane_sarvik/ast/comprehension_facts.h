// The recorded types a comprehension's set optimisation can use: those of
// its own nodes, and of the nodes inside those types. A table shared by a
// whole run grows with every expression converted before the comprehension;
// handing all of it to each optimisation would make a run of n
// comprehensions cost n^2 engine facts, while only the comprehension's own
// nodes can meet the optimisation's rules.
#pragma once

#include <vector>

#include "corvane_sarvik/ast/comprehension.h"
#include "corvane_sarvik/ast/type_table.h"

namespace corvane::sarvik_ast {

// The entries of `table` about the nodes below `c` (and, in turn, below
// their recorded types), in the table's insertion order. The walk keeps
// its own stack and walks a node held more than once once.
template <class X>
std::vector<TypeTableEntry<X>> comprehension_facts(const Comprehension<X>& c, const CVExprTypeTable<X>& table);

}  // namespace corvane::sarvik_ast
