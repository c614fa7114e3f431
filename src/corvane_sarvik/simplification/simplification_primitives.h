// The float primitives that simplification and constraint-detection rules
// compute and compare with, over the engine's "f64" sort:
//   - 19 functions of one number ("sin" ... "floor"); those with a domain
//     ("asin", "acos", "acosh", "atanh", "ln", "log2", "log10", "sqrt")
//     have no result outside it, so a rule meeting one produces nothing;
//   - 5 guards ("float-!=", "float-<", "float-<=", "float->", "float->="),
//     unit when the relation holds and no result otherwise;
//   - 5 boolean comparisons ("bool-=" ... "bool->="), always a bool.
// Every comparison uses the engine's total order of floats: all NaNs are
// one value above +inf, and -0.0 equals 0.0.
//
// Names the engine's own sorts already use ("bool-<" over integers, "log2"
// over i64) gain an f64 overload; type checking tells them apart by the
// argument sort. The primitives are immutable and run on the worker
// threads; a call with the wrong number of arguments, which type checking
// rules out, is an InternalError.
#pragma once

#include "sarvik/driver/egraph.h"

namespace corvane::sarvik_simplification {

// Registers the 29 primitives in their fixed order. Calling it twice adds
// a second, identical overload under every name; drivers call it once per
// e-graph, before the rules that use them are checked.
[[nodiscard]] sarvik::EngineResult<corvane::Unit> register_simplification_primitives(sarvik::EGraph& egraph);

}  // namespace corvane::sarvik_simplification
