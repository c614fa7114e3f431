// Comparisons at their edges: collections without elements, a bad element
// after a deciding one, dictionaries of unequal key sets, and NaN against
// numbers on either side.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "corvane_zelqa_compiler/operations/comparison_eval.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"

namespace corvane::compiler {
namespace twin_comparison_test {

using namespace testing_values;
using typing::LoweredComparisonDict;
namespace lcd = typing::lowered_comparison_dict;
using Op = ast::ComparisonOp;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

LoweredComparisonDict scalar() { return lcd::Scalar{ast::ScalarKind::Float}; }
typing::EvidenceBox<LoweredComparisonDict> boxed_scalar() { return typing::EvidenceBox<LoweredComparisonDict>(scalar()); }
typing::TensorLikeSpec tspec() { return typing::TensorLikeSpec::tensor(ast::TensorSpec{}); }
LoweredComparisonDict scalar_tensor() { return lcd::ScalarTensorLike{boxed_scalar(), tspec()}; }
LoweredComparisonDict tensor_scalar() { return lcd::TensorLikeScalar{tspec(), boxed_scalar()}; }
LoweredComparisonDict set_scalar() { return lcd::SetVsScalar{boxed_scalar()}; }
LoweredComparisonDict dict_pair() { return lcd::TotalDictVsTotalDict{{}, {}, boxed_scalar()}; }

// A repeated key would keep its later value, because entries go in with `insert_or_assign`.
EvalValue int_dict(std::vector<std::pair<std::int64_t, std::int64_t>> entries) {
  model::DictMap<EvalValue> map;
  for (auto [k, v] : entries) map.insert_or_assign(model::DictKey::prim(model::PrimValue::integer(k)), I(v));
  return EvalValue::dict(DictValue::from_map(std::move(map)));
}

// The outcome as a word, or the failure's message.
std::string outcome(const LoweredComparisonDict& d, Op op, EvalValue l, EvalValue r) {
  auto res = eval_comparison_operands(d, op, std::move(l), std::move(r));
  if (!res.ok()) return res.error().error.message();
  return *res ? "true" : "false";
}

// A tensor whose element function throws. The exception would escape `outcome` and fail the test,
// so a row that passes with it shows that no element was read.
EvalValue untouchable(model::ArrayDims dims) {
  return EvalValue::tensor(TensorValue::from_fn(std::move(dims), [](model::IndexView) -> EvalValue {
    throw InternalError("an element was computed");
  }));
}

TEST(TwinComparison, OutcomesAtTheEdges) {
  struct Row {
    const char* name;
    LoweredComparisonDict dict;
    Op op;
    EvalValue l, r;
    std::string expected;
  };
  // Shape (2, 0) has no elements and its comparison holds, as for the empty set; a
  // zero-dimensional tensor has one element, which decides. In the string rows 9 < 5 is already
  // false, so the string after it is not converted, whereas 1 < 5 leaves the result open and the
  // string is an error. For dictionaries the left keys are the ones looked up: key 2 missing on
  // the right is an error, an extra key on the right is ignored. NaN equals itself and ranks above
  // each number.
  const Row rows[] = {
      {"0 <= a tensor of shape (2, 0)", scalar_tensor(), Op::Leq, I(0), untouchable({2, 0}), "true"},
      {"a zero-dimensional tensor < 5", tensor_scalar(), Op::Lt, iota({}), I(5), "true"},
      {"a zero-dimensional tensor > 5", tensor_scalar(), Op::Gt, iota({}), I(5), "false"},
      {"a string after a passing element", tensor_scalar(), Op::Lt, vec({I(1), S("s")}), I(5),
       "Could not convert value from string to Constant"},
      {"a string after a failing element", tensor_scalar(), Op::Lt, vec({I(9), S("s")}), I(5), "false"},
      {"an empty set >= 1", set_scalar(), Op::Geq, EvalValue::set(set::range(0, 0)), I(1), "true"},
      {"{1: 2, 2: 3} <= {1: 5}", dict_pair(), Op::Leq, int_dict({{1, 2}, {2, 3}}), int_dict({{1, 5}}),
       "Internal error: Key mismatch in dictionary comparison."},
      {"{1: 2} <= {1: 5, 2: 0}", dict_pair(), Op::Leq, int_dict({{1, 2}}), int_dict({{1, 5}, {2, 0}}), "true"},
      {"NaN == NaN", scalar(), Op::Eql, F(kNaN), F(kNaN), "true"},
      {"NaN != NaN", scalar(), Op::Neq, F(kNaN), F(kNaN), "false"},
      {"1 < NaN", scalar(), Op::Lt, I(1), F(kNaN), "true"},
      {"NaN > 1", scalar(), Op::Gt, F(kNaN), I(1), "true"},
      {"NaN <= 1", scalar(), Op::Leq, F(kNaN), I(1), "false"},
      {"NaN >= NaN", scalar(), Op::Geq, F(kNaN), F(kNaN), "true"},
      {"NaN < NaN", scalar(), Op::Lt, F(kNaN), F(kNaN), "false"},
  };
  for (const Row& row : rows) EXPECT_EQ(outcome(row.dict, row.op, row.l, row.r), row.expected) << row.name;
}

TEST(TwinComparison, ASymbolicLeftOperandMeetsTheRightOperand) {
  const LoweredComparisonDict d = scalar();
  // An error on the right is the result's failure.
  auto e = eval_comparison(Q(0), error_value(compile_error(CompilerError::impossible("right"))), Op::Lt, &d);
  // The left operand is symbolic, yet the error on the right wins over building a stuck
  // comparison.
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.error().error.message(), "Internal error: right.");
  // A number on the right is kept in a stuck comparison, stuck on the left.
  auto s = eval_comparison(Q(0), I(3), Op::Lt, &d);
  ASSERT_TRUE(s.ok()) << s.error().error.message();
  // The kind must be checked first, with a fatal assertion, because `neutral_node` below reads the
  // value as a neutral one.
  ASSERT_EQ(s.value().kind(), ValueKind::Neutral);
  EXPECT_EQ(neutral_node(s.value()).side, Side::LeftStuck);
  // Operand 1 is the right-hand one. It is kept as the plain number 3, ready for when the left
  // side becomes known.
  EXPECT_EQ(text(neutral_node(s.value()).operands.at(1)), "Constant(Integer(3))");
  // Decision variables against a number, without a case, give a
  // comparison value, never a boolean.
  const EvalValue x = EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(0)));
  auto c = eval_comparison(x, I(3), Op::Leq, nullptr);
  ASSERT_TRUE(c.ok()) << c.error().error.message();
  // The truth of x <= 3 depends on the solution, so the result has to keep both sides, as a
  // constraint needs them.
  EXPECT_EQ(c.value().kind(), ValueKind::Comparison);
}

}  // namespace twin_comparison_test
}  // namespace corvane::compiler
