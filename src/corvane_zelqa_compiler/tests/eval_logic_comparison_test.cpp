// Comparison evaluation: number rules (NaN included), the outcome by operand
// kinds, quantified scans that stop at the first false, dictionary scans and
// the failures of each case.
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/comparison_eval.h"
#include "corvane_zelqa_compiler/values/value_equality.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace eval_logic_comparison_test {

using namespace testing_values;
using ast::ComparisonOp;
using typing::LoweredComparisonDict;
namespace lcd = typing::lowered_comparison_dict;
using Op = ComparisonOp;

// Under C++ rules kNaN == kNaN is false, so a row that wants true for it can pass only if the
// evaluator applies its own NaN rule rather than the built-in operator.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The Float kind does not restrict the operands to floats: the tests below decide integer pairs
// and mixed pairs under this same evidence.
LoweredComparisonDict scalar() { return lcd::Scalar{ast::ScalarKind::Float}; }
typing::EvidenceBox<LoweredComparisonDict> boxed_scalar() { return typing::EvidenceBox<LoweredComparisonDict>(scalar()); }
typing::TensorLikeSpec tspec() { return typing::TensorLikeSpec::tensor(ast::TensorSpec{}); }

// In this helper and the next, the name and the field order follow the operand order. The evidence
// must match the side that holds the tensor, since it tells the evaluator which operand to scan
// and which to hold fixed.
LoweredComparisonDict scalar_tensor() { return lcd::ScalarTensorLike{boxed_scalar(), tspec()}; }
LoweredComparisonDict tensor_scalar() { return lcd::TensorLikeScalar{tspec(), boxed_scalar()}; }
LoweredComparisonDict tensor_pair() { return lcd::SameShapeTensorLike{tspec(), boxed_scalar()}; }
LoweredComparisonDict set_scalar() { return lcd::SetVsScalar{boxed_scalar()}; }
LoweredComparisonDict scalar_set() { return lcd::ScalarVsSet{boxed_scalar()}; }
LoweredComparisonDict dict_scalar() { return lcd::TotalDictVsScalar{{}, {}, boxed_scalar()}; }
LoweredComparisonDict scalar_partial_dict() { return lcd::ScalarVsPartialDict{{}, {}, boxed_scalar()}; }
LoweredComparisonDict dict_pair() { return lcd::TotalDictVsTotalDict{{}, {}, boxed_scalar()}; }
// This operator is separate from the one passed to the evaluator, so a test can make the two
// disagree and see which one counts.
LoweredComparisonDict label(typing::EqualityOp op) { return lcd::CategoryLabel{op, Symbol::intern("Color")}; }

// Wraps an error as an ordinary value, so it can stand as an operand or as one element of a
// container. The printed message gains a prefix and a full stop: "left" reads back as "Internal
// error: left."
EvalValue failing(const std::string& message) {
  return error_value(compile_error(CompilerError::impossible(message)));
}

// Two overloads are needed because eval_comparison_operands yields a bool while eval_comparison
// yields a value. Both read error(), so call them only on a result that has failed.
std::string message_of(const EvalResult<bool>& r) { return r.error().error.message(); }
std::string message_of(const EvalResult<EvalValue>& r) { return r.error().error.message(); }

// A one-axis tensor whose elements are computed on demand, counting how
// many were computed.
EvalValue counted(std::vector<EvalValue> items, std::shared_ptr<std::atomic<int>> computed) {
  // The length is read before the next line moves the vector away; read afterwards, it would no
  // longer be reliable.
  const std::uint64_t n = items.size();
  auto shared = std::make_shared<std::vector<EvalValue>>(std::move(items));
  // The closure holds shared pointers to the elements and to the counter, so both outlive this
  // function and the test can read the count through its own pointer. Nothing is cached here: an
  // element computed twice counts twice, and an error element counts like the others.
  return EvalValue::tensor(TensorValue::from_fn(model::ArrayDims{n}, [shared, computed](model::IndexView i) {
    ++*computed;
    return (*shared)[i[0]];
  }));
}

EvalValue int_dict(std::vector<std::pair<std::int64_t, EvalValue>> entries) {
  model::DictMap<EvalValue> map;
  // A repeated key replaces the earlier entry, so {1, a} followed by {1, b} leaves b.
  for (auto& [k, v] : entries) map.insert_or_assign(model::DictKey::prim(model::PrimValue::integer(k)), std::move(v));
  return EvalValue::dict(DictValue::from_map(std::move(map)));
}

