// A check a join makes before its first stage, and once again below its
// first level: whether the rows of one of its narrowed atoms are shown,
// one shared variable at a time, to meet no row of another atom, so that
// the join cannot find a match. Most copies of a
// semi-naive run that are joined at all have a small atom of new rows; one
// whose values no other atom holds had walked every partial match of the
// plan's order before finding that out.
#pragma once

#include <cstddef>

#include "sarvik/core-relations/free_join/action_buffer.h"
#include "sarvik/core-relations/free_join/binding_info.h"
#include "sarvik/core-relations/free_join/plan.h"

namespace sarvik {

class JoinState;

// Above this many rows an atom is not read ahead of the join.
inline constexpr std::size_t kFindsNothingRows = std::size_t{1} << 16;
// Up to this many rows an atom is still read against other atoms' keys.
inline constexpr std::size_t kFindsNothingKeyRows = std::size_t{1} << 20;
// A plan of more atoms than this is not checked: each narrowed atom is read
// against every other, and a chain of thousands of atoms would pay that
// square for one match.
inline constexpr std::size_t kFindsNothingAtoms = 64;

// True only when, in a plan of at most kFindsNothingAtoms atoms, some atom
// narrowed below its table's rows (of a function or relation, at most
// kFindsNothingRows rows) shares a variable with another atom and takes no
// value in it, over its live rows, that the other atom's rows hold in that
// variable's column. The other atom is asked only where that costs no new
// index: a node of a few rows read in place, the table's own key index for
// a function's one key column, the table's shared index when the node is
// a dense run of most of the table and that index exists, or else the
// node's rows read in full against a set of the narrowed atom's values,
// when the node is not many times larger than the narrowed atom.
// Conservative otherwise: false means the join must run. Reads `info`'s
// nodes and binds nothing.
bool finds_nothing(JoinState& join, const Plan& plan, const BindingInfo& info);

// Below this many candidates a descent is not checked: its stage finds
// out as cheaply.
inline constexpr std::size_t kDescentCheckCandidates = 32;

// The same check for the descent at `level` of `order`, the levels above
// it bound: true only when finds_nothing would be, reading no table's
// shared index, and no stage from `level` on reads an atom whose node is
// a dense run of more than half its table. Such a stage would probe that
// table's shared index, refreshing it, and the descent it skips would
// leave the refresh to a later run, by when rows it would have listed
// may have gone stale: the order the index visits its values in, and so
// the order of later matches, would change.
bool finds_nothing_below(JoinState& join, const Plan& plan, const StageOrder& order, std::size_t level,
                         const BindingInfo& info);

}  // namespace sarvik
