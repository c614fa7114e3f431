// Stages a join may bind once before a larger stage rather than once per
// match of it, keeping the order of its matches.
//
// At a level whose stage T has many candidates, a later stage S that can
// have at most one candidate (a node of at most one row) and shares no
// atom with T finds the same one extension, or none, at every match of
// T: nothing T binds narrows S's nodes. Bound before T, S is then skipped
// at its own level, which stays where it was, so every level the join
// counts, every revision of the stage order and every enumeration keeps
// its place. What can still change is a later stage U that shares an
// atom with S, whose node S has narrowed before U's turn rather than
// after it: such a U must have a function's node of at most one row at
// every match of T (every key column holding a variable bound by T or
// above), so that it too finds the one extension, or none, and its
// candidate count, the only thing a revision reads of it, is one where
// any match lies below. Plans whose match order nothing reads, and those
// whose matches of one same row are dropped at once, are left alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sarvik/core-relations/free_join/action_buffer.h"
#include "sarvik/core-relations/free_join/binding_info.h"
#include "sarvik/core-relations/free_join/plan.h"

namespace sarvik {

class JoinState;

// Stage indices at or above this are never bound early: a plan's set of
// early stages is one word.
inline constexpr std::size_t kEarlyStageLimit = 64;

// Whether the stage at `index` was bound early in the descent `info`
// belongs to.
inline bool is_bound_early(const BindingInfo& info, std::uint16_t index) {
  return info.bound_early != 0 && index < kEarlyStageLimit && ((info.bound_early >> index) & 1) != 0;
}

// The stages of order[level + 1..] that may be bound before the stage at
// `level` (bit i for stage i), by the rule above; 0 when none may, or
// when the descent already binds some early.
std::uint64_t early_stages(JoinState& join, const Plan& plan, const StageOrder& order, std::size_t level,
                           const BindingInfo& info);

}  // namespace sarvik
