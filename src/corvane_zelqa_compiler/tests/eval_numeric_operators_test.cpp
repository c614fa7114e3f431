// Binary and unary numeric operators on evaluated values: folding, lazy
// containers by evidence case, stuck operands and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_typing/unary_numeric_dict.h"
#include "corvane_zelqa_compiler/operations/binary_numeric.h"
#include "corvane_zelqa_compiler/operations/unary_numeric.h"
#include "corvane_zelqa_compiler/tests/eval_test_util.h"
#include "corvane_zelqa_compiler/values/value_equality.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace eval_numeric_operators_test {

using namespace testing_values;
using namespace testing_eval;
using ast::BinaryNumericOp;
using ast::UnaryNumericOp;
using typing::BinaryNumericDict;
using typing::BinaryNumericDictBox;
using typing::UnaryNumericDict;
using typing::UnaryNumericDictBox;
namespace bnd = typing::binary_numeric_dict;
namespace und = typing::unary_numeric_dict;

BinaryNumericDict scalar_case() { return BinaryNumericDict(bnd::Scalar{}); }
// Container evidence nests this box to say how two elements are combined once the container has
// been taken apart.
BinaryNumericDictBox scalar_box() { return BinaryNumericDictBox(scalar_case()); }
// The kind of this spec decides which container the operand is converted to. A plain tensor is
// refused under the jagged spec, and a jagged array under this one.
typing::TensorLikeSpec tensor_spec() { return typing::TensorLikeSpec::tensor(ast::TensorSpec{}); }
typing::TensorLikeSpec jagged_spec() { return typing::TensorLikeSpec::jagged(ast::JaggedSpec{}); }
ast::LType scalar_type() { return ast::LType(ast::Type::make(ast::ty::Scalar{})); }
bnd::DictLevel dict_level() { return bnd::DictLevel{scalar_type(), scalar_type(), scalar_box()}; }

// The id is fixed, so two calls give the same variable. The subtraction test depends on this to
// form x - x.
EvalValue x_var() { return EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(7))); }

// The reference points into r, so r must stay alive while it is used. Check ok() first: this
// helper reads the value without testing it.
const ast::Number& constant_of(const EvalResult<EvalValue>& r) {
  const ast::Number* n = r.value().as<ValueKind::Function>().as_constant();
  // as_constant gives null for a function that is not constant. The exception then fails the test
  // instead of letting a null pointer be read.
  if (n == nullptr) throw InternalError("not a constant function");
  return *n;
}
// The index is taken by value, so the view built over its storage stays valid for the whole call.
EvalValue element_at(const EvalValue& t, model::ArrayIndex index) {
  return t.as<ValueKind::Tensor>().call_element(model::IndexView(index.data(), index.size()));
}

