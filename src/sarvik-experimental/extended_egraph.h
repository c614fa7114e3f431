// new_experimental(): the one e-graph every driver of the modelling side
// uses. The default e-graph, then in this order: the command macros "for"
// and "with-ruleset" on its parser (one fresh-name generator, its counts
// kept), the sort "Rational", "with-dynamic-cost", "set-cost" and the
// cost-aware "extract", the primitive "get-size!", the fresh-name rewriter
// of "unstable-fresh!", and the command "multi-extract". Each call builds an e-graph of its own; the macro and
// command objects hold no state.
#pragma once

#include "sarvik/driver/egraph.h"

namespace sarvik::experimental {

// A failed registration cannot happen on a fresh default e-graph and is an
// InternalError with the engine's text.
EGraph new_experimental();

}  // namespace sarvik::experimental
