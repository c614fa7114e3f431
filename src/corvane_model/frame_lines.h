// The frame lines of a traceback, for any frame type: outermost first,
// "    while <text>," with "        defined at <span>" under located frames,
// capped so that a failure deep inside a long chain stays readable.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "corvane_ast/src_span.h"

namespace corvane::model {

// At most this many frames are shown at each end of a long call stack.
inline constexpr std::size_t kShownFramesPerEnd = 50;
// A frame's text is cut after this many bytes.
inline constexpr std::size_t kFrameTextLimit = 1000;

// `text` when it has at most kFrameTextLimit bytes; otherwise its first
// kFrameTextLimit bytes (shortened to a whole UTF-8 character) and "…".
std::string cut_frame_text(std::string text);

// `File "m.py", line 3, col 5-9` / `File "m.py", 3:5-4:2` /
// "<location unavailable>".
std::string src_span_text(ast::SrcSpan span);

// Appends the line(s) of one frame.
void append_frame_line(std::string& out, std::string text, ast::SrcSpan span);

// The frames (`frames[0]` innermost), outermost first, joined by
// `separator`. With more than 2 * kShownFramesPerEnd frames only the
// outermost and innermost kShownFramesPerEnd are rendered, with the line
// "    ... {n} more frames ..." between them. No frames give "".
template <class Frame, class TextOf, class SpanOf>
std::string format_frames(std::span<const Frame> frames, std::string_view separator, TextOf&& text_of,
                          SpanOf&& span_of) {
  std::string out;
  const std::size_t count = frames.size();
  const bool capped = count > 2 * kShownFramesPerEnd;
  bool first = true;
  for (std::size_t i = count; i-- > 0;) {
    if (capped && i == count - kShownFramesPerEnd - 1) {
      // Skip the middle: jump to the innermost kShownFramesPerEnd.
      out += separator;
      out += "    ... " + std::to_string(count - 2 * kShownFramesPerEnd) + " more frames ...";
      i = kShownFramesPerEnd;
      continue;
    }
    if (!first) out += separator;
    first = false;
    append_frame_line(out, text_of(frames[i]), span_of(frames[i]));
  }
  return out;
}

}  // namespace corvane::model