// An evaluation error is recorded as a test failure here and then returned as false. An
// EXPECT_FALSE around this call therefore cannot pass unnoticed because of an error.
bool decide(const LoweredComparisonDict& d, Op op, EvalValue l, EvalValue r) {
  auto res = eval_comparison_operands(d, op, std::move(l), std::move(r));
  EXPECT_TRUE(res.ok()) << (res.ok() ? "" : message_of(res));
  // The ok() test comes first because a failed result holds no bool to read.
  return res.ok() && *res;
}

TEST(EvalLogicComparison, NumberRulesIncludingNaN) {
  struct Row {
    EvalValue l;
    Op op;
    EvalValue r;
    bool want;
    const char* what;
  };
  // The row with the largest 64-bit integer tells exact comparison from comparison through double:
  // 2^63-1 and 2^63-2 both round to 2^63 as doubles, so a converted Gt would answer false. The NaN
  // rows describe one consistent order with NaN at the top, equal to itself: NaN > 3 and 3 < NaN
  // hold, NaN <= 3 does not.
  const Row rows[] = {
      {I(1), Op::Eql, F(1.0), true, "integer equals the float of the same value"},
      {I(2), Op::Neq, F(2.0), false, "Neq is the negation of Eql"},
      {F(kNaN), Op::Eql, F(kNaN), true, "a NaN equals a NaN"},
      {F(kNaN), Op::Neq, F(kNaN), false, "so they are not unequal"},
      {F(kNaN), Op::Eql, I(0), false, "a NaN never equals an integer"},
      {F(kNaN), Op::Gt, I(3), true, "NaN is above every number"},
      {F(kNaN), Op::Leq, I(3), false, "so it is not at most 3"},
      {I(3), Op::Lt, F(kNaN), true, "and every number is below it"},
      {I(std::numeric_limits<std::int64_t>::max()), Op::Gt, I(std::numeric_limits<std::int64_t>::max() - 1), true,
       "integers compare exactly"},
      {F(-0.0), Op::Eql, F(0.0), true, "signed zeros are equal"},
      {I(2), Op::Geq, I(2), true, "Geq holds on equality"},
      {I(2), Op::Lt, I(2), false, "Lt does not"},
  };
  for (const Row& row : rows) EXPECT_EQ(decide(scalar(), row.op, row.l, row.r), row.want) << row.what;
}

TEST(EvalLogicComparison, OutcomeByOperandKinds) {
  const LoweredComparisonDict d = scalar();
  // Both static: decided now.
  auto decided = eval_comparison(I(1), I(2), Op::Lt, &d);
  ASSERT_TRUE(decided.ok());
  EXPECT_EQ(text(*decided), "Bool(true)");

  // A dynamic operand: the operands and operator are kept unchanged.
  auto kept = eval_comparison(I(1), F(2.5), Op::Leq, nullptr);
  // Both operands are plain constants and 1 <= 2.5 could be decided, but the null evidence pointer
  // makes the evaluator return a Comparison value instead of a boolean.
  ASSERT_TRUE(kept.ok());
  ASSERT_EQ(kept->kind(), ValueKind::Comparison);
  EXPECT_EQ(kept->as<ValueKind::Comparison>().op(), Op::Leq);
  EXPECT_TRUE(value_eq(kept->as<ValueKind::Comparison>().lhs(), I(1)));
  EXPECT_TRUE(value_eq(kept->as<ValueKind::Comparison>().rhs(), F(2.5)));

  // Stuck operands: the side marker says which.
  struct Row {
    EvalValue l;
    EvalValue r;
    Side side;
  };
  // The operator and evidence stay the same in all three rows, so only the position of the stuck
  // operand can change the recorded side.
  const Row rows[] = {{Q(0), I(1), Side::LeftStuck}, {I(1), Q(0), Side::RightStuck}, {Q(0), Q(1), Side::BothStuck}};
  for (const Row& row : rows) {
    auto r = eval_comparison(row.l, row.r, Op::Gt, &d);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->kind(), ValueKind::Neutral);
    // The reference points into the value held by r, so r has to stay alive while n is read.
    const FunctionValueNode& n = node_of(r->as<ValueKind::Neutral>());
    EXPECT_EQ(n.kind, FunctionValueKind::Comparison);
    EXPECT_EQ(n.side, row.side);
    // The node stores its operator as a bare byte, which has a meaning only together with the
    // node's kind; that is why the kind is checked first.
    EXPECT_EQ(n.op, static_cast<std::uint8_t>(Op::Gt));
  }
}

