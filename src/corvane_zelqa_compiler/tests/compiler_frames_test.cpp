// The compiler's call-stack frames: the text and span of every frame kind
// (with the detection and generation frames it carries), their debug forms,
// the order frames are pushed in, the error message form with frame texts
// and the traceback lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_model/frame_lines.h"
#include "corvane_model/tests/problem_fixtures.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/errors/compiler_frame.h"
#include "corvane_zelqa_compiler/errors/value_print.h"

namespace corvane::compiler {
namespace compiler_frames_test {

namespace cf = compiler_frame;
namespace gf = generation_frame;
namespace df = detection_frame;
using ast::SrcSpan;
using model::testing::sample_problem;

SrcSpan at(std::uint64_t line) { return SrcSpan::real("m.py", {line, 4}, {line, 9}); }

// `expr` moved to the span `s`.
ast::LExpr spanned(ast::LExpr expr, SrcSpan s) { return ast::LExpr(std::move(expr.inner), s); }

// v[k] * y, as the compiler sees it.
ast::LExpr v_k_times_y(SrcSpan s = {}) {
  // Only the outermost node, the product, is given the span s; the subscript and the names inside
  // stay as the builders made them. With the default s the product has no source position, which
  // is how the tests get frames without a location.
  return spanned(ast::make_binary(ast::BinaryNumericOp::Mul,
                                  ast::make_subscript(ast::make_fvar("v"), ast::make_fvar("k")), ast::make_fvar("y")),
                 s);
}

// The dynamic stage is what puts the `!` into the expected text `float!`; the static type from
// natural() prints as plain `natural`.
ast::Type float_dyn() { return typing::scalar(ast::Stage::Dynamic, ast::ScalarKind::Float); }
ast::Type natural() { return typing::scalar(ast::Stage::Static, ast::ScalarKind::Natural); }

// The span goes onto the checked expression, as the frame takes no location of its own. A test
// that finds s on the frame therefore shows that it was read from the expression.
typing::TypingCallstackItem check_frame(SrcSpan s) {
  return typing::frame::Check{spanned(ast::make_fvar("x"), s), ast::LType(natural())};
}

// This wrapper and the next put a frame of a nested family inside the compiler's own frame
// variant, so both families can stand in one table beside the plain compiler frames.
CompilerCallstackItem generation(GenerationCallstackItem f) { return cf::InstanceGenerationCallstack{std::move(f)}; }
CompilerCallstackItem detection(ConstraintDetectionCallstackItem f) {
  return cf::ConstraintDetectionCallstack{std::move(f)};
}

// One row of the table below: a frame with the text and the span it must give. The label only
// appears in failure messages, where it tells apart rows of the same frame kind.
struct FrameCase {
  const char* label;
  CompilerCallstackItem frame;
  std::string text;
  SrcSpan span;
};

// Each row with a real span uses its own line number, 1 to 19, so a span taken from the wrong
// frame or field can't match by accident. Rows expecting SrcSpan() check that a missing location
// stays missing rather than turning into a made-up one.
TEST(CompilerFrames, EveryFrameKindHasItsTextAndSpan) {
  const model::Problem problem = sample_problem();
  const model::DecisionVariable x = model::testing::scalar_var("x");
  // The constraint is x <= y. Its expected text is built with model::constraint_text, so the row
  // using it pins the words around the constraint and not the constraint's own form.
  const model::Constraint c = model::testing::single(
      problem, "c", model::testing::u_le(model::testing::u_var("x"), model::testing::u_var("y")));
  // A problem with no objective or constraints set keeps the expected text short: it prints
  // objective=0 and constraints=[].
  const model::Problem empty = model::Problem::create("p", model::ProblemSense::Minimize, std::nullopt);
  // The literal is paired with the type natural on purpose: the frame only reports what was being
  // evaluated, so it must print `-3` even though -3 is no natural number.
  const ast::Located<ast::Literal> minus_three(ast::Literal::integer(-3), at(4));
  const auto shared_x = std::make_shared<const model::DecisionVariable>(x);
  const auto shared_c = std::make_shared<const ast::Located<model::Constraint>>(c, at(9));
  const auto shared_p = std::make_shared<const ast::Located<model::Problem>>(empty, at(10));
  const std::vector<FrameCase> cases = {
      {"EvalExpr", cf::EvalExpr{v_k_times_y(at(1))}, "evaluating expression `v[k] * y`", at(1)},
      {"EvalExpr without a span", cf::EvalExpr{v_k_times_y()}, "evaluating expression `v[k] * y`", SrcSpan()},
      {"EvalExprAs", cf::EvalExprAs{v_k_times_y(at(2)), float_dyn()},
       "evaluating expression `v[k] * y` as type `float!`", at(2)},
      {"EvalAsFunction", cf::EvalAsFunction{v_k_times_y(at(3))}, "evaluating expression `v[k] * y` as a function",
       at(3)},
      {"EvalLiteral, negative", cf::EvalLiteral{minus_three, natural()},
       "evaluating `-3` as literal of type `natural`", at(4)},
      {"EvalBool", cf::EvalBool{spanned(ast::make_fvar("b"), at(5))}, "evaluating expression `b` as boolean", at(5)},
      {"CheckPlaceholderValue", cf::CheckPlaceholderValue{Symbol::intern("N"), at(6)},
       "checking if `N` can be a placeholder value", at(6)},
      {"RegisterDVar", cf::RegisterDVar{Symbol::intern("x"), shared_x, at(7)},
       "registering decision variable `x`: " + x.display(), at(7)},
      {"EvalRangedConstraints",
       cf::EvalRangedConstraints{"fam", ConstraintId(17), ast::make_fvar("S"), ast::make_fvar("f"), at(8)},
       "evaluating ranged constraint named `fam`, starting from 17 with range `S`, body `f`", at(8)},
      {"EvalConstraints", cf::EvalConstraints{shared_c},
       "evaluating constraint `" + model::constraint_text(c) + "`", at(9)},
      {"EvalProblem", cf::EvalProblem{shared_p},
       "evaluating problem `Problem(name=\"p\", sense=MINIMIZE, objective=0, constraints=[])`", at(10)},
      {"EvalObjective", cf::EvalObjective{spanned(ast::make_fvar("y"), at(11))}, "evaluating objective `y`", at(11)},
      {"EvalConstraintHints, none", cf::EvalConstraintHints{0, at(12)}, "evaluating 0 constraint hint(s)", at(12)},
      {"EvalConstraintHints, one", cf::EvalConstraintHints{1, SrcSpan()}, "evaluating 1 constraint hint(s)", SrcSpan()},
      {"EvalConstraintHint, one-hot", cf::EvalConstraintHint{ConstraintHintName::OneHot, at(13)},
       "evaluating detected `one-hot` constraint hint", at(13)},
      {"EvalConstraintHint, SOS1", cf::EvalConstraintHint{ConstraintHintName::Sos1, at(14)},
       "evaluating detected `SOS1` constraint hint", at(14)},
      {"CreateCompiler", cf::CreateCompiler{at(15)}, "creating compiler", at(15)},
      {"CreateCompiler without a span", cf::CreateCompiler{}, "creating compiler", SrcSpan()},
      {"TypingCallstackItem", cf::TypingCallstackItem{check_frame(at(16))},
       "checking if expression `x` has type `natural`", at(16)},
      {"RegisterConstraint", detection(df::RegisterConstraint{"c", at(17)}), "registering constraint `c`", at(17)},
      {"ModelItem, AddConstraint", detection(df::ModelItem{model::model_frame::AddConstraint{"c", at(18)}}),
       "adding constraint `c`", at(18)},
      {"ModelItem, typing frame",
       detection(df::ModelItem{model::model_frame::Typing{
           std::make_shared<const typing::TypingCallstackItem>(check_frame(at(19)))}}),
       "checking if expression `x` has type `natural`", at(19)},
  };
  // The checks are EXPECT and not ASSERT, so one wrong row doesn't hide the results of the rows
  // after it.
  for (const FrameCase& k : cases) {
    EXPECT_EQ(compiler_frame_text(k.frame), k.text) << k.label;
    EXPECT_EQ(compiler_frame_span(k.frame), k.span) << k.label;
  }
  // These two checks depend on the order of the table, so a row added at either end may need them
  // changed. The last row is a typing frame inside a ModelItem inside a detection frame, and the
  // name reported is that of the outermost variant, not of the frames it carries.
  EXPECT_EQ(compiler_frame_name(cases[0].frame), "EvalExpr");
  EXPECT_EQ(compiler_frame_name(cases.back().frame), "ConstraintDetectionCallstack");
}

// The table above builds this text from x.display() and would follow a change there; here the
// whole declaration is spelled out. The variable's name stands in backticks but the declaration
// after the colon does not. For a scalar the shape is empty, and the comma and space before the
// closing parenthesis belong to the form.
TEST(CompilerFrames, RegisterDVarShowsTheFullDeclarationWithoutBackticks) {
  const model::DecisionVariable x = model::testing::scalar_var("x");
  const auto shared_x = std::make_shared<const model::DecisionVariable>(x);
  const CompilerCallstackItem f = cf::RegisterDVar{Symbol::intern("x"), shared_x, SrcSpan()};
  EXPECT_EQ(compiler_frame_text(f),
            "registering decision variable `x`: DecisionVariable(name=\"x\", kind=CONTINUOUS, shape=, "
            "lower_bound=0, upper_bound=10, )");
}

// Each frame is checked bare and again inside its compiler frame: the wrapper must add no words of
// its own, and there is no location for it to report.
TEST(CompilerFrames, GenerationFramesHaveFixedTextsAndNoSpan) {
  // The bound is 3 and the pointer to its source is null; the text `RangeNat<3>` needs the bound
  // alone.
  const model::ResolvedDtype range{model::ResolvedDtype::RangeNat{3, nullptr}};
  const std::vector<std::pair<GenerationCallstackItem, std::string>> cases = {
      {gf::GenerateRandomData{}, "generating random instance data"},
      {gf::GenerateCategoryLabel{"C"}, "generating category label `C`"},
      {gf::GeneratePlaceholderValue{}, "generating placeholder value"},
      {gf::GenerateElement{model::ResolvedDtype{ast::ScalarKind::Float}}, "generating value of type `float`"},
      {gf::GenerateElement{range}, "generating value of type `RangeNat<3>`"},
      {gf::GenerateArray{}, "generating array value"},
      {gf::GenerateJaggedArray{}, "generating jagged array value"},
      {gf::GeneratePartialDict{}, "generating partial dictionary value"},
      {gf::GenerateTotalDict{}, "generating total dictionary value"},
      {gf::GenerateDictKey{}, "generating dictionary keys"},
  };
  for (const auto& [frame, text] : cases) {
    EXPECT_EQ(generation_frame_text(frame), text);
    EXPECT_EQ(compiler_frame_text(generation(frame)), text);
    EXPECT_TRUE(compiler_frame_span(generation(frame)).is_none()) << text;
  }
}

// A missing location is written out as NoSrcSpan instead of being dropped, and nested frames show
// as variants within variants, down to ConstraintDetectionCallstack(ModelItem(AddConstraint { ...
// })).
TEST(CompilerFrames, DebugFormsNameTheVariantAndItsFields) {
  const std::vector<std::pair<CompilerCallstackItem, std::string>> cases = {
      {cf::CreateCompiler{}, "CreateCompiler { loc: NoSrcSpan }"},
      {cf::EvalConstraintHints{2, SrcSpan()}, "EvalConstraintHints { hints: 2, loc: NoSrcSpan }"},
      {cf::EvalConstraintHint{ConstraintHintName::Sos1, SrcSpan()}, "EvalConstraintHint { hint: Sos1, loc: NoSrcSpan }"},
      {cf::CheckPlaceholderValue{Symbol::intern("N"), SrcSpan()}, "CheckPlaceholderValue { name: \"N\", loc: NoSrcSpan }"},
      {generation(gf::GenerateDictKey{}), "InstanceGenerationCallstack(GenerateDictKey)"},
      {generation(gf::GenerateCategoryLabel{"C"}), "InstanceGenerationCallstack(GenerateCategoryLabel { name: \"C\" })"},
      {generation(gf::GenerateElement{model::ResolvedDtype{ast::ScalarKind::Float}}),
       "InstanceGenerationCallstack(GenerateElement { type_: Scalar(Float) })"},
      {detection(df::RegisterConstraint{"c", SrcSpan()}),
       "ConstraintDetectionCallstack(RegisterConstraint { name: \"c\", loc: NoSrcSpan })"},
      {detection(df::ModelItem{model::model_frame::AddConstraint{"c", SrcSpan()}}),
       "ConstraintDetectionCallstack(ModelItem(AddConstraint { name: \"c\", loc: NoSrcSpan }))"},
  };
  for (const auto& [frame, text] : cases) EXPECT_EQ(ast::debug(frame), text);
  // Frames holding expressions show them in the tree's own debug form.
  const CompilerCallstackItem eval = cf::EvalExpr{ast::make_int(1)};
  // There is no loc field here, unlike in the frames above, because the span belongs to the
  // expression. The expected text calls debug on an equal expression, so this test fixes the
  // frame's part and leaves the tree's form free to change.
  EXPECT_EQ(ast::debug(eval), "EvalExpr { expr: " + ast::debug(ast::make_int(1)) + " }");
  const CompilerCallstackItem typing_frame = cf::TypingCallstackItem{check_frame(SrcSpan())};
  // The nested frame is built a second time with the same fields, since only its text is compared.
  EXPECT_EQ(ast::debug(typing_frame), "TypingCallstackItem(" + ast::debug(check_frame(SrcSpan())) + ")");
}

TEST(CompilerFrames, PushKeepsTheErrorAndPutsTheInnermostFrameFirst) {
  CompileError e = compile_error(CompilerError::conversion(typing::ConversionError::divide_by_zero("x0")));
  // The message is taken before any push, so the later comparison shows that adding frames leaves
  // the error itself untouched.
  const std::string message = e.error.message();
  e.push(cf::EvalExpr{ast::make_fvar("k")});
  e.push(cf::CreateCompiler{});
  // An ASSERT, because the checks below index frames 0 and 1 and must not run on a shorter stack.
  ASSERT_EQ(e.call_stack.frames.size(), 2u);
  EXPECT_EQ(e.error.message(), message);
  // Frames are appended as the error travels outwards, so index 0 is the frame nearest the failure
  // and the last index is the outermost.
  EXPECT_EQ(compiler_frame_name(e.call_stack.frames[0]), "EvalExpr");
  EXPECT_EQ(compiler_frame_name(e.call_stack.frames[1]), "CreateCompiler");
}

// The message form lists frames in stored order, innermost first, which is the reverse of the
// traceback lines. Before the first push the list is still written, as `[]`.
TEST(CompilerFrames, ErrorMessageFormJoinsTheFrameTexts) {
  CompileError e = compile_error(CompilerError::conversion(typing::ConversionError::divide_by_zero("x0")));
  EXPECT_EQ(error_message_form(e), "Error {message: Division by zero: `x0 / 0`, call_stack: []}");
  e.push(cf::EvalExpr{ast::make_fvar("k")});
  e.push(cf::CreateCompiler{});
  EXPECT_EQ(error_message_form(e),
            "Error {message: Division by zero: `x0 / 0`, call_stack: [evaluating expression `k`, creating compiler]}");
}

// Frames are pushed from the innermost v[k] outwards, and the lines come out in reverse, so the
// EvalAsFunction frame pushed last is printed first.
TEST(CompilerFrames, TracebackLinesRunOutermostFirst) {
  CompileError e = compile_error(CompilerError::conversion(typing::ConversionError::divide_by_zero("x0")));
  e.push(cf::EvalExpr{ast::make_subscript(ast::make_fvar("v"), ast::make_fvar("k"))});
  e.push(cf::EvalExpr{v_k_times_y()});
  e.push(cf::EvalExprAs{v_k_times_y(), float_dyn()});
  e.push(cf::EvalAsFunction{v_k_times_y(at(3))});
  // Only the frame with a real span gets a "defined at" line; the others end at their comma. The
  // separator stands between lines, with none after the last.
  EXPECT_EQ(format_compiler_frames(e.call_stack.frames, "\n"),
            "    while evaluating expression `v[k] * y` as a function,\n"
            "        defined at File \"m.py\", line 3, col 5-10\n"
            "    while evaluating expression `v[k] * y` as type `float!`,\n"
            "    while evaluating expression `v[k] * y`,\n"
            "    while evaluating expression `v[k]`,");
  // Four frames give one span: those without a location are left out rather than collected as
  // empty entries.
  EXPECT_EQ(collect_compiler_frame_spans(e.call_stack.frames), std::vector<SrcSpan>{at(3)});
}

// A long call stack is shown capped: the outermost and innermost frames
// around a count of the frames left out.
TEST(CompilerFrames, LongCallStacksAreShownCapped) {
  // The one expression frame is pushed first and is thus the innermost. The 1000 identical frames
  // after it are the outer ones, so the two ends of the shown text can be told apart.
  CompileError e = compile_error(CompilerError::conversion(typing::ConversionError::divide_by_zero("x0")));
  e.push(cf::EvalExpr{ast::make_binary(ast::BinaryNumericOp::Add, ast::make_fvar("x"), ast::make_int(1))});
  for (int i = 0; i < 1000; ++i) e.push(cf::CreateCompiler{});
  const std::string lines = format_compiler_frames(e.call_stack.frames, "\n");
  // The stack has 1 + 1000 = 1001 frames, and 901 left out means that 100 are shown. Changing the
  // cap changes this number.
  EXPECT_NE(lines.find("\n    ... 901 more frames ...\n"), std::string::npos);
  // The outermost frame must still open the text and the innermost must close it, so the cut falls
  // in the middle and the place of the failure stays visible.
  EXPECT_TRUE(lines.starts_with("    while creating compiler,\n"));
  EXPECT_TRUE(lines.ends_with("\n    while evaluating expression `x + 1`,"));
}

// One frame per level of a 10^5-deep chain, each holding its level's
// expression: the error and the chain are released without recursion.
TEST(CompilerFrames, AFrameForEveryLevelOfADeepChainIsReleased) {
  constexpr std::size_t kDepth = 100000;
  // Held by unique_ptr so that the test picks the moment of release with reset() instead of
  // leaving it to the end of the scope.
  auto e = std::make_unique<CompileError>(
      compile_error(CompilerError::conversion(typing::ConversionError::divide_by_zero("x0"))));
  ast::LExpr chain = ast::make_fvar("x");
  for (std::size_t i = 0; i < kDepth; ++i) {
    // Each step wraps the previous chain as the left operand, so the frame pushed at step i holds
    // a tree i + 1 additions deep.
    chain = ast::make_binary(ast::BinaryNumericOp::Add, chain, ast::make_int(1));
    e->push(cf::EvalExpr{chain});
  }
  EXPECT_EQ(e->call_stack.frames.size(), kDepth);
  // Frame 0 comes from the first step and holds the smallest expression, so printing it doesn't
  // walk the deep chain.
  EXPECT_EQ(compiler_frame_text(e->call_stack.frames[0]), "evaluating expression `x + 1`");
  // The local chain is dropped first, so the frames are what still holds the deep expressions when
  // reset() runs. A release that recursed once per level would need 100000 nested calls and could
  // exhaust the call stack.
  chain = ast::make_int(0);
  e.reset();
}

// Traceback lines print only as much of a frame's expression as the cut
// line shows; the line must read exactly as if the whole text had been
// printed and cut, on both sides of the limit and with a multi-byte name
// straddling it.
TEST(CompilerFrames, TracebackLinesOfLongExpressionsAreCutAsWholeTexts) {
  // The second name is the Greek letter alpha, which takes two bytes in UTF-8, so a cut made by
  // bytes could split it.
  for (const char* name : {"x", "\u03b1"}) {
    ast::LExpr e = ast::make_fvar(name);
    // After step n the expression has n + 1 names, from `x + x` up to 401 of them, so the text
    // grows by one short term at a time from well below the limit to beyond it.
    for (int terms = 1; terms <= 400; ++terms) {
      e = ast::make_binary(ast::BinaryNumericOp::Add, std::move(e), ast::make_fvar(name));
      // Both frames hold the same expression, but the words before it differ by one character
      // ("expression" against "objective"). The cut therefore falls at two neighbouring places in
      // the expression.
      const std::vector<CompilerCallstackItem> frames{cf::EvalExpr{e}, cf::EvalObjective{e}};
      std::string expected;
      // The expected text is built from the complete frame texts, which append_frame_line then
      // cuts. Frame 1 goes first because the traceback runs outermost first, and the empty span
      // matches expressions built without a location.
      model::append_frame_line(expected, compiler_frame_text(frames[1]), SrcSpan{});
      expected += "\n";
      model::append_frame_line(expected, compiler_frame_text(frames[0]), SrcSpan{});
      // ASSERT ends the test at the first mismatch, as one fault here would probably repeat for
      // hundreds of lengths; the message gives the name and the number of terms.
      ASSERT_EQ(format_compiler_frames(frames, "\n"), expected) << name << " " << terms;
    }
  }
}

}  // namespace compiler_frames_test
}  // namespace corvane::compiler
