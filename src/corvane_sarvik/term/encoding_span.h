// The spans of the engine expressions the encoders build.
#pragma once

#include <cstdint>
#include <source_location>
#include <vector>

#include "sarvik/sarvik-ast/span.h"

namespace corvane::sarvik_conversion {

// The span of the place in the encoders that builds a node, as
// Span::code() gives it. A code span holds a record of its place, and one
// made for each node, with its copy of the file name, took more memory
// than the node itself on a long expression; the encoders build nodes at
// a dozen places, so each thread makes each place's span once and every
// node built there shares it.
inline sarvik::Span encoding_span(std::source_location where = std::source_location::current()) {
  struct Made {
    const char* file;
    std::uint_least32_t line;
    std::uint_least32_t column;
    sarvik::Span span;
  };
  thread_local std::vector<Made> made;
  for (const Made& m : made) {
    if (m.line == where.line() && m.column == where.column() && m.file == where.file_name()) return m.span;
  }
  made.push_back(Made{where.file_name(), where.line(), where.column(), sarvik::Span::code(where)});
  return made.back().span;
}

}  // namespace corvane::sarvik_conversion