TEST(EvalBinaryNumericScalar, ConstantsFoldIntoConstantFunctions) {
  struct Row {
    EvalValue lhs;
    BinaryNumericOp op;
    EvalValue rhs;
    ast::Number expected;
  };
  const std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // The result type depends on the operator and the values: 7 / 2 and 2 to the power -1 leave the
  // integers, while 7 rem 2 stays inside them. Overflow wraps, so the largest integer plus 1 gives
  // the smallest. The smallest integer rem -1 must give 0 without using the C++ operator, whose
  // behaviour is undefined there. Dividing 1 by 0 gives infinity, not a failure.
  std::vector<Row> rows = {
      {I(2), BinaryNumericOp::Add, I(3), ast::Number(std::int64_t{5})},
      {I(7), BinaryNumericOp::Div, I(2), ast::Number(3.5)},
      {I(7), BinaryNumericOp::Rem, I(2), ast::Number(std::int64_t{1})},
      {I(2), BinaryNumericOp::Pow, I(10), ast::Number(std::int64_t{1024})},
      {I(2), BinaryNumericOp::Pow, I(-1), ast::Number(0.5)},
      {F(2.0), BinaryNumericOp::Pow, I(3), ast::Number(8.0)},
      {I(1), BinaryNumericOp::Div, I(0), ast::Number(std::numeric_limits<double>::infinity())},
      {I(kMax), BinaryNumericOp::Add, I(1), ast::Number(kMin)},
      {I(kMin), BinaryNumericOp::Rem, I(-1), ast::Number(std::int64_t{0})},
      {I(4), BinaryNumericOp::Min, I(-2), ast::Number(std::int64_t{-2})},
      {I(4), BinaryNumericOp::Max, F(5.5), ast::Number(5.5)},
      // A zero-dimensional tensor stands for its element.
      {EvalValue::tensor(TensorValue::from_fn({}, [](model::IndexView) { return I(6); })), BinaryNumericOp::Mul, I(7),
       ast::Number(std::int64_t{42})},
  };
  for (auto& row : rows) {
    auto r = eval_binary_numeric(scalar_case(), row.op, row.lhs, row.rhs);
    ASSERT_TRUE(r.ok()) << failure(r);
    const ast::Number& n = constant_of(r);
    // The integer or float form is part of the result, so 8 and 8.0 do not count as the same
    // outcome here.
    EXPECT_EQ(n.is_integer(), row.expected.is_integer()) << text(r.value());
    EXPECT_EQ(n.value(), row.expected.value()) << text(r.value());
  }
}

TEST(EvalBinaryNumericScalar, RemainderByZeroFailsForConstantsAndConstantFunctions) {
  // Plain constants and constant functions are different kinds of value that fold to the same
  // operation, so both are tried. Rem has no infinity to fall back on as Div does, and the failure
  // carries no call frames.
  auto constants = eval_binary_numeric_scalar(I(7), I(0), BinaryNumericOp::Rem);
  EXPECT_EQ(failure(constants), "Division by zero: `7 / 0`");
  EXPECT_TRUE(constants.error().call_stack.frames.empty());
  auto functions = eval_binary_numeric_scalar(EvalValue::function(ArithmeticFunction::constant(ast::Number(std::int64_t{7}))),
                                              EvalValue::function(ArithmeticFunction::constant(ast::Number(std::int64_t{0}))),
                                              BinaryNumericOp::Rem);
  EXPECT_EQ(failure(functions), "Division by zero: `7 / 0`");
}

TEST(EvalBinaryNumericScalar, DecisionVariablesBuildNodes) {
  auto diff = eval_binary_numeric_scalar(x_var(), x_var(), BinaryNumericOp::Sub);
  ASSERT_TRUE(diff.ok());
  // x - x is not simplified to 0; the subtraction stays a node over its two operands.
  EXPECT_EQ(diff.value().as<ValueKind::Function>().kind(), ArithmeticFunction::Kind::NonAssocBinary);
  // Dividing a function by zero is reported only when it is converted.
  auto by_zero = eval_binary_numeric_scalar(x_var(), I(0), BinaryNumericOp::Div);
  ASSERT_TRUE(by_zero.ok());
  EXPECT_EQ(by_zero.value().as<ValueKind::Function>().kind(), ArithmeticFunction::Kind::NonAssocBinary);
  auto sum = eval_binary_numeric_scalar(x_var(), I(1), BinaryNumericOp::Add);
  ASSERT_TRUE(sum.ok());
  // The first sum is itself an operand of the second. Adding 2 to x + 1 extends the flat operand
  // list to x, 1 and 2: no sum is nested inside another, and 1 and 2 are not merged into 3.
  auto sum2 = eval_binary_numeric_scalar(sum.value(), I(2), BinaryNumericOp::Add);
  ASSERT_TRUE(sum2.ok());
  const auto* assoc = sum2.value().as<ValueKind::Function>().as_assoc();
  ASSERT_NE(assoc, nullptr);
  EXPECT_EQ(assoc->operands.size(), 3u);
}

