// How deep the node codecs recurse, for sizing the stack they run on. The
// encoders and decoders recurse once per expression or type level (list
// cells are walked by loops and do not count); their entry points measure
// the input once with an explicit stack and run under run_with_deep_stack,
// and every level checks the stack, so input deeper than the largest
// worker stack stops with an InternalError instead of overflowing.
#pragma once

#include <cstddef>
#include <string_view>

#include "corvane_sarvik/ast/nodes.h"
#include "sarvik/front_end/termdag.h"

namespace corvane::sarvik_conversion {

// C stack one level of encoding or decoding takes, with room for the
// frames of the companions (conditions, pairs, dimensions) it passes.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kNodeCodecStackBytesPerLevel = std::size_t{8} << 10;
#else
inline constexpr std::size_t kNodeCodecStackBytesPerLevel = std::size_t{2} << 10;
#endif

// Expression and type levels of a node, counted as a tree (a shared
// sub-node once per reference, as the codecs walk it).
template <class X>
std::size_t node_nesting_depth(const sarvik_ast::CVExpr<X>& e);
template <class X>
std::size_t node_nesting_depth(const sarvik_ast::CVType<X>& t);

// Application levels below a term, the cells of the "Exprs" and
// "Conditions" chains not counted.
std::size_t term_nesting_depth(const sarvik::TermDag& dag, sarvik::TermId id);

// Throws InternalError naming `what` when the calling thread's stack runs
// low.
void check_codec_stack(std::string_view what);

}  // namespace corvane::sarvik_conversion
