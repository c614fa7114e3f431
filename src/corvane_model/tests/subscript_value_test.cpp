// Subscript values and element values: equality across number kinds, the
// hash streams that agree with it, the exact JSON texts, and debug forms.
#include "corvane_model/subscript_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_model/element_value.h"
#include "corvane_model/tests/jagged_fixtures.h"

namespace corvane::model {
namespace subscript_value_test {

using testing::RecordingStream;
using SV = SubscriptValue;
using SVJagged = DelayedJaggedArray<SV>;

// Exercises SubscriptValue and ElementValue through short builders for numbers, strings, tuples,
// tensors and jagged arrays. RecordingStream stores each hash write as text, "w:" for a word, "b:"
// for a byte and "s:" for a string, so the tests can compare streams item by item as well as final
// hashes. Tables then pair values with their expected equality or JSON text. The copy test counts
// element calls to show when a delayed array is really read.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

SV num(std::int64_t i) { return SV::constant(ast::Number(i)); }
SV flt(double d) { return SV::constant(ast::Number(d)); }
SV str(std::string s) { return SV::string(std::move(s)); }
SV tup(std::vector<SV> items) { return SV::tuple(std::move(items)); }
SV tensor(ArrayDims shape, std::vector<SV> row_major) {
  auto items = make_shared_value(std::move(row_major));
  // This copy serves the closure, because shape itself is moved into from_fn in the same call.
  ArrayDims dims = shape;
  return SV::tensor(DelayedArray<SV>::from_fn(std::move(shape), [items, dims](IndexView index) {
    std::uint64_t flat = 0;
    // Row-major position, last axis fastest: in shape [2, 2], index (1, 0) gives 0 * 2 + 1 = 1,
    // then 1 * 2 + 0 = 2, the third item. An empty shape leaves flat at 0, so a tensor without
    // axes needs exactly one item.
    for (std::size_t k = 0; k < dims.size(); ++k) flat = flat * dims[k] + index[k];
    return items->value.at(flat);
  }));
}
SVJagged jag_rows(std::vector<std::vector<SV>> rs) {
  std::vector<SVJagged> parts;
  // Each row becomes a one-axis array and stacking adds the outer axis, so rows may differ in
  // length.
  for (auto& r : rs) parts.push_back(SVJagged::from_values(std::move(r)));
  return std::move(SVJagged::stack(std::move(parts))).value();
}

std::vector<std::string> stream(const SV& v) {
  RecordingStream s;
  hash_subscript_value(s, v);
  return s.items;
}

std::string json(const SV& v) {
  std::string out;
  auto r = write_json(out, v);
  // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be used
  // in a function that returns a string.
  EXPECT_TRUE(r.ok());
  return out;
}

TEST(SubscriptValueEquality, AgreesWithStreams) {
  struct Case {
    const char* name;
    SV a;
    SV b;
    // Must stay declared before same_stream, whose default initializer reads it: members are
    // initialized in declaration order.
    bool equal;
    // Unequal values write different streams, except two integers that
    // round to one double (equal streams are allowed to collide).
    bool same_stream = equal;
  };
  // 2^53 + 1 = 9007199254740993 has no exact double and rounds to 9007199254740992. Compared as
  // integers, big and big - 1 differ, yet both hash through the same double. Against the float
  // 9007199254740992.0, big is equal, so hashing its exact integer bits would break the rule that
  // equal values hash alike.
  const std::int64_t big = (std::int64_t{1} << 53) + 1;
  const std::vector<Case> cases = {
      {"2 and 2.0", num(2), flt(2.0), true},
      {"NaN and NaN", flt(kNan), flt(-kNan), true},
      {"-0.0 and 0.0", flt(-0.0), flt(0.0), true},
      {"NaN and 1", flt(kNan), num(1), false},
      {"integers above 2^53", num(big), num(big - 1), false, true},
      {"integer above 2^53 and its double", num(big), flt(9007199254740992.0), true},
      {"3 and \"3\"", num(3), str("3"), false},
      {"1 and true", num(1), SV::boolean(true), false},
      {"(1, 2) and (1, 2, 3)", tup({num(1), num(2)}), tup({num(1), num(2), num(3)}), false},
      {"(1, 2) and (1.0, 2)", tup({num(1), num(2)}), tup({flt(1.0), num(2)}), true},
      {"(\"ab\", \"\") and (\"a\", \"b\")", tup({str("ab"), str("")}), tup({str("a"), str("b")}), false},
      {"tensors (0, 5) and (5, 0)", tensor({0, 5}, {}), tensor({5, 0}, {}), false},
      {"tensors (0, 3) twice", tensor({0, 3}, {}), tensor({0, 3}, {}), true},
      {"tensors [2] and [1, 2]", tensor({2}, {num(1), num(2)}), tensor({1, 2}, {num(1), num(2)}), false},
      {"tensors 1, 2 and 1.0, 2", tensor({2}, {num(1), num(2)}), tensor({2}, {flt(1.0), num(2)}), true},
      {"jagged [[1], [2, 3]] and [[1, 2], [3]]", SV::jagged(jag_rows({{num(1)}, {num(2), num(3)}})),
       SV::jagged(jag_rows({{num(1), num(2)}, {num(3)}})), false},
      {"jagged [[1.0, NaN]] and [[1, NaN]]", SV::jagged(jag_rows({{flt(1.0), flt(kNan)}})),
       SV::jagged(jag_rows({{num(1), flt(kNan)}})), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.name;
    EXPECT_EQ(stream(c.a) == stream(c.b), c.same_stream) << c.name;
    // Hashes are compared only for equal pairs; unequal values may collide, so asserting a
    // difference would demand more than a hash promises.
    if (c.equal) {
      EXPECT_EQ(SubscriptValueHash{}(c.a), SubscriptValueHash{}(c.b)) << c.name;
    }
  }
  // Word 0 marks a number, and 4611686018427387904 is 2^62, the bit pattern 0x4000000000000000 of
  // the double 2.0. The integer 2 is therefore hashed as 2.0.
  EXPECT_EQ(stream(num(2)), (std::vector<std::string>{"w:0", "w:4611686018427387904"}));
  // Word 3 marks a tuple and the next word is its length, 2. Then come the items, each with its
  // own mark: 1 before the string and 2 before the boolean. Marks and length keep different
  // nestings from running together.
  EXPECT_EQ(stream(tup({str("ab"), SV::boolean(true)})),
            (std::vector<std::string>{"w:3", "w:2", "w:1", "s:ab", "w:2", "b:1"}));
  // With no elements to write, only the axis count 2 and the sizes 0 and 5 follow the mark 4; they
  // are what tells (0, 5) from (5, 0).
  EXPECT_EQ(stream(tensor({0, 5}, {})), (std::vector<std::string>{"w:4", "w:2", "w:0", "w:5"}));
}

// The number comparison that jagged and subscript equality rest on.
TEST(NumberComparison, NaNAwareTable) {
  using ast::ComparisonOp;
  struct Case {
    ComparisonOp op;
    ast::Number a;
    ast::Number b;
    bool holds;
  };
  // NaN equals itself and ranks above the numbers it meets here, even 1.0e308, unlike the built-in
  // double operators, where each of these comparisons with NaN except != is false.
  const std::vector<Case> cases = {
      {ComparisonOp::Eql, ast::Number(kNan), ast::Number(kNan), true},
      {ComparisonOp::Neq, ast::Number(kNan), ast::Number(kNan), false},
      {ComparisonOp::Eql, ast::Number(kNan), ast::Number(1), false},
      {ComparisonOp::Neq, ast::Number(kNan), ast::Number(1), true},
      {ComparisonOp::Gt, ast::Number(kNan), ast::Number(1.0e308), true},
      {ComparisonOp::Leq, ast::Number(kNan), ast::Number(kNan), true},
      {ComparisonOp::Lt, ast::Number(3), ast::Number(kNan), true},
      {ComparisonOp::Eql, ast::Number(2), ast::Number(2.0), true},
  };
  for (const Case& c : cases) EXPECT_EQ(ast::compare_numbers(c.op, c.a, c.b), c.holds);
}

TEST(SubscriptValueJson, ExactTexts) {
  struct Case {
    SV value;
    const char* text;
  };
  // For a tensor, "dim" lists the axis sizes and "data" is flat; for a jagged array, "dim" is the
  // number of axes and "data" is nested. Tuples inside a jagged array do not count as an axis,
  // hence "dim":1 for [[1,2],[3,4]]. Floats keep their ".0", so 2 and 2.0 compare equal but are
  // written differently, and NaN and the infinities become null.
  const std::vector<Case> cases = {
      {tensor({2, 2}, {num(1), num(2), num(3), num(4)}), R"({"v":1,"dim":[2,2],"data":[1,2,3,4]})"},
      {tensor({}, {num(5)}), R"({"v":1,"dim":[],"data":[5]})"},
      {tensor({0, 3}, {}), R"({"v":1,"dim":[0,3],"data":[]})"},
      {SV::jagged(jag_rows({{num(1), num(2)}, {num(3)}})), R"({"data":[[1,2],[3]],"dim":2})"},
      {SV::jagged(SVJagged::single(num(7))), R"({"data":7,"dim":0})"},
      {SV::jagged(SVJagged::from_values({tup({num(1), num(2)}), tup({num(3), num(4)})})),
       R"({"data":[[1,2],[3,4]],"dim":1})"},
      {SV::jagged(SVJagged::empty()), R"({"data":[],"dim":1})"},
      {num(2), "2"},
      {num(-7), "-7"},
      {flt(2.0), "2.0"},
      {flt(0.5), "0.5"},
      {flt(-0.0), "-0.0"},
      {flt(1e20), "1e+20"},
      {flt(0.1), "0.1"},
      {flt(kNan), "null"},
      {flt(kInf), "null"},
      {flt(-kInf), "null"},
      {str("\"\\\t\x01"), R"("\"\\\t\u0001")"},
      {str("\b\f\n\r\x1f/\x7f"), "\"\\b\\f\\n\\r\\u001f/\x7f\""},
      {str("é/€"), "\"é/€\""},
      {SV::boolean(false), "false"},
      {tup({}), "[]"},
      {tup({num(1), str("a"), tup({SV::boolean(true)})}), R"([1,"a",[true]])"},
      {tensor({2}, {SV::jagged(SVJagged::from_values({num(1)})), tup({flt(1.5)})}),
       R"({"v":1,"dim":[2],"data":[{"data":[1],"dim":1},[1.5]]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(json(c.value), c.text) << c.text;

  // A shape whose element count needs more than 64 bits is refused.
  std::string out;
  // 2^32 * 2^32 is 2^64, one more than a 64-bit count can hold, and would wrap to 0. The refusal
  // has to come before elements are visited, or the test would never finish.
  auto huge = write_json(out, SV::tensor(DelayedArray<SV>::from_fn(ArrayDims{std::uint64_t{1} << 32, std::uint64_t{1} << 32},
                                                                     [](IndexView) { return SV::boolean(true); })));
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error(), "the shape does not fit in type limits");
}

TEST(SubscriptValueDebug, Forms) {
  EXPECT_EQ(ast::debug(num(2)), "Constant(Integer(2))");
  EXPECT_EQ(ast::debug(flt(2.5)), "Constant(Float(2.5))");
  EXPECT_EQ(ast::debug(tup({str("a"), SV::boolean(true)})), "Tuple([String(\"a\"), Bool(true)])");
  EXPECT_EQ(ast::debug(SV::jagged(SVJagged::from_values({num(1), num(2)}))),
            "JaggedArray(JaggedArray { data: [Constant(Integer(1)), Constant(Integer(2))], dim: 1 })");
  EXPECT_EQ(ast::debug(tensor({1, 2}, {num(1), num(2)})),
            "Tensor(DelayedArray { shape: [1, 2], data: [Constant(Integer(1)), Constant(Integer(2))] })");
}

TEST(SubscriptValueCopy, SharesArrays) {
  // The counter sits behind a shared pointer so that copies of the closure all add to one count.
  auto calls = std::make_shared<int>(0);
  SV t = SV::tensor(DelayedArray<SV>::from_fn(ArrayDims{3}, [calls](IndexView i) {
    ++*calls;
    return num(static_cast<std::int64_t>(i[0]));
  }));
  SV copy = t;
  SV moved = std::move(copy);
  // Neither building, copying nor moving the tensor may evaluate an element; writing the JSON
  // below then reads each of the three once.
  EXPECT_EQ(*calls, 0);
  EXPECT_EQ(json(moved), R"({"v":1,"dim":[3],"data":[0,1,2]})");
  EXPECT_EQ(*calls, 3);
}

TEST(ElementValue, EqualityHashJsonDebug) {
  using EV = ElementValue;
  auto s = [](const EV& e) {
    RecordingStream r;
    hash_element_value(r, e);
    return r.items;
  };
  const EV two = EV::scalar(ast::Number(2));
  const EV two_f = EV::scalar(ast::Number(2.0));
  const EV label_1 = EV::label(PrimValue::integer(1));
  const EV label_a = EV::label(PrimValue::string("a"));
  EXPECT_EQ(two, two_f);
  EXPECT_EQ(s(two), s(two_f));
  EXPECT_EQ(EV::scalar(ast::Number(kNan)), EV::scalar(ast::Number(kNan)));
  // The number 1, the integer label 1 and the string label "1" are three distinct values, so both
  // the scalar or label kind and the label's own type take part in equality.
  EXPECT_FALSE(EV::scalar(ast::Number(1)) == label_1);
  EXPECT_NE(s(EV::scalar(ast::Number(1))), s(label_1));
  EXPECT_FALSE(label_1 == EV::label(PrimValue::string("1")));
  EXPECT_EQ(EV::tuple({two, label_a}), EV::tuple({two_f, label_a}));
  EXPECT_EQ(s(label_a), (std::vector<std::string>{"w:1", "w:1", "s:a"}));

  std::string out;
  write_json(out, EV::tuple({two, two_f, label_1, label_a}));
  // The JSON text does not keep that distinction: the integer label is written as a bare 1, just
  // as a scalar would be.
  EXPECT_EQ(out, R"([2,2.0,1,"a"])");
  EXPECT_EQ(ast::debug(EV::tuple({two, label_a})), "Tuple([Scalar(Integer(2)), CategoryLabel(String(\"a\"))])");
}

}  // namespace subscript_value_test
}  // namespace corvane::model