TEST(EvalBinaryNumericScalar, ConversionFailuresLeftFirst) {
  struct Row {
    EvalValue lhs;
    EvalValue rhs;
    std::string message;
  };
  EvalValue err_l = error_value(compile_error(CompilerError::impossible("left")));
  EvalValue err_r = error_value(compile_error(CompilerError::impossible("right")));
  // In the first row both operands are unusable, so the message shows which is converted first. A
  // valid left operand, even a decision variable, does not hide an error on the right.
  std::vector<Row> rows = {
      {S("a"), EvalValue::set(set::range(0, 3)), "Could not convert value from string to Function"},
      {I(1), B(true), "Could not convert value from boolean to Function"},
      {vec({I(1), I(2)}), I(1), "Could not convert value from non-scalar tensor to zelqa function"},
      {err_l, err_r, "Internal error: left."},
      {I(1), err_r, "Internal error: right."},
      // Beside a stuck operand the other one is still converted.
      {Q(0), B(true), "Could not convert value from boolean to Function"},
      {x_var(), err_r, "Internal error: right."},
  };
  for (auto& row : rows)
    EXPECT_EQ(failure(eval_binary_numeric(scalar_case(), BinaryNumericOp::Add, row.lhs, row.rhs)), row.message);
}

TEST(EvalBinaryNumeric, StuckOperandsAreRecordedWithTheirSide) {
  auto both = eval_binary_numeric_scalar(Q(0), Q(1), BinaryNumericOp::Mul);
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(neutral_node(both.value()).side, Side::BothStuck);

  auto left = eval_binary_numeric_scalar(Q(0), I(2), BinaryNumericOp::Sub);
  ASSERT_TRUE(left.ok());
  const auto& ln = neutral_node(left.value());
  EXPECT_EQ(ln.kind, FunctionValueKind::BinaryNumeric);
  EXPECT_EQ(ln.side, Side::LeftStuck);
  EXPECT_EQ(ln.op, static_cast<std::uint8_t>(BinaryNumericOp::Sub));
  // The left operand is at index 0 and the right at index 1. The plain constant 2 went in and a
  // Function is stored, so conversion happens before the stuck node is built and later steps need
  // not repeat it.
  EXPECT_EQ(ln.operands.at(1).kind(), ValueKind::Function);  // the converted constant

  auto right = eval_binary_numeric_scalar(I(2), Q(0), BinaryNumericOp::Sub);
  ASSERT_TRUE(right.ok());
  // Swapping the operands changes the recorded side. For Sub this matters, since the two orders
  // mean different results once the stuck side is known.
  EXPECT_EQ(neutral_node(right.value()).side, Side::RightStuck);

  // Under a tensor case the value side is stored as a tensor.
  BinaryNumericDict svt(bnd::ScalarVsTensorLike{scalar_box(), tensor_spec()});
  // The stuck operand is on the scalar side, so the tensor on the right is the one converted and
  // stored.
  auto tensor_side = eval_binary_numeric(svt, BinaryNumericOp::Add, Q(0), iota({2}));
  ASSERT_TRUE(tensor_side.ok());
  EXPECT_EQ(neutral_node(tensor_side.value()).side, Side::LeftStuck);
  EXPECT_EQ(neutral_node(tensor_side.value()).operands.at(1).kind(), ValueKind::Tensor);
  // The string on the tensor side fails straight away; it is not kept until the stuck operand
  // becomes known.
  EXPECT_EQ(failure(eval_binary_numeric(svt, BinaryNumericOp::Add, Q(0), S("s"))),
            "Could not convert value from string to Tensor");
}

