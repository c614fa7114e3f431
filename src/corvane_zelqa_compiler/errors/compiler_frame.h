// The compiler's call-stack frames: what each layer was doing when an error
// passed through it on its way out. A frame has a one-line text for the
// traceback, the source span of the Python call it is about, and a debug
// form. Frames of type checking, constraint detection and random data
// generation travel inside a compiler frame unchanged.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_ast/src_span.h"
#include "corvane_model/constraint.h"
#include "corvane_model/decision_variable.h"
#include "corvane_model/model_error.h"
#include "corvane_model/model_frames.h"
#include "corvane_model/problem.h"
#include "corvane_model/resolved_dtype.h"
#include "corvane_typing/call_stack.h"
#include "corvane_zelqa_compiler/domains/constraint_id.h"
#include "support/symbol.h"

namespace corvane::compiler {

// The kind of a detected constraint hint.
enum class ConstraintHintName { OneHot, Sos1 };
// "one-hot" / "SOS1".
std::string_view constraint_hint_name_text(ConstraintHintName h);
void write_debug(ast::DebugOut& o, ConstraintHintName h);

// Frames of constraint detection.
namespace detection_frame {
// The registration of the constraint `name` by the call at `loc`.
struct RegisterConstraint {
  std::string name;
  ast::SrcSpan loc;
};
// A frame of a model error that detection passes on.
struct ModelItem {
  model::ModelCallStackItem frame;
};
}  // namespace detection_frame
using ConstraintDetectionCallstackItem =
    std::variant<detection_frame::RegisterConstraint, detection_frame::ModelItem>;
namespace detection_frame {
// RegisterConstraint { name: "c", loc: .. } / ModelItem(AddConstraint { .. }).
void write_debug(ast::DebugOut& o, const ConstraintDetectionCallstackItem& f);
}  // namespace detection_frame

// Frames of random instance-data generation; none carries a span.
namespace generation_frame {
struct GenerateRandomData {};
struct GenerateCategoryLabel {
  std::string name;
};
struct GeneratePlaceholderValue {};
struct GenerateElement {
  model::ResolvedDtype type_;
};
struct GenerateArray {};
struct GenerateJaggedArray {};
struct GeneratePartialDict {};
struct GenerateTotalDict {};
struct GenerateDictKey {};
}  // namespace generation_frame
using GenerationCallstackItem =
    std::variant<generation_frame::GenerateRandomData, generation_frame::GenerateCategoryLabel,
                 generation_frame::GeneratePlaceholderValue, generation_frame::GenerateElement,
                 generation_frame::GenerateArray, generation_frame::GenerateJaggedArray,
                 generation_frame::GeneratePartialDict, generation_frame::GenerateTotalDict,
                 generation_frame::GenerateDictKey>;
namespace generation_frame {
// GenerateRandomData / GenerateCategoryLabel { name: "C" } / ...
void write_debug(ast::DebugOut& o, const GenerationCallstackItem& f);
}  // namespace generation_frame

// "generating dictionary keys", "generating value of type `float`", ...
std::string generation_frame_text(const GenerationCallstackItem& f);

// The compiler's own frames, in declaration order. Expressions are located
// expressions of the compiler's phase; a frame owns what it shows (large
// records are shared, never changed).
namespace compiler_frame {
struct EvalExpr {
  ast::LExpr expr;
};
struct EvalExprAs {
  ast::LExpr expr;
  ast::Type type_;
};
struct EvalAsFunction {
  ast::LExpr expr;
};
struct EvalLiteral {
  ast::Located<ast::Literal> literal;
  ast::Type type_;
};
struct EvalBool {
  ast::LExpr expr;
};
struct CheckPlaceholderValue {
  Symbol name;
  ast::SrcSpan loc;
};
struct RegisterDVar {
  Symbol name;
  std::shared_ptr<const model::DecisionVariable> dvar;
  ast::SrcSpan loc;
};
struct EvalRangedConstraints {
  std::string name;
  ConstraintId id_start;
  ast::LExpr range;
  ast::LExpr body;
  ast::SrcSpan loc;
};
struct EvalConstraints {
  std::shared_ptr<const ast::Located<model::Constraint>> constraint;
};
struct EvalProblem {
  std::shared_ptr<const ast::Located<model::Problem>> problem;
};
struct EvalObjective {
  ast::LExpr objective;
};
struct EvalConstraintHints {
  std::size_t hints = 0;
  ast::SrcSpan loc;
};
struct EvalConstraintHint {
  ConstraintHintName hint = ConstraintHintName::OneHot;
  ast::SrcSpan loc;
};
struct CreateCompiler {
  ast::SrcSpan loc;
};
struct TypingCallstackItem {
  typing::TypingCallstackItem frame;
};
// Holds a namespace frame, a type without values: never made.
struct NamespaceCallstack {
  model::NamespaceCallStackItem frame;
};
struct ConstraintDetectionCallstack {
  ConstraintDetectionCallstackItem frame;
};
struct InstanceGenerationCallstack {
  GenerationCallstackItem frame;
};
}  // namespace compiler_frame

using CompilerCallstackItem =
    std::variant<compiler_frame::EvalExpr, compiler_frame::EvalExprAs, compiler_frame::EvalAsFunction,
                 compiler_frame::EvalLiteral, compiler_frame::EvalBool, compiler_frame::CheckPlaceholderValue,
                 compiler_frame::RegisterDVar, compiler_frame::EvalRangedConstraints,
                 compiler_frame::EvalConstraints, compiler_frame::EvalProblem, compiler_frame::EvalObjective,
                 compiler_frame::EvalConstraintHints, compiler_frame::EvalConstraintHint,
                 compiler_frame::CreateCompiler, compiler_frame::TypingCallstackItem,
                 compiler_frame::NamespaceCallstack, compiler_frame::ConstraintDetectionCallstack,
                 compiler_frame::InstanceGenerationCallstack>;

namespace compiler_frame {
// The variant name and its fields by name in declaration order; the four
// wrapping variants show their one field in parentheses.
void write_debug(ast::DebugOut& o, const CompilerCallstackItem& f);
}  // namespace compiler_frame

// The variant's name ("EvalExpr", "CreateCompiler", ...).
std::string_view compiler_frame_name(const CompilerCallstackItem& f);
// What the compiler was doing, as the traceback shows it after "while ".
// A NamespaceCallstack frame or a missing shared record is an
// InternalError.
std::string compiler_frame_text(const CompilerCallstackItem& f);
// The same text as far as a traceback line shows it: an expression in it is
// printed only up to the length a line is cut to, so a frame over a
// million-term chain costs no more than a short one.
std::string compiler_frame_line_text(const CompilerCallstackItem& f);
// The span of the Python code the frame is about (possibly NoSrcSpan;
// always NoSrcSpan for generation frames).
ast::SrcSpan compiler_frame_span(const CompilerCallstackItem& f);

// The frames (`frames[0]` innermost) as traceback lines, outermost first:
// "    while <text>," with "        defined at <span>" under located frames,
// joined by `separator`; long stacks are capped as model::format_frames
// caps them.
std::string format_compiler_frames(std::span<const CompilerCallstackItem> frames, std::string_view separator);
// The real spans of the frames, innermost first.
std::vector<ast::SrcSpan> collect_compiler_frame_spans(std::span<const CompilerCallstackItem> frames);

}  // namespace corvane::compiler
