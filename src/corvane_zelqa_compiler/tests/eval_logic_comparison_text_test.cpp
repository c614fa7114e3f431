// The text form of comparison values: infix with the operator's symbol,
// parentheses only when the surrounding precedence is above a comparison's,
// and a refused write ending the printing at once.
#include <cstddef>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "value_test_util.h"

namespace corvane::compiler {
namespace eval_logic_comparison_text_test {

using namespace testing_values;
using ast::ComparisonOp;

// The printer returns true when a write was refused, so false is the expected answer here. The
// value passed in must be a comparison.
std::string print_at(const EvalValue& c, std::uint64_t precedence) {
  std::string out;
  ast::StringSink sink(out);
  EXPECT_FALSE(print_comparison_value(c.as<ValueKind::Comparison>(), ValuePrintContext().with_precedence(precedence),
                                      sink));
  return out;
}

// Accepts a fixed number of writes, then refuses every one.
class RefusingSink final : public ast::TextSink {
 public:
  explicit RefusingSink(std::size_t accepted) : left_(accepted) {}
  // A refused text is dropped whole, so out holds complete writes only. The return value has the
  // opposite sense to the printer's: here true means the write was accepted.
  bool write(std::string_view text) override {
    if (left_ == 0) return false;
    --left_;
    out.append(text);
    return true;
  }
  std::string out;

 private:
  std::size_t left_;
};

TEST(EvalLogicComparisonText, EachOperatorPrintsItsSymbol) {
  struct Row {
    ComparisonOp op;
    const char* want;
  };
  const Row rows[] = {
      {ComparisonOp::Eql, "Comparison(Constant(Integer(1)) == Constant(Float(2.5)))"},
      {ComparisonOp::Neq, "Comparison(Constant(Integer(1)) != Constant(Float(2.5)))"},
      {ComparisonOp::Leq, "Comparison(Constant(Integer(1)) <= Constant(Float(2.5)))"},
      {ComparisonOp::Geq, "Comparison(Constant(Integer(1)) >= Constant(Float(2.5)))"},
      {ComparisonOp::Lt, "Comparison(Constant(Integer(1)) < Constant(Float(2.5)))"},
      {ComparisonOp::Gt, "Comparison(Constant(Integer(1)) > Constant(Float(2.5)))"},
  };
  // text() prints the whole value with its Comparison(...) wrapper, whereas print_at calls the
  // comparison printer directly and gets the infix part alone.
  for (const Row& row : rows) EXPECT_EQ(text(EvalValue::comparison(I(1), row.op, F(2.5))), row.want);
}

TEST(EvalLogicComparisonText, ParenthesesOnlyAbovePrecedenceFour) {
  const EvalValue c = EvalValue::comparison(I(1), ComparisonOp::Neq, I(2));
  const std::string bare = "Constant(Integer(1)) != Constant(Integer(2))";
  EXPECT_EQ(print_at(c, 0), bare);
  // The limit is strict: 4 is not above a comparison's own 4, so no parentheses appear, while 5 on
  // the next line adds them.
  EXPECT_EQ(print_at(c, 4), bare);
  EXPECT_EQ(print_at(c, 5), "(" + bare + ")");
  EXPECT_EQ(print_at(c, 9), "(" + bare + ")");
}

TEST(EvalLogicComparisonText, NestedComparisonOperandsTakeNoParentheses) {
  // Both operands print at the comparison's own precedence, on either side.
  const EvalValue inner = EvalValue::comparison(I(1), ComparisonOp::Lt, I(2));
  // The brackets around the inner comparison belong to its Comparison(...) wrapper; a precedence
  // that was too high would show up as a second pair inside them.
  EXPECT_EQ(print_at(EvalValue::comparison(inner, ComparisonOp::Eql, B(true)), 0),
            "Comparison(Constant(Integer(1)) < Constant(Integer(2))) == Bool(true)");
  EXPECT_EQ(print_at(EvalValue::comparison(B(true), ComparisonOp::Eql, inner), 0),
            "Bool(true) == Comparison(Constant(Integer(1)) < Constant(Integer(2)))");
}

TEST(EvalLogicComparisonText, RefusedWriteStopsAndKeepsTheTextSoFar) {
  const EvalValue c = EvalValue::comparison(I(1), ComparisonOp::Geq, I(2));
  const std::string full = print_at(c, 0);
  // The loop does not assume how many writes the printer makes. Each limit may end either way: a
  // reported success must have produced the full text, a reported failure only part of it.
  for (std::size_t accepted = 0; accepted < 12; ++accepted) {
    RefusingSink sink(accepted);
    const bool failed =
        print_comparison_value(c.as<ValueKind::Comparison>(), ValuePrintContext(), sink);
    if (!failed) {
      EXPECT_EQ(sink.out, full);
      continue;
    }
    // rfind with position 0 can match only at the start, so a result of 0 means that full begins
    // with the sink's text. The empty text left by a limit of 0 passes too.
    EXPECT_EQ(full.rfind(sink.out, 0), 0u) << "a prefix of the full text";
    // The strict comparison rules out a failure reported after the complete text was already
    // written.
    EXPECT_LT(sink.out.size(), full.size());
  }
}

}  // namespace eval_logic_comparison_text_test
}  // namespace corvane::compiler
