// How deep the node codecs recurse, for sizing the stack they run on. The
// encoders and decoders recurse once per expression or type level (list
// cells are walked by loops and do not count); their entry points measure
// the input once with an explicit stack (sarvik_ast::node_depth for nodes)
// and run under run_with_deep_stack,
// and every level checks the stack, so input deeper than the largest
// worker stack stops with an InternalError instead of overflowing.
#pragma once

#include <cstddef>
#include <string_view>

#include "sarvik/front_end/termdag.h"
#include "support/stack_per_level.h"

namespace corvane::sarvik_conversion {

// C stack one level of encoding or decoding takes, with room for the
// frames of the companions (conditions, pairs, dimensions) it passes.
// Under AddressSanitizer the expression decoder's frame alone is 12.6 KB.
inline constexpr std::size_t kNodeCodecStackBytesPerLevel =
    stack_bytes_per_level(std::size_t{2} << 10, std::size_t{16} << 10);

// Application levels below a term, the cells of the "Exprs" and
// "Conditions" chains not counted.
std::size_t term_nesting_depth(const sarvik::TermDag& dag, sarvik::TermId id);

// Throws InternalError naming `what` when the calling thread's stack runs
// low.
void check_codec_stack(std::string_view what);

}  // namespace corvane::sarvik_conversion
