// Frame lines of tracebacks and the text form of source spans.
#include "corvane_model/frame_lines.h"

#include <fmt/format.h>

namespace corvane::model {

std::string cut_frame_text(std::string text) {
  if (text.size() <= kFrameTextLimit) return text;
  std::size_t end = kFrameTextLimit;
  // Never split a UTF-8 character: back up over continuation bytes.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  text += "\u2026";
  return text;
}

std::string src_span_text(ast::SrcSpan span) {
  if (!span.is_real()) return "<location unavailable>";
  const ast::RealSrcSpan& s = span.get();
  if (s.start.line == s.end.line) {
    return fmt::format("File \"{}\", line {}, col {}-{}", s.filename.str(), s.start.line, s.start.column + 1,
                       s.end.column + 1);
  }
  return fmt::format("File \"{}\", {}:{}-{}:{}", s.filename.str(), s.start.line, s.start.column + 1, s.end.line,
                     s.end.column + 1);
}

void append_frame_line(std::string& out, std::string text, ast::SrcSpan span) {
  out += "    while ";
  out += cut_frame_text(std::move(text));
  out += ',';
  if (span.is_real()) {
    out += "\n        defined at ";
    out += src_span_text(span);
  }
}

}  // namespace corvane::model