TEST(EvalBinaryNumericContainers, TensorAgainstScalarKeepsShapeAndOrientation) {
  // Elements 10, 11, ..., 15 in a 2x3 tensor.
  EvalValue t = EvalValue::tensor(TensorValue::from_fn({2, 3}, [](model::IndexView i) {
    // The offset is row-major: index (1, 2) gives 10 + 1 * 3 + 2 = 15.
    return I(10 + static_cast<std::int64_t>(i[0] * 3 + i[1]));
  }));
  BinaryNumericDict tvs(bnd::TensorLikeVsScalar{tensor_spec(), scalar_box()});
  auto plus = eval_binary_numeric(tvs, BinaryNumericOp::Add, t, I(1));
  ASSERT_TRUE(plus.ok());
  EXPECT_EQ(plus.value().as<ValueKind::Tensor>().shape(), (model::ArrayDims{2, 3}));
  EXPECT_EQ(std::get<std::int64_t>(element_at(plus.value(), {0, 0}).as<ValueKind::Function>().as_constant()->value()), 11);

  BinaryNumericDict svt(bnd::ScalarVsTensorLike{scalar_box(), tensor_spec()});
  auto minus = eval_binary_numeric(svt, BinaryNumericOp::Sub, I(1), t);
  ASSERT_TRUE(minus.ok());
  // 1 - 10 is -9. Had the scalar been moved to the right of the operator, the result would be 9,
  // which Add in the case above could not reveal.
  EXPECT_EQ(std::get<std::int64_t>(element_at(minus.value(), {0, 0}).as<ValueKind::Function>().as_constant()->value()), -9);

  // An unconvertible scalar side fails before any element is computed.
  int calls = 0;
  // The closure holds a reference to calls, and so do the lazy results built from this tensor, so
  // calls must outlive them all.
  EvalValue counted = EvalValue::tensor(TensorValue::from_fn({3}, [&calls](model::IndexView) {
    ++calls;
    return I(0);
  }));
  EXPECT_EQ(failure(eval_binary_numeric(tvs, BinaryNumericOp::Add, counted, S("s"))),
            "Could not convert value from string to Function");
  // A number is not widened to a tensor, even where the evidence expects one.
  EXPECT_EQ(failure(eval_binary_numeric(tvs, BinaryNumericOp::Add, I(3), I(1))),
            "Could not convert value from integer to Tensor");
  auto lazy = eval_binary_numeric(tvs, BinaryNumericOp::Mul, counted, I(2));
  ASSERT_TRUE(lazy.ok());
  // This covers both uses of the tensor: the failed Add and the successful Mul were each built
  // without reading an element.
  EXPECT_EQ(calls, 0);
  element_at(lazy.value(), {1});
  element_at(lazy.value(), {1});
  // Reading index 1 twice runs the function twice, so the lazy result keeps no cache. An expensive
  // element costs its full price at each read.
  EXPECT_EQ(calls, 2);

  // A copy of the result reads the same elements; a zero-length axis stays.
  const EvalValue copy = lazy.value();
  // The copy and the source are read separately and must agree, though each read computes the
  // element anew.
  EXPECT_TRUE(value_eq(element_at(copy, {2}), element_at(lazy.value(), {2})));
  int empty_calls = 0;
  // Two rows of length 0 still form a shape. The result must keep both axes and print two empty
  // rows, not collapse to one empty list.
  EvalValue empty = EvalValue::tensor(TensorValue::from_fn({2, 0}, [&empty_calls](model::IndexView) {
    ++empty_calls;
    return I(0);
  }));
  auto empty_sum = eval_binary_numeric(tvs, BinaryNumericOp::Add, empty, I(1));
  ASSERT_TRUE(empty_sum.ok());
  EXPECT_EQ(empty_sum.value().as<ValueKind::Tensor>().shape(), (model::ArrayDims{2, 0}));
  EXPECT_EQ(text(empty_sum.value()), "Tensor(DelayedArray(shape=[2, 0], [[], []]))");
  // Building, asking for the shape and printing have all happened by now, and none of them called
  // the element function, as there is no valid index.
  EXPECT_EQ(empty_calls, 0);
}

