// The compiler's call-stack frames: names, texts, spans and debug forms.
#include "corvane_zelqa_compiler/errors/compiler_frame.h"

#include <array>
#include <limits>

#include "corvane_ast/printer.h"
#include "corvane_model/frame_lines.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_zelqa_compiler/errors/resolved_dtype_text.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::compiler {

namespace {

// Indexed by the variant's index(), so entry order must equal the order of alternatives in
// CompilerCallstackItem: CreateCompiler is alternative 13 and its name is entry 13. The size comes
// from the variant, so a surplus name does not compile, but a forgotten one leaves an empty string
// at the end and a swapped pair mislabels frames silently.
constexpr std::array<std::string_view, std::variant_size_v<CompilerCallstackItem>> kFrameNames = {
    "EvalExpr",
    "EvalExprAs",
    "EvalAsFunction",
    "EvalLiteral",
    "EvalBool",
    "CheckPlaceholderValue",
    "RegisterDVar",
    "EvalRangedConstraints",
    "EvalConstraints",
    "EvalProblem",
    "EvalObjective",
    "EvalConstraintHints",
    "EvalConstraintHint",
    "CreateCompiler",
    "TypingCallstackItem",
    "NamespaceCallstack",
    "ConstraintDetectionCallstack",
    "InstanceGenerationCallstack",
};

// Follows the order of GenerationCallstackItem in the same way. Entries 1 and 3 belong to the two
// frames with fields, which write_debug prints by themselves; they stay here to keep the later
// names at their positions.
constexpr std::array<std::string_view, std::variant_size_v<GenerationCallstackItem>> kGenerationNames = {
    "GenerateRandomData", "GenerateCategoryLabel", "GeneratePlaceholderValue",
    "GenerateElement",    "GenerateArray",         "GenerateJaggedArray",
    "GeneratePartialDict", "GenerateTotalDict",    "GenerateDictKey",
};

// Backticks around a text.
std::string ticked(std::string_view s) {
  std::string out;
  // Two bytes more for the backticks, so the appends below fit in one allocation. A backtick
  // inside the text is copied as it is, not escaped.
  out.reserve(s.size() + 2);
  out += '`';
  out += s;
  out += '`';
  return out;
}

// With a limit, only as much of the expression is printed as a text cut
// to that many bytes can show: the outermost frames of a failure deep in a
// long chain each hold nearly the whole chain.
constexpr std::size_t kWholeText = std::numeric_limits<std::size_t>::max();

// The limit bounds the expression alone; both backticks come on top of it, so even a shortened
// expression is closed by one. kWholeText selects the full printer instead of passing a huge limit
// to the prefix printer.
std::string expr_ticked(const ast::LExpr& e, std::size_t limit) {
  return ticked(limit == kWholeText ? ast::display(e.inner) : ast::display_prefix(e.inner, limit));
}

// Returns a reference into the shared record without copying it or taking a share, so it is valid
// only while the frame, or another owner, keeps the record alive. The second argument is used for
// the error message alone.
template <class T>
const T& shared_record(const std::shared_ptr<const T>& p, std::string_view what) {
  // With "constraint" the message reads "a compiler frame holds no constraint".
  if (!p) throw InternalError(std::string("a compiler frame holds no ") + std::string(what));
  return *p;
}

// Being noreturn lets the visitors below call it in branches that must yield a string or a span
// without a return statement. Those lambdas spell out their return type, since a deduced void
// would differ from the other branches and std::visit requires one common type.
[[noreturn]] void namespace_frame() {
  throw InternalError("a compiler frame holds a namespace frame, which has no values");
}

std::string detection_frame_text(const ConstraintDetectionCallstackItem& f) {
  return std::visit(Overloaded{
                        [](const detection_frame::RegisterConstraint& r) {
                          return "registering constraint " + ticked(r.name);
                        },
                        [](const detection_frame::ModelItem& m) { return model::model_frame_text(m.frame); },
                    },
                    f);
}

// Must cover the same alternatives as the text function above; a model frame again answers for
// itself, so its span is whatever the model layer reports.
ast::SrcSpan detection_frame_span(const ConstraintDetectionCallstackItem& f) {
  return std::visit(Overloaded{
                        [](const detection_frame::RegisterConstraint& r) { return r.loc; },
                        [](const detection_frame::ModelItem& m) { return model::model_frame_span(m.frame); },
                    },
                    f);
}

}  // namespace

