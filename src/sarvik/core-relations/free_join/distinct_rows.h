// Queries over two atoms of one table whose program rejects every match
// that binds both atoms to one row: a congruence search pairs a view's
// rows of equal children and keeps the pairs whose outputs differ, and
// most rows have no partner but themselves. Such a plan marks the pair,
// and the join counts a descent that can only end in that one rejected
// match without making it (see JoinState's bind_levels and a pair stage's
// match).
#pragma once

#include <optional>
#include <span>
#include <utility>

#include "sarvik/core-relations/action/instr.h"
#include "sarvik/core-relations/query_atom.h"

namespace sarvik {

class Database;

// The query's two atoms when
//   - they are its only atoms, over one table, with no constraints tested
//     row by row (those the indexes answer are in their nodes from the
//     start);
//   - each variable sits in one column of an atom, and a variable of both
//     in the same column of each;
//   - the program's first instruction past its counter reads rejects the
//     matches whose variables in one column of the two atoms are equal
//     (AssertNe, or a call of a function that fails on equal arguments),
//     before anything else runs.
// Once both atoms are down to one same row, the stages left then bind each
// variable to that row's value, so the descent ends in exactly one match,
// which that instruction rejects. Nothing for any other query.
std::optional<std::pair<AtomId, AtomId>> find_distinct_rows(const VarMap& vars, const AtomMap& atoms,
                                                            std::span<const Instr> instrs, Database& db);

}  // namespace sarvik
