// Subscripts of tuples, tensors and dictionaries: positions, slices with
// both step signs, the axis order of out-of-bound reports, stuck subjects
// and subscripts, and dictionary keys of one or several components.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corvane_typing/type_error.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/dict_key_values.h"
#include "corvane_zelqa_compiler/operations/subscript_eval.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace eval_subscript_test {

using namespace testing_values;
using typing::ArraySubscriptDict;
using typing::AxisIndexDict;
using typing::SubscriptDict;
using Kind = ArraySubscriptDict::Kind;

// The ends of the 64-bit range serve as bounds and steps below, where adding the step to a
// position can leave the range and the slice has to end instead of wrapping around.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Holds one axis entry per expected subscript. The list may be longer than the subscripts actually
// passed, as in ImagesKeepTheirAxes, where two entries meet a single subscript.
SubscriptDict tensor_dict(Kind kind, std::vector<AxisIndexDict> axes) {
  return SubscriptDict{SubscriptDict::Kind::Tensor, ArraySubscriptDict{kind, std::move(axes)}};
}

// The "ok: " prefix lets one expected string stand for either outcome, so a table row can mix
// values and failures and a mismatch prints what came instead.
std::string message(const EvalResult<EvalValue>& r) {
  if (r.ok()) return "ok: " + text(r.value());
  return r.error().error.message();
}

// Keeps an absent bound absent instead of turning it into 0. The two differ: going down on an axis
// of length 5, an absent stop reads 4 3 2 1 0, while a stop of 0 reads 4 3 2 1.
std::optional<EvalValue> opt(std::optional<std::int64_t> n) {
  if (!n) return std::nullopt;
  return I(*n);
}

EvalValue slice(std::optional<std::int64_t> start, std::optional<std::int64_t> stop,
                std::optional<std::int64_t> step) {
  return EvalValue::slice(opt(start), opt(stop), opt(step));
}

// The elements of a one-axis tensor of integers.
std::vector<std::int64_t> ints(const EvalValue& v) {
  // The shape is not checked here, so a test that cares about the axes compares shape() itself. An
  // element that is a constant but not an integer makes std::get throw, which fails the test.
  std::vector<std::int64_t> out;
  const TensorValue& t = v.as<ValueKind::Tensor>();
  t.for_each([&](EvalValue&& e) { out.push_back(std::get<std::int64_t>(e.as<ValueKind::Constant>().value())); });
  return out;
}

std::vector<EvalValue> subs(std::vector<EvalValue> v) { return v; }

// ------------------------------------------------------------------ tuples

TEST(EvalSubscriptTuple, PositionsAndFailures) {
  // Three items of different kinds, so the text of a result shows which position was read. With no
  // subscripts the tuple comes back whole.
  const EvalValue tuple = T({I(10), S("b"), F(2.5)});
  EXPECT_EQ(text(eval_subscript(SubscriptDict::tuple(), tuple, {}).value()), text(tuple));
  // Only the first subscript counts.
  EXPECT_EQ(text(eval_subscript(SubscriptDict::tuple(), tuple, subs({I(1), I(7)})).value()), "String(\"b\")");
  // An integral float is accepted as a position: 2.0 becomes 2 and reads the third item, 2.5.
  EXPECT_EQ(text(eval_subscript(SubscriptDict::tuple(), tuple, subs({F(2.0)})).value()), "Constant(Float(2.5))");
  // Negative positions do not count from the end as in Python; -1 already fails when it is
  // converted to an unsigned position.
  EXPECT_EQ(message(eval_subscript(SubscriptDict::tuple(), tuple, subs({I(-1)}))),
            "Could not convert value from negative integer -1 to usize");
  // Position 3 is the first one past the end. For a tuple this is reported as an internal error,
  // unlike an index outside a tensor axis, which has its own out-of-bounds message.
  EXPECT_EQ(message(eval_subscript(SubscriptDict::tuple(), tuple, subs({I(3)}))),
            "Internal error: Tuple position 3 is out of range for a tuple of 3 items.");
  EXPECT_EQ(message(eval_subscript(SubscriptDict::tuple(), S("x"), subs({I(0)}))),
            "Could not convert value from string to Tuple");
}