TEST(EvalLogicComparison, ErrorOperandsGiveTheirOwnError) {
  const LoweredComparisonDict d = scalar();
  struct Row {
    EvalValue l;
    EvalValue r;
    const char* want;
  };
  // Errors are looked for before stuckness. A Neutral paired with an error fails instead of
  // becoming a stuck comparison, and with two errors the left one is reported.
  const Row rows[] = {
      {failing("left"), Q(0), "Internal error: left."},     // an Error left wins over a Neutral right
      {failing("left"), I(1), "Internal error: left."},
      {failing("left"), failing("right"), "Internal error: left."},
      {Q(0), failing("right"), "Internal error: right."},  // a Neutral left with an Error right
      {I(1), failing("right"), "Internal error: right."},
  };
  for (const Row& row : rows) {
    auto r = eval_comparison(row.l, row.r, Op::Eql, &d);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(message_of(r), row.want);
  }
}

TEST(EvalLogicComparison, CategoryLabelsCompareByEquality) {
  EXPECT_TRUE(decide(label(typing::EqualityOp::Eql), Op::Eql, S("red"), S("red")));
  EXPECT_FALSE(decide(label(typing::EqualityOp::Eql), Op::Eql, S("red"), S("blue")));
  // The case's own operator decides, not the node's.
  EXPECT_TRUE(decide(label(typing::EqualityOp::Neq), Op::Eql, S("red"), S("blue")));
  // With equal labels the evidence's Neq gives false, while the Eql passed as the node's operator
  // would have given true.
  EXPECT_FALSE(decide(label(typing::EqualityOp::Neq), Op::Eql, S("red"), S("red")));
}

TEST(EvalLogicComparison, QuantifiedOverEveryElement) {
  EXPECT_TRUE(decide(scalar_tensor(), Op::Lt, I(0), vec({I(1), F(2.5)})));
  // 0 < 1 holds but 0 < -2 does not, and one false element settles the whole answer.
  EXPECT_FALSE(decide(scalar_tensor(), Op::Lt, I(0), vec({I(1), I(-2)})));
  // The six elements run up to 5, so the bound 5 holds for them all and the bound 4 on the next
  // line fails at the last one.
  EXPECT_TRUE(decide(tensor_scalar(), Op::Leq, iota({2, 3}), I(5)));
  EXPECT_FALSE(decide(tensor_scalar(), Op::Leq, iota({2, 3}), I(4)));
  EXPECT_TRUE(decide(tensor_pair(), Op::Eql, iota({2, 2}), iota({2, 2})));
  // Neq over a container means that each pair differs; it is not the negation of Eql over the
  // container. Against the scalar 1, the tensor [1, 2] would be false under both operators.
  EXPECT_FALSE(decide(tensor_pair(), Op::Neq, iota({2, 2}), iota({2, 2})));
  // The upper end of the range is left out: the elements are 0, 1 and 2, which are below 3. On the
  // next line the element 0 already fails 0 < 0.
  EXPECT_TRUE(decide(set_scalar(), Op::Lt, EvalValue::set(set::range(0, 3)), I(3)));
  EXPECT_FALSE(decide(scalar_set(), Op::Lt, I(0), EvalValue::set(set::range(0, 3))));
  EXPECT_TRUE(decide(dict_scalar(), Op::Gt, int_dict({{1, I(5)}, {2, F(6.5)}}), I(4)));
  // 5 < 6 holds for key 1, but 5 < 5 fails for key 2.
  EXPECT_FALSE(decide(scalar_partial_dict(), Op::Lt, I(5), int_dict({{1, I(6)}, {2, I(5)}})));
}

TEST(EvalLogicComparison, EmptyCollectionsCompareTrueWhateverTheOperator) {
  // With no element to give a false, the scan ends true, even for opposite operators such as Eql
  // and Neq. Code that derives one operator by negating another would break this case.
  for (Op op : {Op::Eql, Op::Neq, Op::Leq, Op::Geq, Op::Lt, Op::Gt}) {
    EXPECT_TRUE(decide(scalar_tensor(), op, I(1), vec({})));
    // A range whose two ends are equal has no elements.
    EXPECT_TRUE(decide(set_scalar(), op, EvalValue::set(set::range(3, 3)), I(1)));
    EXPECT_TRUE(decide(dict_scalar(), op, int_dict({}), I(1)));
  }
}