std::string_view constraint_hint_name_text(ConstraintHintName h) {
  switch (h) {
    case ConstraintHintName::OneHot:
      return "one-hot";
    case ConstraintHintName::Sos1:
      return "SOS1";
  }
  // Reached only by a value outside the two enumerators, such as one made by a cast. The switch
  // has no default, so compilers that check enum switches can warn when a new kind is not handled.
  throw InternalError("a constraint hint of no known kind");
}

void write_debug(ast::DebugOut& o, ConstraintHintName h) {
  // These are the enumerator names for debug output, not the "one-hot" and "SOS1" wording of the
  // traceback. A third kind would need its own case here as well as in the switch above.
  o.unit(h == ConstraintHintName::OneHot ? "OneHot" : "Sos1");
}

namespace detection_frame {

// The item type is an alias of std::variant, so argument-dependent lookup searches the namespaces
// of its alternatives, not the one holding the alias. Defining the overload inside detection_frame
// is what lets an unqualified call from another namespace find it.
void write_debug(ast::DebugOut& o, const ConstraintDetectionCallstackItem& f) {
  std::visit(Overloaded{
                 [&](const RegisterConstraint& r) {
                   o.record("RegisterConstraint").field("name", r.name).field("loc", r.loc).finish();
                 },
                 [&](const ModelItem& m) { o.tuple("ModelItem").field(m.frame).finish(); },
             },
             f);
}

}  // namespace detection_frame

namespace generation_frame {

// Frames with fields are written as records and return early; the rest are empty structs and print
// as a bare name. A new frame with a field needs its own branch, or the field would be left out of
// the output.
void write_debug(ast::DebugOut& o, const GenerationCallstackItem& f) {
  if (const auto* c = std::get_if<GenerateCategoryLabel>(&f)) {
    o.record("GenerateCategoryLabel").field("name", c->name).finish();
    return;
  }
  if (const auto* e = std::get_if<GenerateElement>(&f)) {
    o.record("GenerateElement").field("type_", e->type_).finish();
    return;
  }
  // GenerateDictKey, for example, has index 8 and prints the ninth name of the table.
  o.unit(kGenerationNames[f.index()]);
}

}  // namespace generation_frame

std::string generation_frame_text(const GenerationCallstackItem& f) {
  using namespace generation_frame;
  // The fixed texts are wrapped in std::string because each branch must return the same type as
  // those that build their text by concatenation.
  return std::visit(Overloaded{
                        [](const GenerateRandomData&) { return std::string("generating random instance data"); },
                        [](const GenerateCategoryLabel& c) { return "generating category label " + ticked(c.name); },
                        [](const GeneratePlaceholderValue&) { return std::string("generating placeholder value"); },
                        [](const GenerateElement& e) {
                          return "generating value of type " + ticked(resolved_dtype_text(e.type_));
                        },
                        [](const GenerateArray&) { return std::string("generating array value"); },
                        [](const GenerateJaggedArray&) { return std::string("generating jagged array value"); },
                        [](const GeneratePartialDict&) { return std::string("generating partial dictionary value"); },
                        [](const GenerateTotalDict&) { return std::string("generating total dictionary value"); },
                        [](const GenerateDictKey&) { return std::string("generating dictionary keys"); },
                    },
                    f);
}

