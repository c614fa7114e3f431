// Exact membership and comprehension questions answered on shared
// instances: a group's inputs go into one instance with all their facts,
// the exact membership schedule runs once, and each input is read back
// from its own roots.
//
// That answers each as its own fresh instance would. The exact program
// unites nothing but a membership with its natural form, when its set's
// type is natural, and only facts give sets types; so an input's answer
// depends on the facts about its own sets alone. Inputs go into one group
// only when every set they share has the same last fact in each (or none
// in each); the extraction of each root then sees the classes it would
// see alone, and no class holds two nodes of equal cost.
//
// An input whose reading fails is left unanswered, as is a whole group
// whose adding, facts or run fail: the display asks them again on their
// own.
#pragma once

#include <vector>

#include "corvane_latex/engine/display_batch.h"

namespace corvane::latex_engine {

// The answers found, by question, in any order. Exact questions share
// instances by group; approximate ones each get one of their own.
std::vector<std::pair<DisplayQuestion, std::vector<LaTeXExpr>>> answer_together(
    const std::vector<DisplayQuestion>& questions);

// One question on an instance of its own; a decline when it fails, as the
// simplifier's own run would.
DisplayAnswer answer_alone(const DisplayQuestion& question);

}  // namespace corvane::latex_engine