TEST(EvalLogicComparison, ScanStopsAtTheFirstFalseOrFailingElement) {
  // [1, 2, e]: the first two pass, so the error element decides.
  auto computed = std::make_shared<std::atomic<int>>(0);
  auto r = eval_comparison_operands(scalar_tensor(), Op::Lt, I(0), counted({I(1), I(2), failing("third")}, computed));
  ASSERT_FALSE(r.ok());
  // An error element turns the whole comparison into a failure; it is not counted as a false.
  EXPECT_EQ(message_of(r), "Internal error: third.");
  EXPECT_EQ(computed->load(), 3);

  // [-1, 2, e]: false at the first element; nothing after it is computed.
  computed->store(0);
  // 0 < -1 is false, so the scan ends there. The call succeeds although the third element is an
  // error, because that element is never asked for. The counter was reset first, as both scans
  // share it.
  auto f = eval_comparison_operands(scalar_tensor(), Op::Lt, I(0), counted({I(-1), I(2), failing("third")}, computed));
  ASSERT_TRUE(f.ok());
  EXPECT_FALSE(*f);
  EXPECT_EQ(computed->load(), 1);

  // Pairs: the left element is converted before the right one.
  auto p = eval_comparison_operands(tensor_pair(), Op::Eql, vec({I(1), failing("left")}),
                                    vec({I(1), failing("right")}));
  // The first pair is equal, so the scan reaches the second pair, where both elements are errors.
  // Only the left message can appear if the left one is converted first.
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(message_of(p), "Internal error: left.");
}

TEST(EvalLogicComparison, SetScansStopAtTheFirstFalseToo) {
  auto computed = std::make_shared<std::atomic<int>>(0);
  // The set draws its elements from a counting tensor, so the counter shows how far a set scan
  // went. The lambda captures the counter pointer by reference and must not outlive this test.
  auto elements = [&](std::vector<EvalValue> items) {
    return EvalValue::set(set::from_tensor(counted(std::move(items), computed).as<ValueKind::Tensor>()));
  };
  // 5 > 9 is false at the first element, so neither the 1, which would pass, nor the error is
  // computed.
  auto f = eval_comparison_operands(scalar_set(), Op::Gt, I(5), elements({I(9), I(1), failing("third")}));
  ASSERT_TRUE(f.ok());
  EXPECT_FALSE(*f);
  EXPECT_EQ(computed->load(), 1);
  // 1 < 5 passes, so the scan goes on and meets the error in second place.
  auto e = eval_comparison_operands(set_scalar(), Op::Lt, elements({I(1), failing("second")}), I(5));
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(message_of(e), "Internal error: second.");
}

TEST(EvalLogicComparison, NumbersFromZeroDimensionalTensorsAndConstantFunctions) {
  const EvalValue zero_dim = EvalValue::tensor(TensorValue::from_fn(model::ArrayDims{}, [](model::IndexView) {
    return I(4);
  }));
  // Both operands are reduced to numbers before comparing: the tensor without axes gives the
  // integer 4, the constant function gives the float 4.0, and the two are equal.
  EXPECT_TRUE(decide(scalar(), Op::Eql, zero_dim, EvalValue::function(ArithmeticFunction::constant(ast::Number(4.0)))));
  // Having one element is not enough. This tensor has one axis, so it does not stand for a number.
  auto r = eval_comparison_operands(scalar(), Op::Eql, vec({I(4)}), I(4));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(message_of(r), "Could not convert value from non-scalar tensor to scalar");
}