namespace compiler_frame {

void write_debug(ast::DebugOut& o, const CompilerCallstackItem& f) {
  std::visit(
      Overloaded{
          [&](const EvalExpr& x) { o.record("EvalExpr").field("expr", x.expr).finish(); },
          [&](const EvalExprAs& x) { o.record("EvalExprAs").field("expr", x.expr).field("type_", x.type_).finish(); },
          [&](const EvalAsFunction& x) { o.record("EvalAsFunction").field("expr", x.expr).finish(); },
          [&](const EvalLiteral& x) {
            o.record("EvalLiteral").field("literal", x.literal).field("type_", x.type_).finish();
          },
          [&](const EvalBool& x) { o.record("EvalBool").field("expr", x.expr).finish(); },
          [&](const CheckPlaceholderValue& x) {
            o.record("CheckPlaceholderValue").field("name", x.name).field("loc", x.loc).finish();
          },
          [&](const RegisterDVar& x) {
            // The pointed-to record is shown, not the pointer. A null pointer throws InternalError
            // while this chain is running, after the name field has been handed to the output, so
            // what was written before then is incomplete.
            o.record("RegisterDVar")
                .field("name", x.name)
                .field("dvar", shared_record(x.dvar, "decision variable"))
                .field("loc", x.loc)
                .finish();
          },
          [&](const EvalRangedConstraints& x) {
            o.record("EvalRangedConstraints")
                .field("name", x.name)
                .field("id_start", x.id_start)
                .field("range", x.range)
                .field("body", x.body)
                .field("loc", x.loc)
                .finish();
          },
          [&](const EvalConstraints& x) {
            o.record("EvalConstraints").field("constraint", shared_record(x.constraint, "constraint")).finish();
          },
          [&](const EvalProblem& x) {
            o.record("EvalProblem").field("problem", shared_record(x.problem, "problem")).finish();
          },
          [&](const EvalObjective& x) { o.record("EvalObjective").field("objective", x.objective).finish(); },
          [&](const EvalConstraintHints& x) {
            // size_t and uint64_t are distinct types on some platforms; the cast gives the field
            // call the same argument type everywhere.
            o.record("EvalConstraintHints")
                .field("hints", static_cast<std::uint64_t>(x.hints))
                .field("loc", x.loc)
                .finish();
          },
          [&](const EvalConstraintHint& x) {
            o.record("EvalConstraintHint").field("hint", x.hint).field("loc", x.loc).finish();
          },
          [&](const CreateCompiler& x) { o.record("CreateCompiler").field("loc", x.loc).finish(); },
          [&](const TypingCallstackItem& x) { o.tuple("TypingCallstackItem").field(x.frame).finish(); },
          [&](const NamespaceCallstack&) { namespace_frame(); },
          [&](const ConstraintDetectionCallstack& x) {
            o.tuple("ConstraintDetectionCallstack").field(x.frame).finish();
          },
          [&](const InstanceGenerationCallstack& x) {
            o.tuple("InstanceGenerationCallstack").field(x.frame).finish();
          },
      },
      f);
}

}  // namespace compiler_frame

// The frame must hold an alternative: a valueless variant has index variant_npos, far past the end
// of the table.
std::string_view compiler_frame_name(const CompilerCallstackItem& f) { return kFrameNames[f.index()]; }

namespace {

// The frame's text, with every expression in it printed up to `limit`
// bytes.
std::string frame_text(const CompilerCallstackItem& f, std::size_t limit) {
  using namespace compiler_frame;
  // The limit reaches expr_ticked and nothing else. Types, literals, decision variables,
  // constraints, problems and the wrapped frames are printed in full whatever the limit is.
  return std::visit(
      Overloaded{
          [&](const EvalExpr& x) { return "evaluating expression " + expr_ticked(x.expr, limit); },
          [&](const EvalExprAs& x) {
            return "evaluating expression " + expr_ticked(x.expr, limit) + " as type " + ticked(ast::display(x.type_));
          },
          [&](const EvalAsFunction& x) {
            return "evaluating expression " + expr_ticked(x.expr, limit) + " as a function";
          },
          [&](const EvalLiteral& x) {
            return "evaluating " + ticked(ast::display(x.literal.inner)) + " as literal of type " +
                   ticked(ast::display(x.type_));
          },
          [&](const EvalBool& x) { return "evaluating expression " + expr_ticked(x.expr, limit) + " as boolean"; },
          [&](const CheckPlaceholderValue& x) {
            return "checking if " + ticked(x.name.str()) + " can be a placeholder value";
          },
          [&](const RegisterDVar& x) {
            // The variable's own display follows the colon without backticks, unlike the name.
            return "registering decision variable " + ticked(x.name.str()) + ": " +
                   shared_record(x.dvar, "decision variable").display();
          },
          [&](const EvalRangedConstraints& x) {
            // Range and body are each printed up to the limit, so with a limit of 101 this text
            // can hold over 200 bytes. It reads like "evaluating ranged constraint named `c`,
            // starting from 3 with range `r`, body `b`".
            return "evaluating ranged constraint named " + ticked(x.name) + ", starting from " +
                   std::to_string(x.id_start.value) + " with range " + expr_ticked(x.range, limit) + ", body " +
                   expr_ticked(x.body, limit);
          },
          [&](const EvalConstraints& x) {
            return "evaluating constraint " + ticked(model::constraint_text(shared_record(x.constraint, "constraint").inner));
          },
          [&](const EvalProblem& x) {
            return "evaluating problem " + ticked(model::problem_text(shared_record(x.problem, "problem").inner));
          },
          [&](const EvalObjective& x) { return "evaluating objective " + expr_ticked(x.objective, limit); },
          [&](const EvalConstraintHints& x) {
            return "evaluating " + std::to_string(x.hints) + " constraint hint(s)";
          },
          [&](const EvalConstraintHint& x) {
            return "evaluating detected " + ticked(constraint_hint_name_text(x.hint)) + " constraint hint";
          },
          [&](const CreateCompiler&) { return std::string("creating compiler"); },
          [&](const TypingCallstackItem& x) { return typing::frame_text(x.frame); },
          [&](const NamespaceCallstack&) -> std::string { namespace_frame(); },
          [&](const ConstraintDetectionCallstack& x) { return detection_frame_text(x.frame); },
          [&](const InstanceGenerationCallstack& x) { return generation_frame_text(x.frame); },
      },
      f);
}

}  // namespace