// With a stuck subject there is no length to check against, so the result is a Subscript node
// holding the subject and the position. The position is stored in converted form: 2.0 goes in and
// Integer(2) is kept.
TEST(EvalSubscriptTuple, StuckTupleKeepsAnIntegerPosition) {
  auto r = eval_subscript(SubscriptDict::tuple(), Q(0), subs({F(2.0)}));
  ASSERT_TRUE(r.ok());
  const FunctionValueNode& n = neutral_node(r.value());
  EXPECT_EQ(n.kind, FunctionValueKind::Subscript);
  ASSERT_EQ(n.operands.size(), 2u);
  EXPECT_EQ(text(n.operands[1]), "Constant(Integer(2))");
  // The position is converted before the subject is looked at.
  EXPECT_EQ(message(eval_subscript(SubscriptDict::tuple(), Q(0), subs({I(-2)}))),
            "Could not convert value from negative integer -2 to usize");
}

// ------------------------------------------------------------------ tensors

TEST(EvalSubscriptTensor, ElementsAndTheLastAxisReportsFirst) {
  const SubscriptDict both = tensor_dict(Kind::IntoElement, {AxisIndexDict::SingleIndex, AxisIndexDict::SingleIndex});
  struct Row {
    std::int64_t i, j;
    std::string expected;
  };
  // The array counts up row by row, so (i, j) holds 4 * i + j and (2, 3) reads 11. For (3, 4) both
  // indexes are too large and axis 1 is reported. For (-1, 9) the bound failure on axis 1 wins
  // over the failed conversion on axis 0, so axis 1 is converted and checked before axis 0 is
  // converted.
  const Row rows[] = {
      {2, 3, "ok: Constant(Integer(11))"},
      {0, 0, "ok: Constant(Integer(0))"},
      {3, 0, "Index 3 is out of bounds for axis 0, which has size 3"},
      {3, 4, "Index 4 is out of bounds for axis 1, which has size 4"},
      {-1, 9, "Index 9 is out of bounds for axis 1, which has size 4"},
      {1, -1, "Could not convert value from negative integer -1 to usize"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(message(eval_subscript(both, iota({3, 4}), subs({I(row.i), I(row.j)}))), row.expected)
        << row.i << ", " << row.j;
}

TEST(EvalSubscriptTensor, ImagesKeepTheirAxes) {
  // A single index drops its axis: row 1 of the 3-by-4 array is a one-axis tensor of the four
  // values starting at 1 * 4.
  auto row = eval_subscript(tensor_dict(Kind::TakingImage, {AxisIndexDict::SingleIndex}), iota({3, 4}), subs({I(1)}));
  ASSERT_TRUE(row.ok());
  EXPECT_EQ(ints(row.value()), (std::vector<std::int64_t>{4, 5, 6, 7}));

  // x[:, 1::2] of a 3-by-4 array: shape [3, 2], (2, 1) reads (2, 3).
  auto cols = eval_subscript(tensor_dict(Kind::TakingImage, {AxisIndexDict::TakeAll, AxisIndexDict::TakeImageSlice}),
                             iota({3, 4}), subs({slice(std::nullopt, std::nullopt, std::nullopt), slice(1, {}, 2)}));
  ASSERT_TRUE(cols.ok());
  const TensorValue& t = cols.value().as<ValueKind::Tensor>();
  EXPECT_EQ(t.shape(), (model::ArrayDims{3, 2}));
  // Axis 0 is taken whole, so 2 stays 2. On axis 1 the slice starts at 1 with step 2, so position
  // 1 maps to 1 + 1 * 2 = 3, and the element is 2 * 4 + 3 = 11.
  const std::uint64_t at[] = {2, 1};
  EXPECT_EQ(text(t.call_element(at)), "Constant(Integer(11))");

  // A position along a set keeps its axis with length 1.
  auto one = eval_subscript(tensor_dict(Kind::TakingImage, {AxisIndexDict::TakeImageAlongSet}), iota({5}),
                            subs({I(3)}));
  EXPECT_EQ(ints(one.value()), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(message(eval_subscript(tensor_dict(Kind::TakingImage, {AxisIndexDict::TakeImageAlongSet}), iota({5}),
                                   subs({I(5)}))),
            "Index 5 is out of bounds for axis 0, which has size 5");
  // A string is neither a position nor a set of positions here, and the failure names Constant as
  // the wanted form, not an integer type.
  EXPECT_EQ(message(eval_subscript(tensor_dict(Kind::TakingImage, {AxisIndexDict::TakeImageAlongSet}), iota({5}),
                                   subs({S("s")}))),
            "Could not convert value from string to Constant");

  // Fewer subscripts than axes: the rest stay whole.
  auto first = eval_subscript(tensor_dict(Kind::TakingImage, {AxisIndexDict::SingleIndex, AxisIndexDict::TakeAll}),
                              iota({3, 4}), subs({I(2)}));
  EXPECT_EQ(ints(first.value()), (std::vector<std::int64_t>{8, 9, 10, 11}));
}

// The slice table on an axis of length 5; each row lists the positions
// read, or the failure.
TEST(EvalSubscriptTensor, SliceTable) {
  const SubscriptDict dict = tensor_dict(Kind::TakingImage, {AxisIndexDict::TakeImageSlice});
  using O = std::optional<std::int64_t>;
  // An empty optional is an absent part of the slice. The expected text lists the positions
  // separated by spaces, so an empty string means a slice that succeeds and reads nothing.
  struct Row {
    O start, stop, step;
    std::string expected;
  };
  // Start and stop are treated differently when they lie past the end. Going up, 0:9 is cut to the
  // axis and 9: is empty. Going down, 9::-1 would read position 9 first and fails, while :9:-1
  // starts at 4, already below its stop, and is empty. The stop itself is never read: 4:1:-2 gives
  // 4 2. The extreme steps end after one position.
  const Row rows[] = {
      {1, {}, {}, "1 2 3 4"},
      {{}, {}, -1, "4 3 2 1 0"},
      {3, 1, {}, ""},
      {{}, {}, 2, "0 2 4"},
      {0, 9, {}, "0 1 2 3 4"},
      {9, {}, -1, "Index 9 is out of bounds for axis 0, which has size 5"},
      {{}, {}, 0, "The step of a slice cannot be zero.\n\nPossible fix: use a non-zero step."},
      {9, {}, {}, ""},
      {4, 1, -2, "4 2"},
      {{}, 2, -1, "4 3"},
      {{}, 0, -1, "4 3 2 1"},
      {2, 2, -1, ""},
      {4, {}, kMin, "4"},
      {1, {}, kMax, "1"},
      {{}, {}, -7, "4"},
      {{}, 9, -1, ""},
      {-1, {}, {}, "Could not convert value from negative integer -1 to usize"},
      {{}, -1, {}, "Could not convert value from negative integer -1 to usize"},
      // The step is converted first, then start, then stop.
      {-1, -2, 0, "The step of a slice cannot be zero.\n\nPossible fix: use a non-zero step."},
      {-1, -2, {}, "Could not convert value from negative integer -1 to usize"},
  };
  for (const Row& row : rows) {
    auto r = eval_subscript(dict, iota({5}), subs({slice(row.start, row.stop, row.step)}));
    std::string got;
    // Element p of this tensor is p itself, so the values read are the positions the slice
    // visited.
    if (r.ok()) {
      for (std::int64_t p : ints(r.value())) got += (got.empty() ? "" : " ") + std::to_string(p);
    } else {
      got = r.error().error.message();
    }
    EXPECT_EQ(got, row.expected) << row.start.value_or(-99) << ":" << row.stop.value_or(-99) << ":"
                                 << row.step.value_or(-99);
  }
  // Float bounds that are integral count as naturals; others fail.
  EXPECT_EQ(ints(eval_subscript(dict, iota({5}), subs({EvalValue::slice(F(1.0), F(3.0), std::nullopt)})).value()),
            (std::vector<std::int64_t>{1, 2}));
  // The step is converted to a signed type because it may be negative, whereas start and stop go
  // to an unsigned one, as the usize failures in the table show.
  EXPECT_EQ(message(eval_subscript(dict, iota({5}), subs({EvalValue::slice(std::nullopt, std::nullopt, F(1.5))}))),
            "Could not convert value from floating point number 1.5 to i64");
}

// Every slice over short axes reads exactly the positions that
// slice_positions lists for the resolved bounds.
TEST(EvalSubscriptTensor, SlicesAgreeWithSlicePositions) {
  const SubscriptDict dict = tensor_dict(Kind::TakingImage, {AxisIndexDict::TakeImageSlice});
  using O = std::optional<std::int64_t>;
  // Bounds run from 0 to 8 while the lengths stop at 6, so each length also meets bounds at its
  // end and beyond it. An absent bound is tried as well.
  std::vector<O> bounds = {std::nullopt};
  for (std::int64_t b = 0; b <= 8; ++b) bounds.push_back(b);
  std::vector<O> steps = {std::nullopt};
  // Zero is left out because it is a failure of its own, covered by the slice table, and
  // slice_positions throws on it.
  for (std::int64_t s = -3; s <= 3; ++s)
    if (s != 0) steps.push_back(s);
  for (std::uint64_t length = 0; length <= 6; ++length) {
    const auto len = static_cast<std::int64_t>(length);
    for (const O& start : bounds)
      for (const O& stop : bounds)
        for (const O& step : steps) {
          const std::int64_t s = step.value_or(1);
          const bool down = s < 0;
          // Going down, an absent start is the last position and an absent stop is -1, one below
          // position 0, since the stop is exclusive and 0 must still be read. For length 5 and
          // step -1 this gives 4 down to 0; for length 0 both are -1 and nothing is read.
          const std::int64_t a = start ? *start : (down ? len - 1 : 0);
          // Only an ascending stop is cut to the length. Cutting a descending one would change the
          // result: 8:8:-1 on length 5 is empty, but with its stop cut to 5 it would list 8, 7, 6.
          const std::int64_t b = stop ? (down ? *stop : std::min(*stop, len)) : (down ? -1 : len);
          const std::vector<std::int64_t> want = slice_positions(a, b, s, down);
          auto r = eval_subscript(dict, iota({length}), subs({slice(start, stop, step)}));
          const bool all_absent = !start && !stop && !step;
          std::optional<std::int64_t> bad;
          // Keeps the first position past the end in reading order, which is the one the failure
          // names: 7::-1 on length 5 reports 7, not 6 or 5. This arises only when going down, as
          // an ascending stop never exceeds the length.
          for (std::int64_t p : want)
            if (p >= len) bad = bad.value_or(p);
          // A slice with no parts at all takes the axis whole. Here its length is enough;
          // KindAndShapeFailures compares the elements.
          if (all_absent) {
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(ints(r.value()).size(), length);
          } else if (bad) {
            EXPECT_EQ(message(r), "Index " + std::to_string(*bad) + " is out of bounds for axis 0, which has size " +
                                      std::to_string(length));
          } else {
            ASSERT_TRUE(r.ok()) << message(r);
            EXPECT_EQ(ints(r.value()), want) << length << " " << a << ":" << b << ":" << s;
          }
        }
  }
}

TEST(EvalSubscriptTensor, SlicePositionsStopAtOverflow) {
  struct Row {
    std::int64_t start, stop, step;
    bool descending;
    std::vector<std::int64_t> expected;
  };
  // A position is listed before the next one is computed, and the list ends when that sum would
  // overflow or reach the stop. From kMax - 2 with step 5 the sum overflows, leaving one position.
  // From kMax with step kMin the next is -1, and a further step would overflow. From kMin with
  // step kMax the positions are kMin, -1 and kMax - 1.
  const Row rows[] = {
      {-3, 10, 4, false, {-3, 1, 5, 9}},
      {5, 5, 1, false, {}},
      {5, 0, -2, true, {5, 3, 1}},
      {0, 5, -2, true, {}},
      {kMax - 2, kMax, 5, false, {kMax - 2}},
      {kMax - 4, kMax, 2, false, {kMax - 4, kMax - 2}},
      {kMin + 1, kMin, -5, true, {kMin + 1}},
      {0, kMax, kMax, false, {0}},
      {kMax, kMin, kMin, true, {kMax, -1}},
      {kMin, kMax, kMax, false, {kMin, -1, kMax - 1}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(slice_positions(row.start, row.stop, row.step, row.descending), row.expected)
        << row.start << ":" << row.stop << ":" << row.step;
  // A step against the direction would never end.
  EXPECT_THROW(slice_positions(0, 5, -1, false), InternalError);
  // A zero step would stay at 5 for ever, so it throws as well instead of returning an empty list.
  EXPECT_THROW(slice_positions(5, 0, 0, true), InternalError);
}

TEST(EvalSubscriptTensor, KindAndShapeFailures) {
  const SubscriptDict slices = tensor_dict(Kind::TakingImage, {AxisIndexDict::TakeImageSlice});
  auto not_slice = eval_subscript(slices, iota({5}), subs({I(3)}));
  ASSERT_FALSE(not_slice.ok());
  // The failure is a typing error wrapped in a compiler error, so it is unpacked in two steps. The
  // inner message is the bare sentence; the outer one adds "Internal error: " in front and a full
  // stop at the end. The assertions stop the test before a null pointer is read.
  const auto* type_error = std::get_if<typing::TypeError>(&not_slice.error().error.v);
  ASSERT_NE(type_error, nullptr);
  const auto* impossible = std::get_if<typing::te::Impossible>(&type_error->v);
  ASSERT_NE(impossible, nullptr);
  EXPECT_EQ(impossible->message, "Inconsistent types! Operator accepts a slice, but got integer");
  EXPECT_EQ(message(not_slice), "Internal error: Inconsistent types! Operator accepts a slice, but got integer.");
  // A slice without bounds converts nothing and keeps the axis whole.
  EXPECT_EQ(ints(eval_subscript(slices, iota({3}), subs({slice({}, {}, {})})).value()),
            (std::vector<std::int64_t>{0, 1, 2}));

  // More subscripts than axes: the last one is named, with the array's
  // dimension count.
  const SubscriptDict three = tensor_dict(
      Kind::IntoElement, {AxisIndexDict::SingleIndex, AxisIndexDict::SingleIndex, AxisIndexDict::SingleIndex});
  // Indexes 0 and 0 fit the two axes, so the third subscript is the one in excess. Its value 7 is
  // quoted, and the 2 is the number of axes, not a size.
  EXPECT_EQ(message(eval_subscript(three, iota({3, 4}), subs({I(0), I(0), I(7)}))),
            "Internal error: Overflowed subscript: Constant(Integer(7)) exceeds 2.");
  EXPECT_EQ(message(eval_subscript(three, S("s"), subs({I(0)}))), "Could not convert value from string to Tensor");
  // An element subscript that leaves an axis is an internal fault.
  EXPECT_EQ(message(eval_subscript(tensor_dict(Kind::IntoElement, {AxisIndexDict::SingleIndex}), iota({3, 4}),
                                   subs({I(0)}))),
            "Internal error: A subscript into an element left an array of 1 axes.");
}

// An Error value as subject or subscript passes its own message through. It must not be replaced
// by a conversion failure, or by the "accepts a slice" error in the last case, since that would
// hide the cause.
TEST(EvalSubscriptTensor, ErrorOperandsKeepTheirOwnFailure) {
  const EvalValue failed = error_value(compile_error(CompilerError::impossible("boom")));
  const SubscriptDict one = tensor_dict(Kind::IntoElement, {AxisIndexDict::SingleIndex});
  EXPECT_EQ(message(eval_subscript(one, failed, subs({I(0)}))), "Internal error: boom.");
  EXPECT_EQ(message(eval_subscript(one, iota({3}), subs({failed}))), "Internal error: boom.");
  EXPECT_EQ(message(eval_subscript(tensor_dict(Kind::TakingImage, {AxisIndexDict::TakeImageSlice}), iota({3}),
                                   subs({failed}))),
            "Internal error: boom.");
}

TEST(EvalSubscriptTensor, StuckSubjectOrSubscript) {
  const SubscriptDict one = tensor_dict(Kind::IntoElement, {AxisIndexDict::SingleIndex});
  // A stuck subscript makes the result stuck even over an ordinary tensor.
  auto r = eval_subscript(one, iota({3}), subs({Q(0)}));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(neutral_node(r.value()).kind, FunctionValueKind::Subscript);
  EXPECT_EQ(neutral_node(r.value()).operands.size(), 2u);
  // The subject has no known shape, so 99 cannot be checked against an axis and is kept unchanged
  // as the second operand.
  auto s = eval_subscript(one, Q(0), subs({I(99)}));
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(text(neutral_node(s.value()).operands[1]), "Constant(Integer(99))");
}

// An element subscript computes exactly one element, and a sub-array none.
TEST(EvalSubscriptTensor, StaysLazy) {
  // The counter is shared because the tensor's function keeps its own copy of the pointer; the
  // test and that function then see the same count however long the tensor lives.
  auto calls = std::make_shared<int>(0);
  const EvalValue counted =
      EvalValue::tensor(TensorValue::from_fn(model::ArrayDims{1000, 1000}, [calls](model::IndexView index) {
        ++*calls;
        // Encodes both indexes in the value, so (7, 9) gives 7009 and the result proves which
        // element was computed.
        return I(static_cast<std::int64_t>(index[0] * 1000 + index[1]));
      }));
  const SubscriptDict both = tensor_dict(Kind::IntoElement, {AxisIndexDict::SingleIndex, AxisIndexDict::SingleIndex});
  auto element = eval_subscript(both, counted, subs({I(7), I(9)}));
  EXPECT_EQ(text(element.value()), "Constant(Integer(7009))");
  EXPECT_EQ(*calls, 1);
  const SubscriptDict column =
      tensor_dict(Kind::TakingImage, {AxisIndexDict::TakeImageSlice, AxisIndexDict::SingleIndex});
  // The start of 0 is given explicitly, so this is a slice with a bound, not the whole-axis case.
  // The single index removes axis 1, leaving shape [1000], and the count stays at 1 from the
  // element read above.
  auto image = eval_subscript(column, counted, subs({slice(0, {}, {}), I(3)}));
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(*calls, 1);
  EXPECT_EQ(image.value().as<ValueKind::Tensor>().shape(), (model::ArrayDims{1000}));
}

// ------------------------------------------------------------------ dictionaries

EvalValue dict_of(std::vector<std::pair<model::DictKey, EvalValue>> entries) {
  return EvalValue::dict(DictValue::from_map(model::dict_map_from_entries(std::move(entries))));
}

// The order of components matters: the string comes first, so subscripts have to be given in that
// order to match.
model::DictKey pair_key(std::string s, std::int64_t i) {
  return model::DictKey::tuple({model::PrimValue::string(std::move(s)), model::PrimValue::integer(i)});
}

TEST(EvalSubscriptDict, KeysOfOneOrSeveralComponents) {
  const EvalValue d = dict_of({{pair_key("a", 1), I(10)}, {pair_key("b", 2), I(20)}});
  const SubscriptDict dict = SubscriptDict::dict();
  EXPECT_EQ(message(eval_subscript(dict, d, subs({S("a"), I(1)}))), "ok: Constant(Integer(10))");
  // One tuple subscript is the same two-component key.
  EXPECT_EQ(message(eval_subscript(dict, d, subs({T({S("b"), I(2)})}))), "ok: Constant(Integer(20))");
  // An integral float matches an integer component, so ("b", 2.0) finds the entry stored under
  // ("b", 2).
  EXPECT_EQ(message(eval_subscript(dict, d, subs({S("b"), F(2.0)}))), "ok: Constant(Integer(20))");
  // Both components occur in the dictionary, but in different keys, so the lookup has to match the
  // pair as a whole. The message shows several subscripts as one tuple.
  EXPECT_EQ(message(eval_subscript(dict, d, subs({S("a"), I(2)}))),
            "Dict key `" + text(T({S("a"), I(2)})) +
                "` was not found in the dict.\n\nPossible fix: make sure an entry with this key exists in the data.");
  EXPECT_EQ(message(eval_subscript(dict, d, subs({I(5)}))),
            "Dict key `Constant(Integer(5))` was not found in the dict.\n\nPossible fix: make sure an entry with this "
            "key exists in the data.");
  // 1.5 has no key form at all, so this is a conversion failure and not a missing key.
  EXPECT_EQ(message(eval_subscript(dict, d, subs({F(1.5)}))),
            "Could not convert value from float to subscript item");
}

// d[1] and d[(1,)] find the same entry whichever form the stored key has.
TEST(EvalSubscriptDict, OneComponentMatchesBothKeyForms) {
  // The same component is stored once as a plain key and once as a tuple of one. Each dictionary
  // is asked with both forms, so a lookup that tried just the form it was given would fail two of
  // the four checks.
  const EvalValue prim = dict_of({{model::DictKey::prim(model::PrimValue::integer(1)), S("p")}});
  const EvalValue one = dict_of({{model::DictKey::tuple({model::PrimValue::integer(1)}), S("t")}});
  const SubscriptDict dict = SubscriptDict::dict();
  EXPECT_EQ(message(eval_subscript(dict, prim, subs({I(1)}))), "ok: String(\"p\")");
  EXPECT_EQ(message(eval_subscript(dict, prim, subs({T({I(1)})}))), "ok: String(\"p\")");
  EXPECT_EQ(message(eval_subscript(dict, one, subs({I(1)}))), "ok: String(\"t\")");
  EXPECT_EQ(message(eval_subscript(dict, one, subs({T({I(1)})}))), "ok: String(\"t\")");
}

TEST(EvalSubscriptDict, StuckAndFailingOperands) {
  const EvalValue d = dict_of({{model::DictKey::prim(model::PrimValue::integer(1)), I(3)}});
  const SubscriptDict dict = SubscriptDict::dict();
  auto stuck = eval_subscript(dict, Q(0), subs({S("k")}));
  ASSERT_TRUE(stuck.ok());
  EXPECT_EQ(neutral_node(stuck.value()).kind, FunctionValueKind::Subscript);
  // A stuck subscript is no key.
  auto r = eval_subscript(dict, d, subs({Q(0)}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.kind(), CompilerErrorKind::ConversionError);
  EXPECT_EQ(message(eval_subscript(dict, I(4), subs({I(1)}))), "Could not convert value from integer to Dict");
  const EvalValue failed = error_value(compile_error(CompilerError::impossible("boom")));
  EXPECT_EQ(message(eval_subscript(dict, d, subs({failed}))), "Internal error: boom.");
  EXPECT_EQ(message(eval_subscript(dict, failed, subs({I(1)}))), "Internal error: boom.");
}

// The number of values decides how the key is shown: none gives an empty tuple, one is shown bare,
// and two are joined into a tuple.
TEST(EvalSubscriptDict, InvalidKeyValues) {
  const std::vector<EvalValue> none;
  const std::vector<EvalValue> one = {I(5)};
  const std::vector<EvalValue> two = {S("a"), I(1)};
  const std::string tail =
      "` was not found in the dict.\n\nPossible fix: make sure an entry with this key exists in the data.";
  EXPECT_EQ(invalid_dict_key_error(none).error.message(), "Dict key `" + text(T({})) + tail);
  EXPECT_EQ(invalid_dict_key_error(one).error.message(), "Dict key `Constant(Integer(5))" + tail);
  EXPECT_EQ(invalid_dict_key_error(two).error.message(), "Dict key `" + text(T({S("a"), I(1)})) + tail);
  EXPECT_EQ(invalid_dict_key_error(two).error.kind(), CompilerErrorKind::InvalidDictKey);
}

// The debug forms of the subscript errors name their fields.
TEST(EvalSubscriptErrors, DebugForms) {
  // The arguments are index, axis and size, in that order, and the axis appears as "dim" in the
  // debug form.
  EXPECT_EQ(ast::debug(CompilerError::index_out_of_bound(3, 0, 3)), "IndexOutOfBound { index: 3, dim: 0, size: 3 }");
  EXPECT_EQ(ast::debug(CompilerError::invalid_dict_key(I(5))), "InvalidDictKey { value: Constant(Integer(5)) }");
  EXPECT_EQ(ast::debug(CompilerError::jagged_subscript_out_of_bound({I(1), S("a")})),
            "JaggedSubscriptOutOfBound { subscripts: [Constant(Integer(1)), String(\"a\")] }");
  EXPECT_EQ(CompilerError::jagged_subscript_out_of_bound({I(1), S("a")}).message(),
            "Subscript [Constant(Integer(1)), String(\"a\")] is out of bounds for the jagged array");
  EXPECT_EQ(CompilerError::index_out_of_bound(3, 0, 3).kind_name(), "IndexOutOfBound");
}

}  // namespace eval_subscript_test
}  // namespace corvane::compiler
