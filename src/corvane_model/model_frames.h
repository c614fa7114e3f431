// The frames a model error collects on its way out (a typing frame, or the
// registration of a constraint), their texts and spans, their rendering for
// the traceback, and the text form of source spans.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/src_span.h"
#include "corvane_model/frame_lines.h"
#include "corvane_typing/call_stack.h"

namespace corvane::model {

// The frames of a model error.
namespace model_frame {
// A typing frame, boxed.
struct Typing {
  std::shared_ptr<const typing::TypingCallstackItem> frame;
};
// The registration of a constraint under `name` by the call at `loc`.
struct AddConstraint {
  std::string name;
  ast::SrcSpan loc;
};
}  // namespace model_frame
using ModelCallStackItem = std::variant<model_frame::Typing, model_frame::AddConstraint>;
namespace model_frame {
// TypingCallstackItem(Check { .. }) / AddConstraint { name: "c", loc: .. };
// declared beside the payloads, where argument-dependent lookup finds it
// for the variant.
void write_debug(ast::DebugOut& o, const ModelCallStackItem& f);
}  // namespace model_frame
using model_frame::write_debug;

// "adding constraint `c`", or the typing frame's own text.
std::string model_frame_text(const ModelCallStackItem& f);
// The frame's span (possibly NoSrcSpan).
ast::SrcSpan model_frame_span(const ModelCallStackItem& f);

using ModelFrames = std::vector<ModelCallStackItem>;

// The frames, outermost first, each "    while <text>," followed, when the
// frame has a real span, by "\n        defined at <span>"; joined by
// `separator`, capped as format_frames caps them. No frames give "".
std::string format_model_frames(const ModelFrames& frames, std::string_view separator);
// The real spans of the frames, innermost first.
std::vector<ast::SrcSpan> collect_frame_spans(const ModelFrames& frames);

}  // namespace corvane::model