TEST(EvalBinaryNumericContainers, FailingElementsBecomeErrorsInPlace) {
  EvalValue t = vec({I(1), S("bad"), x_var(), error_value(compile_error(CompilerError::impossible("inner")))});
  BinaryNumericDict tvs(bnd::TensorLikeVsScalar{tensor_spec(), scalar_box()});
  auto r = eval_binary_numeric(tvs, BinaryNumericOp::Add, t, I(1));
  // The operation succeeds although two of its four elements cannot be added. Elements are
  // converted when they are read, so each failure stays at its own index.
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(element_at(r.value(), {0}).kind(), ValueKind::Function);
  EvalValue bad = element_at(r.value(), {1});
  ASSERT_EQ(bad.kind(), ValueKind::Error);
  EXPECT_EQ(error_of(bad.as<ValueKind::Error>()).error.message(), "Could not convert value from string to Function");
  // The variable at index 2 sits between two failing elements and still gives a Function.
  EXPECT_EQ(element_at(r.value(), {2}).kind(), ValueKind::Function);
  EvalValue inner = element_at(r.value(), {3});
  ASSERT_EQ(inner.kind(), ValueKind::Error);
  // An element that was already an error keeps its own message; it is not replaced by a conversion
  // error.
  EXPECT_EQ(error_of(inner.as<ValueKind::Error>()).error.message(), "Internal error: inner.");
}

TEST(EvalBinaryNumericContainers, TwoTensorsNeedOneShape) {
  BinaryNumericDict tvt(bnd::TensorLikeVsTensorLike{tensor_spec(), scalar_box()});
  // Equal element counts do not help: 2x3 and 3x2 both hold six elements. The mismatch is found
  // when the sum is built, not when an element is read.
  EXPECT_EQ(failure(eval_binary_numeric(tvt, BinaryNumericOp::Add, iota({2, 3}), iota({3, 2}))),
            "Array shape mismatch between `[2, 3]` and `[3, 2]`.\n\nBoth operands of an elementwise operation or "
            "comparison must have the same shape.");
  auto bad = eval_binary_numeric(tvt, BinaryNumericOp::Add, iota({3}), iota({4}));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().error.kind(), CompilerErrorKind::TensorError);

  auto sum = eval_binary_numeric(tvt, BinaryNumericOp::Add, iota({3}), iota({3}));
  ASSERT_TRUE(sum.ok());
  // The last elements are 2 and 2, so their sum is 4.
  EXPECT_EQ(std::get<std::int64_t>(element_at(sum.value(), {2}).as<ValueKind::Function>().as_constant()->value()), 4);

  auto zero_dim = eval_binary_numeric(tvt, BinaryNumericOp::Mul, iota({}), iota({}));
  ASSERT_TRUE(zero_dim.ok());
  // Two empty shapes match, and the product stays a tensor without axes instead of turning into a
  // plain number.
  EXPECT_EQ(zero_dim.value().as<ValueKind::Tensor>().ndim(), 0u);

  EvalValue jag = EvalValue::jagged(JaggedValue::from_values({I(1)}));
  // The left operand is refused for its kind before shapes matter, even though both sides hold a
  // single element.
  EXPECT_EQ(failure(eval_binary_numeric(tvt, BinaryNumericOp::Add, jag, iota({1}))),
            "Could not convert value from jagged array to Tensor");
}

