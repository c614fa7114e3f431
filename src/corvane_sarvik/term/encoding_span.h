// The span of the engine expressions the encoders build.
#pragma once

#include "sarvik/sarvik-ast/span.h"

namespace corvane::sarvik_conversion {

// A span of the engine's own code holds a record of its place; made for
// each node, the record and its file name took more memory than the node
// itself on a long expression, and every node of an encoding names the
// same encoder anyway. One span, made once and shared by every node.
inline const sarvik::Span& encoding_span() {
  static const sarvik::Span span = sarvik::Span::code();
  return span;
}

}  // namespace corvane::sarvik_conversion
