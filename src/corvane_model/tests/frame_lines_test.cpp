// Traceback frame lines for any frame type: order, located frames, the cap
// on long call stacks and on long frame texts.
#include "corvane_model/frame_lines.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_typing/call_stack.h"
#include "support/tests/deep_depth.h"

namespace corvane::model {
namespace frame_lines_test {

struct Frame {
  std::string text;
  ast::SrcSpan span;
};

std::string render(const std::vector<Frame>& frames) {
  return format_frames(
      std::span<const Frame>(frames), "\n", [](const Frame& f) { return f.text; },
      [](const Frame& f) { return f.span; });
}

std::vector<Frame> numbered(std::size_t count) {
  std::vector<Frame> frames;
  for (std::size_t i = 0; i < count; ++i) frames.push_back({"f" + std::to_string(i), ast::SrcSpan()});
  return frames;
}

TEST(FrameLines, OutermostFirstWithLocations) {
  ast::SrcSpan at = ast::SrcSpan::real("m.py", {3, 4}, {3, 9});
  EXPECT_EQ(render({{"inner", at}, {"outer", ast::SrcSpan()}}),
            "    while outer,\n    while inner,\n        defined at File \"m.py\", line 3, col 5-10");
  EXPECT_EQ(render({}), "");
}

TEST(FrameLines, SpanTexts) {
  EXPECT_EQ(src_span_text(ast::SrcSpan::real("a.py", {3, 4}, {3, 9})), "File \"a.py\", line 3, col 5-10");
  EXPECT_EQ(src_span_text(ast::SrcSpan::real("a.py", {3, 4}, {5, 0})), "File \"a.py\", 3:5-5:1");
  EXPECT_EQ(src_span_text(ast::SrcSpan()), "<location unavailable>");
}

TEST(FrameLines, HundredFramesAreShownWhole) {
  std::string text = render(numbered(100));
  EXPECT_EQ(text.find("more frames"), std::string::npos);
  EXPECT_EQ(text.rfind("    while f99,", 0), 0u);
  EXPECT_NE(text.find("    while f50,\n    while f49,"), std::string::npos);
}

TEST(FrameLines, LongStacksKeepFiftyAtEachEnd) {
  std::string text = render(numbered(101));
  EXPECT_NE(text.find("    while f51,\n    ... 1 more frames ...\n    while f49,"), std::string::npos);
  EXPECT_EQ(text.find("while f50,"), std::string::npos);
  EXPECT_EQ(text.rfind("    while f100,", 0), 0u);

  std::vector<Frame> many = numbered(100000);
  std::string capped = render(many);
  EXPECT_NE(capped.find("    while f99950,\n    ... 99900 more frames ...\n    while f49,"), std::string::npos);
  EXPECT_EQ(std::count(capped.begin(), capped.end(), '\n'), 100);
  EXPECT_TRUE(capped.ends_with("    while f0,"));
}

TEST(FrameLines, LongTextsAreCut) {
  EXPECT_EQ(cut_frame_text(std::string(1000, 'a')), std::string(1000, 'a'));
  EXPECT_EQ(cut_frame_text(std::string(1001, 'a')), std::string(1000, 'a') + "\u2026");
  // A two-byte character straddling the limit is dropped whole.
  std::string straddling = std::string(999, 'a') + "\u00e9" + "b";
  EXPECT_EQ(cut_frame_text(straddling), std::string(999, 'a') + "\u2026");
  std::string line = render({{std::string(5000, 'x'), ast::SrcSpan()}});
  EXPECT_EQ(line, "    while " + std::string(1000, 'x') + "\u2026,");
}

}  // namespace frame_lines_test
}  // namespace corvane::model

namespace corvane::model {
namespace frame_lines_test {

// A failure at the bottom of a deep `e = e + x[i]` chain carries one frame
// per level, each holding its level's expression: the traceback stays
// small however deep the chain is.
TEST(FrameLines, DeepChainOfInferFrames) {
  const int depth = corvane::testing::deep_test_depth();
  ast::LExpr e = ast::make_fvar("e");
  ast::LExpr x = ast::make_fvar("x");
  std::vector<typing::TypingCallstackItem> frames;
  std::vector<ast::LExpr> levels;
  levels.reserve(static_cast<std::size_t>(depth));
  for (int i = 0; i < depth; ++i) {
    e = ast::make_binary(ast::BinaryNumericOp::Add, e, ast::make_subscript(x, ast::make_fvar("i")));
    levels.push_back(e);
  }
  // Innermost first: the smallest expression is the first frame.
  frames.reserve(levels.size());
  for (const ast::LExpr& level : levels) frames.push_back(typing::frame::Infer{level, {}});
  std::string text = format_frames(std::span<const typing::TypingCallstackItem>(frames), "\n", typing::frame_text,
                                   typing::frame_span);
  EXPECT_LT(text.size(), 1'000'000u);
  EXPECT_NE(text.find("more frames ..."), std::string::npos);
  EXPECT_NE(text.find("\u2026,\n"), std::string::npos);
}

}  // namespace frame_lines_test
}  // namespace corvane::model