TEST(EvalBinaryNumericContainers, JaggedArraysKeepTheirStructure) {
  // Rows of lengths 2, 0 and 3.
  auto row = [](std::vector<EvalValue> items) { return JaggedValue::from_values(std::move(items)); };
  // Stacking returns a result that can fail, so it is checked before the value is moved out. The
  // row of length 0 checks that an empty row survives the mapping.
  auto stacked = JaggedValue::stack({row({I(1), I(2)}), row({}), row({I(3), I(4), I(5)})});
  ASSERT_TRUE(stacked.ok());
  EvalValue jag = EvalValue::jagged(std::move(stacked).value());
  BinaryNumericDict jvs(bnd::TensorLikeVsScalar{jagged_spec(), scalar_box()});
  auto r = eval_binary_numeric(jvs, BinaryNumericOp::Mul, jag, I(2));
  ASSERT_TRUE(r.ok());
  const JaggedValue& out = r.value().as<ValueKind::JaggedArray>();
  // The first axis has a known length of 3. The second has no single length, since the rows
  // differ, and is recorded as missing.
  EXPECT_EQ(out.shape(), (model::JaggedShape{3, std::nullopt}));
  // Path (2, 1) means the third row and its second item, the value 4, so doubling gives 8. The
  // same path is used again below and, as it views p's storage, p must stay alive.
  model::ArrayIndex p{2, 1};
  auto leaf = out.element_at(model::IndexPath(p.data(), p.size()));
  // element_at returns an optional, which has to hold a value before it is read.
  ASSERT_TRUE(leaf.has_value());
  EXPECT_EQ(std::get<std::int64_t>(leaf->as<ValueKind::Function>().as_constant()->value()), 8);

  BinaryNumericDict svj(bnd::ScalarVsTensorLike{scalar_box(), jagged_spec()});
  auto m = eval_binary_numeric(svj, BinaryNumericOp::Sub, I(10), jag);
  ASSERT_TRUE(m.ok());
  auto leaf2 = m.value().as<ValueKind::JaggedArray>().element_at(model::IndexPath(p.data(), p.size()));
  ASSERT_TRUE(leaf2.has_value());
  // 10 - 4 is 6; with the operands swapped it would be -6. The scalar thus stays on the left for
  // jagged arrays too.
  EXPECT_EQ(std::get<std::int64_t>(leaf2->as<ValueKind::Function>().as_constant()->value()), 6);

  // One failing leaf; its neighbours read normally.
  EvalValue mixed = EvalValue::jagged(JaggedValue::from_values({I(1), S("s"), I(3)}));
  auto r2 = eval_binary_numeric(jvs, BinaryNumericOp::Add, mixed, I(1));
  ASSERT_TRUE(r2.ok());
  const JaggedValue& out2 = r2.value().as<ValueKind::JaggedArray>();
  std::vector<std::string> kinds;
  for (std::uint64_t i = 0; i < 3; ++i) {
    model::ArrayIndex q{i};
    // The optional is read without a check, which holds only because i stays inside the three
    // elements built above.
    kinds.push_back(std::string(value_kind_variant_name(out2.element_at(model::IndexPath(q.data(), q.size()))->kind())));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"Function", "Error", "Function"}));
}

DictValue int_dict(std::vector<std::pair<std::int64_t, std::int64_t>> entries) {
  model::DictMap<EvalValue> m;
  for (auto [k, v] : entries) m.insert({model::DictKey::prim(model::PrimValue::integer(k)), I(v)});
  return DictValue::from_map(std::move(m));
}
model::DictKey key(std::int64_t k) { return model::DictKey::prim(model::PrimValue::integer(k)); }
// Works only on a constant function that holds an integer. A float constant makes std::get throw,
// and a function that is not constant gives a null pointer that is not checked here.
std::int64_t int_value(const EvalValue& v) {
  return std::get<std::int64_t>(v.as<ValueKind::Function>().as_constant()->value());
}