TEST(EvalLogicComparison, OperandsOfTheWrongKind) {
  struct Row {
    LoweredComparisonDict d;
    EvalValue l;
    EvalValue r;
    const char* want;
  };
  const EvalValue jagged = EvalValue::jagged(JaggedValue::from_values({I(1)}));
  const Row rows[] = {
      {tensor_pair(), vec({I(1)}), jagged,
       "Internal error: Inconsistent types! Operator accepts a tensor, but got jagged array."},
      // The left operand is looked at first.
      {tensor_pair(), EvalValue::set(set::range(0, 1)), jagged,
       "Internal error: Inconsistent types! Operator accepts a tensor, but got set."},
      {tensor_scalar(), EvalValue::set(set::range(0, 1)), I(1),
       "Internal error: Inconsistent types! Operator accepts a tensor, but got set."},
      {scalar(), S("a"), I(1), "Could not convert value from string to Constant"},
      {tensor_pair(), iota({2, 3}), iota({3, 2}), ""},
  };
  for (const Row& row : rows) {
    auto r = eval_comparison_operands(row.d, Op::Eql, row.l, row.r);
    ASSERT_FALSE(r.ok());
    // An empty want checks only that the evaluation fails. The shape row uses it, and its error is
    // examined after the loop.
    if (row.want[0] != '\0') {
      EXPECT_EQ(message_of(r), row.want);
    }
  }
  // Shapes that differ: the delayed-array mismatch, nothing compared.
  auto m = eval_comparison_operands(tensor_pair(), Op::Eql, iota({2, 3}), iota({3, 2}));
  // Both tensors hold six elements, so a check of element counts alone would let them through; it
  // is the shapes that must agree. The error has its own kind, TensorError, and carries no call
  // frames.
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().error.kind(), CompilerErrorKind::TensorError);
  EXPECT_TRUE(m.error().call_stack.frames.empty());
}

TEST(EvalLogicComparison, DictionaryPairsByTheLeftKeys) {
  // Values are compared by the number rules, so the integer 2 equals the float 2.0.
  EXPECT_TRUE(decide(dict_pair(), Op::Eql, int_dict({{1, I(1)}, {2, I(2)}}), int_dict({{1, I(1)}, {2, F(2.0)}})));
  EXPECT_FALSE(decide(dict_pair(), Op::Eql, int_dict({{1, I(1)}, {2, I(2)}}), int_dict({{1, I(1)}, {2, I(3)}})));
  // Keys only the right holds are not looked at.
  EXPECT_TRUE(decide(dict_pair(), Op::Eql, int_dict({{1, I(1)}}), int_dict({{1, I(1)}, {9, I(0)}})));
  // Key 1 matches on both sides, then key 2 is missing on the right. This is a failure, not a
  // false answer, so a caller can tell unequal values from dictionaries that do not line up.
  auto r = eval_comparison_operands(dict_pair(), Op::Eql, int_dict({{1, I(1)}, {2, I(2)}}), int_dict({{1, I(1)}}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(message_of(r), "Internal error: Key mismatch in dictionary comparison.");
  EXPECT_EQ(r.error().error.kind(), CompilerErrorKind::Impossible);
}

TEST(EvalLogicComparison, KeyWithoutValueIsSkippedNotTheEndOfTheScan) {
  // Keys 1, 2, 3; the dictionary answers for 1 and 3 only. Key 3 fails the
  // comparison, so stopping at key 2 would answer a wrong true.
  auto keys = model::DelayedArray<model::DictKey>::from_vec({model::DictKey::prim(model::PrimValue::integer(1)),
                                                            model::DictKey::prim(model::PrimValue::integer(2)),
                                                            model::DictKey::prim(model::PrimValue::integer(3))});
  auto is_answered = [](const model::DictKey& k) { return !(k == model::DictKey::prim(model::PrimValue::integer(2))); };
  // The same predicate drives contains and get, so the two cannot disagree about which keys have a
  // value. int_dict cannot build this case, because each key it inserts comes with a value.
  auto contains = model::make_key_fn<bool>(is_answered);
  auto get = model::make_key_fn<EvalValue>([is_answered](const model::DictKey& k) -> EvalValue {
    // The throw exposes a scan that reads a value without first asking contains about the key.
    if (!is_answered(k)) throw InternalError("asked for a key without value");
    return k == model::DictKey::prim(model::PrimValue::integer(3)) ? I(100) : I(1);
  });
  const EvalValue d = EvalValue::dict(DictValue(std::move(keys), std::move(contains), std::move(get)));
  // Key 1 gives 1 < 10, key 2 is passed over, and key 3 gives 100 < 10, which is false. With the
  // bound 101 on the next line both remaining keys pass.
  EXPECT_FALSE(decide(dict_scalar(), Op::Lt, d, I(10)));
  EXPECT_TRUE(decide(dict_scalar(), Op::Lt, d, I(101)));
  // The right side lacks key 2 as well, yet this is no key mismatch: a left key without a value is
  // skipped before the right is consulted. 1 < 5 holds, then 100 < 50 decides.
  EXPECT_FALSE(decide(dict_pair(), Op::Lt, d, int_dict({{1, I(5)}, {3, I(50)}})));
}

}  // namespace eval_logic_comparison_test
}  // namespace corvane::compiler