std::string compiler_frame_text(const CompilerCallstackItem& f) { return frame_text(f, kWholeText); }

// Lines cut each text to kFrameTextLimit bytes: one byte more of an
// expression is enough to cut it the same way and add the ellipsis.
std::string compiler_frame_line_text(const CompilerCallstackItem& f) {
  // If the line limit were 100, an expression would be printed up to 101 bytes. One that was
  // shortened then fills those bytes, and with the 23 bytes of "evaluating expression `" before it
  // the text is well over 100, so the line formatter still sees that it has to cut.
  return frame_text(f, model::kFrameTextLimit + 1);
}

ast::SrcSpan compiler_frame_span(const CompilerCallstackItem& f) {
  using namespace compiler_frame;
  // Frames without a span of their own use that of the located expression, literal or record they
  // hold; a ranged constraint reports its own loc rather than that of its range or body. A null
  // constraint or problem throws here, while a null decision variable does not, because that
  // frame's loc is stored beside the pointer.
  return std::visit(Overloaded{
                        [](const EvalExpr& x) { return x.expr.src_span; },
                        [](const EvalExprAs& x) { return x.expr.src_span; },
                        [](const EvalAsFunction& x) { return x.expr.src_span; },
                        [](const EvalLiteral& x) { return x.literal.src_span; },
                        [](const EvalBool& x) { return x.expr.src_span; },
                        [](const CheckPlaceholderValue& x) { return x.loc; },
                        [](const RegisterDVar& x) { return x.loc; },
                        [](const EvalRangedConstraints& x) { return x.loc; },
                        [](const EvalConstraints& x) { return shared_record(x.constraint, "constraint").src_span; },
                        [](const EvalProblem& x) { return shared_record(x.problem, "problem").src_span; },
                        [](const EvalObjective& x) { return x.objective.src_span; },
                        [](const EvalConstraintHints& x) { return x.loc; },
                        [](const EvalConstraintHint& x) { return x.loc; },
                        [](const CreateCompiler& x) { return x.loc; },
                        [](const TypingCallstackItem& x) { return typing::frame_span(x.frame); },
                        [](const NamespaceCallstack&) -> ast::SrcSpan { namespace_frame(); },
                        [](const ConstraintDetectionCallstack& x) { return detection_frame_span(x.frame); },
                        [](const InstanceGenerationCallstack&) { return ast::SrcSpan::none(); },
                    },
                    f);
}

std::string format_compiler_frames(std::span<const CompilerCallstackItem> frames, std::string_view separator) {
  // Passes the line form of the text, not compiler_frame_text, so deep stacks over long
  // expressions do not print each one in full.
  return model::format_frames(frames, separator, compiler_frame_line_text, compiler_frame_span);
}

// Keeps frame order and repeats, so two frames at the same place give two equal spans. An
// InternalError from compiler_frame_span passes through to the caller.
std::vector<ast::SrcSpan> collect_compiler_frame_spans(std::span<const CompilerCallstackItem> frames) {
  std::vector<ast::SrcSpan> spans;
  for (const CompilerCallstackItem& f : frames) {
    const ast::SrcSpan span = compiler_frame_span(f);
    // Frames with no source position are skipped, so positions in the result do not match frame
    // positions: a located frame, a generation frame and another located frame give two spans, the
    // second from frames[2]. With no located frame the result is empty.
    if (span.is_real()) spans.push_back(span);
  }
  return spans;
}

}  // namespace corvane::compiler