TEST(EvalBinaryNumericContainers, DictionariesMapValuesByKey) {
  BinaryNumericDict dvs(bnd::PartialDictVsScalar{dict_level()});
  auto twice = eval_binary_numeric(dvs, BinaryNumericOp::Mul, EvalValue::dict(int_dict({{1, 10}, {3, 30}})), I(2));
  ASSERT_TRUE(twice.ok());
  const DictValue& d = twice.value().as<ValueKind::Dict>();
  // Keys pass through unchanged and only the values are mapped. Key 2 was absent before the
  // operation and stays absent.
  EXPECT_EQ(d.size(), 2u);
  EXPECT_TRUE(d.contains_key(key(3)));
  EXPECT_FALSE(d.contains_key(key(2)));
  EXPECT_EQ(int_value(d.get(key(1))), 20);
  EXPECT_EQ(int_value(d.get(key(3))), 60);

  BinaryNumericDict svd(bnd::ScalarVsTotalDict{dict_level()});
  auto minus = eval_binary_numeric(svd, BinaryNumericOp::Sub, I(1), EvalValue::dict(int_dict({{1, 10}})));
  ASSERT_TRUE(minus.ok());
  // 1 - 10 is -9, so the scalar keeps its place on the left when the dictionary is the right
  // operand.
  EXPECT_EQ(int_value(minus.value().as<ValueKind::Dict>().get(key(1))), -9);

  BinaryNumericDict dvd(bnd::TotalDictVsTotalDict{dict_level()});
  // The left has keys 1 and 2, the right 1 and 3, so only key 1 is in both and gives 10 + 1 = 11.
  // Unmatched keys drop out without an error, even under the evidence for total dictionaries.
  auto sum = eval_binary_numeric(dvd, BinaryNumericOp::Add, EvalValue::dict(int_dict({{1, 10}, {2, 20}})),
                                 EvalValue::dict(int_dict({{1, 1}, {3, 3}})));
  ASSERT_TRUE(sum.ok());
  const DictValue& s = sum.value().as<ValueKind::Dict>();
  EXPECT_EQ(int_value(s.get(key(1))), 11);
  EXPECT_FALSE(s.contains_key(key(2)));  // the right operand lacks it
  EXPECT_FALSE(s.contains_key(key(3)));  // not a key of the left operand
  // The left dictionary is empty, so no value needs adding, yet the right operand must still
  // convert to a dictionary.
  EXPECT_EQ(failure(eval_binary_numeric(dvd, BinaryNumericOp::Add, EvalValue::dict(int_dict({})), I(1))),
            "Could not convert value from integer to Dict");
}

TEST(EvalUnaryNumeric, ScalarsFold) {
  struct Row {
    UnaryNumericOp op;
    EvalValue operand;
    ast::Number expected;
  };
  // Abs and Neg keep an integer an integer, while Sqrt gives the float 2.0 even for an exact root.
  // Floor and Ceil turn a float into an integer, so values that do not fit need a rule: NaN
  // becomes 0 and 1e300 becomes the largest 64-bit integer. The last row takes its operand from a
  // tensor without axes.
  std::vector<Row> rows = {
      {UnaryNumericOp::Abs, I(-3), ast::Number(std::int64_t{3})},
      {UnaryNumericOp::Neg, I(4), ast::Number(std::int64_t{-4})},
      {UnaryNumericOp::Sqrt, I(4), ast::Number(2.0)},
      {UnaryNumericOp::Floor, F(2.7), ast::Number(std::int64_t{2})},
      {UnaryNumericOp::Ceil, F(std::nan("")), ast::Number(std::int64_t{0})},
      {UnaryNumericOp::Ceil, F(1e300), ast::Number(std::numeric_limits<std::int64_t>::max())},
      {UnaryNumericOp::Sin, EvalValue::tensor(TensorValue::from_fn({}, [](model::IndexView) { return I(0); })),
       ast::Number(0.0)},
  };
  UnaryNumericDict scalar(und::Scalar{});
  for (auto& row : rows) {
    auto r = eval_overloaded_unary_numeric(scalar, row.op, row.operand);
    ASSERT_TRUE(r.ok()) << failure(r);
    const ast::Number& n = constant_of(r);
    EXPECT_EQ(n.is_integer(), row.expected.is_integer());
    EXPECT_EQ(n.value(), row.expected.value());
  }
  auto nan = eval_unary_numeric_scalar(I(-1), UnaryNumericOp::Sqrt);
  ASSERT_TRUE(nan.ok());
  // The root of -1 is a NaN constant, not a failure. It is tested apart from the table because NaN
  // would not compare equal to an expected NaN there.
  EXPECT_TRUE(std::isnan(std::get<double>(constant_of(nan).value())));

  auto neg = eval_unary_numeric_scalar(x_var(), UnaryNumericOp::Neg);
  ASSERT_TRUE(neg.ok());
  // A decision variable has no number to fold, so negating it builds a unary node around it.
  ASSERT_NE(neg.value().as<ValueKind::Function>().as_unary(), nullptr);

  EXPECT_EQ(failure(eval_unary_numeric_scalar(iota({2}), UnaryNumericOp::Sin)),
            "Could not convert value from non-scalar tensor to zelqa function");
}

