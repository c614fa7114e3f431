// The frames of model errors: texts, spans, debug forms and the rendering of
// a frame list for the traceback; the text form of source spans.
#include "corvane_model/model_frames.h"

#include <fmt/format.h>

#include "corvane_typing/debug_forms.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::model {

namespace {

const typing::TypingCallstackItem& typing_frame(const model_frame::Typing& t) {
  if (!t.frame) throw InternalError("a model frame holds no typing frame");
  return *t.frame;
}

}  // namespace

std::string model_frame_text(const ModelCallStackItem& f) {
  return std::visit(Overloaded{
                        [](const model_frame::Typing& t) { return typing::frame_text(typing_frame(t)); },
                        [](const model_frame::AddConstraint& a) { return "adding constraint `" + a.name + "`"; },
                    },
                    f);
}

ast::SrcSpan model_frame_span(const ModelCallStackItem& f) {
  return std::visit(Overloaded{
                        [](const model_frame::Typing& t) { return typing::frame_span(typing_frame(t)); },
                        [](const model_frame::AddConstraint& a) { return a.loc; },
                    },
                    f);
}

namespace model_frame {

void write_debug(ast::DebugOut& o, const ModelCallStackItem& f) {
  std::visit(Overloaded{
                 [&](const Typing& t) { o.tuple("TypingCallstackItem").field(typing_frame(t)).finish(); },
                 [&](const AddConstraint& a) { o.record("AddConstraint").field("name", a.name).field("loc", a.loc).finish(); },
             },
             f);
}

}  // namespace model_frame

std::string format_model_frames(const ModelFrames& frames, std::string_view separator) {
  return format_frames(std::span<const ModelCallStackItem>(frames), separator, model_frame_text, model_frame_span);
}

std::vector<ast::SrcSpan> collect_frame_spans(const ModelFrames& frames) {
  std::vector<ast::SrcSpan> spans;
  for (const ModelCallStackItem& f : frames) {
    ast::SrcSpan span = model_frame_span(f);
    if (span.is_real()) spans.push_back(span);
  }
  return spans;
}

}  // namespace corvane::model