TEST(EvalUnaryNumeric, ContainersMapLazilyAndStuckOperandsAreRecorded) {
  UnaryNumericDict tensor_case(und::Tensor{tensor_spec(), UnaryNumericDictBox(UnaryNumericDict(und::Scalar{}))});
  int calls = 0;
  EvalValue t = EvalValue::tensor(TensorValue::from_fn({2, 3}, [&calls](model::IndexView i) {
    ++calls;
    // One element out of six is a string, placed at (0, 1), so its failure can be told apart from
    // reads of its neighbours.
    return i[0] == 0 && i[1] == 1 ? S("s") : I(0);
  }));
  auto r = eval_overloaded_unary_numeric(tensor_case, UnaryNumericOp::Exp, t);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().as<ValueKind::Tensor>().shape(), (model::ArrayDims{2, 3}));
  EXPECT_EQ(calls, 0);
  // Index (1, 2) holds 0 and exp(0) is exactly 1, so comparing doubles for equality is sound here.
  EXPECT_EQ(std::get<double>(element_at(r.value(), {1, 2}).as<ValueKind::Function>().as_constant()->value()), 1.0);
  // One read computed one element; the string at (0, 1) had not been looked at by then.
  EXPECT_EQ(calls, 1);
  EvalValue bad = element_at(r.value(), {0, 1});
  ASSERT_EQ(bad.kind(), ValueKind::Error);
  EXPECT_EQ(error_of(bad.as<ValueKind::Error>()).error.message(), "Could not convert value from string to Function");
  EXPECT_EQ(failure(eval_overloaded_unary_numeric(tensor_case, UnaryNumericOp::Exp, I(1))),
            "Could not convert value from integer to Tensor");

  UnaryNumericDict jagged_case(und::Jagged{jagged_spec(), UnaryNumericDictBox(UnaryNumericDict(und::Scalar{}))});
  auto j = eval_overloaded_unary_numeric(jagged_case, UnaryNumericOp::Neg,
                                         EvalValue::jagged(JaggedValue::from_values({I(1), I(2)})));
  ASSERT_TRUE(j.ok());
  model::ArrayIndex p{1};
  EXPECT_EQ(int_value(*j.value().as<ValueKind::JaggedArray>().element_at(model::IndexPath(p.data(), p.size()))), -2);
  // The tensor has a single axis and so is regular, but it is still not accepted where the
  // evidence asks for a jagged array.
  EXPECT_EQ(failure(eval_overloaded_unary_numeric(jagged_case, UnaryNumericOp::Neg, iota({1}))),
            "Could not convert value from tensor to JaggedArray");

  // A stuck operand cannot show whether it is a tensor or a jagged array, so both kinds of
  // evidence record the operation without complaint.
  for (const UnaryNumericDict* d : {&tensor_case, &jagged_case}) {
    auto stuck = eval_overloaded_unary_numeric(*d, UnaryNumericOp::Neg, Q(0));
    ASSERT_TRUE(stuck.ok());
    EXPECT_EQ(neutral_node(stuck.value()).kind, FunctionValueKind::UnaryNumeric);
    EXPECT_EQ(neutral_node(stuck.value()).op, static_cast<std::uint8_t>(UnaryNumericOp::Neg));
  }
}

TEST(EvalUnaryLogical, NegatesBooleans) {
  auto r = eval_unary_logical(B(true));
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.value().as<ValueKind::Bool>());
  // Negation takes booleans only; a number is not read as true or false.
  EXPECT_EQ(failure(eval_unary_logical(I(1))), "Could not convert value from integer to Bool");
  auto stuck = eval_unary_logical(Q(0));
  ASSERT_TRUE(stuck.ok());
  // Negating a stuck operand gets its own node kind, apart from the one used for stuck numeric
  // operators.
  EXPECT_EQ(neutral_node(stuck.value()).kind, FunctionValueKind::UnaryLogical);
}

}  // namespace eval_numeric_operators_test
}  // namespace corvane::compiler
