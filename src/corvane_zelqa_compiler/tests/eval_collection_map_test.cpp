// map, filter, flat_map and roll: lazy results read back element by
// element, the stuck-operand records with their sides, conversion failures
// in operand order, and failing elements kept in place.
#include "corvane_zelqa_compiler/operations/collection_map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"
#include "corvane_zelqa_compiler/tests/eval_test_util.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "support/deep_stack.h"
#include "support/tests/deep_depth.h"

namespace corvane::compiler {
namespace eval_collection_map_test {

using namespace testing_sets;
using namespace testing_eval;
namespace sd = typing::set_dict;

// Reads a number n as the set 0, 1, ..., n - 1, so I(3) stands for the elements 0, 1 and 2.
typing::SetDict natural() { return typing::SetDict(sd::FromNatural{}); }
// For operands that already are set values. The element type is bool although the sets in these
// tests hold integers, and the expected elements come out all the same.
typing::SetDict as_set() { return typing::SetDict(sd::Set{ast::make_bool()}); }
typing::FunctorDict over_tensor() { return typing::FunctorDict{typing::TensorLikeSpec::tensor(ast::TensorSpec{})}; }
typing::FunctorDict over_jagged() { return typing::FunctorDict{typing::TensorLikeSpec::jagged(ast::JaggedSpec{})}; }
typing::FunctorDict over_set(typing::SetDict d) { return typing::FunctorDict{std::move(d)}; }

// Gives a one-axis tensor, unlike ints(...), which the tests wrap with EvalValue::set to get a
// set.
EvalValue ints_vec(std::vector<std::int64_t> xs) {
  std::vector<EvalValue> v;
  for (std::int64_t x : xs) v.push_back(I(x));
  return vec(std::move(v));
}

// x > c as a boolean.
EvalValue greater_than(std::int64_t c) {
  // The argument must be an integer constant: as<> and std::get take it apart without a check of
  // their own here, so this predicate fits only operands made of integers.
  return EvalValue::lam(make_closure([c](EvalValue x) { return B(std::get<std::int64_t>(x.as<ValueKind::Constant>().value()) > c); }));
}

EvalValue some_error(std::string message) { return error_value(compile_error(CompilerError::impossible(message))); }

TEST(EvalMap, TensorsKeepTheirShapeAndApplyTheLambdaPerElement) {
  EXPECT_EQ(tensor_text(ok(eval_map(over_tensor(), plus_lambda(1), ints_vec({1, 2, 3})))), "[3] 2 3 4");
  EXPECT_EQ(tensor_text(ok(eval_map(over_tensor(), plus_lambda(1), iota({2, 2})))), "[2,2] 1 2 3 4");
  // An axis of length 0 leaves nothing to map whatever the other axis is, but the shape is kept.
  // With no axes at all there is one element, so the next case applies the lambda once, to 0.
  EXPECT_EQ(tensor_text(ok(eval_map(over_tensor(), plus_lambda(1), iota({0, 3})))), "[0,3]");
  EXPECT_EQ(tensor_text(ok(eval_map(over_tensor(), plus_lambda(1), iota({})))), "[] 1");
}

TEST(EvalMap, JaggedArraysKeepTheirStructure) {
  EvalValue mapped = ok(eval_map(over_jagged(), plus_lambda(10), EvalValue::jagged(jagged_rows({{1}, {2, 3}}))));
  const JaggedValue& j = mapped.as<ValueKind::JaggedArray>();
  ASSERT_EQ(j.dim(), 2u);
  const model::JaggedShape shape = j.shape();
  ASSERT_EQ(shape.size(), 2u);
  // The shape has one entry per level. An entry is a length where all nodes of that level agree
  // and nullopt where they do not, as with the rows [1] and [2, 3].
  EXPECT_EQ(shape[0], std::optional<std::uint64_t>(2));
  EXPECT_EQ(shape[1], std::nullopt) << "rows of lengths 1 and 2";
  std::vector<std::string> leaves;
  // The walk runs on a temporary copy, since j is still read below. next() gives nothing at the
  // end, which stops the loop.
  for (auto it = JaggedValue(j).into_elements(); auto x = it.next();) leaves.push_back(brief(*x));
  EXPECT_EQ(leaves, (std::vector<std::string>{"11", "12", "13"}));
  const std::uint64_t row1[] = {1};
  EXPECT_EQ(j.node_at(row1).count, 2u);
}

TEST(EvalMap, SetsMapDuringEnumeration) {
  // The natural 3 is enumerated as 0, 1, 2 and each element gets 5 added on the way out.
  EvalValue mapped = ok(eval_map(over_set(natural()), plus_lambda(5), I(3)));
  EXPECT_EQ(elements(mapped.as<ValueKind::Set>()), (std::vector<std::string>{"5", "6", "7"}));
  // Calls the set mapping directly, with the lambda, the set and its dictionary. The elements keep
  // the order of the set: 4, 2 gives 5, 3 and is not sorted.
  EvalValue over_set_value = ok(eval_map_set(plus_lambda(1), EvalValue::set(ints({4, 2})), as_set()));
  EXPECT_EQ(elements(over_set_value.as<ValueKind::Set>()), (std::vector<std::string>{"5", "3"}));
}

TEST(EvalMap, NothingIsComputedUntilAnElementIsReadAndEveryReadComputesAgain) {
  // The counter is shared because the closure is held by the mapped value, while the test still
  // needs to read the count.
  auto calls = std::make_shared<std::atomic<int>>(0);
  EvalValue counting = EvalValue::lam(make_closure([calls](EvalValue x) {
    ++*calls;
    return x;
  }));
  EvalValue mapped = ok(eval_map(over_tensor(), counting, iota({1000})));
  EXPECT_EQ(calls->load(), 0);
  const TensorValue& t = mapped.as<ValueKind::Tensor>();
  const std::uint64_t at[] = {7};
  EXPECT_EQ(brief(t.call_element(at)), "7");
  EXPECT_EQ(brief(t.call_element(at)), "7");
  // Two reads of the same index call the lambda twice, so no result is stored, and the other 999
  // elements cost nothing. A caller that reads an element often pays for it each time.
  EXPECT_EQ(calls->load(), 2);
}

TEST(EvalMap, AFailingElementIsAnErrorInItsPlace) {
  // The lambda fails on 2 only: its neighbours are unaffected.
  EvalValue picky = EvalValue::lam(make_closure([](EvalValue x) {
    // The failure is returned as an Error value and not thrown; that is what lets it stay in the
    // place of one element.
    if (std::get<std::int64_t>(x.as<ValueKind::Constant>().value()) == 2)
      return error_value(compile_error(CompilerError::impossible("two")));
    return x;
  }));
  // The map as a whole succeeds: ok() unwraps it, and the error shows up only when element 1 is
  // read.
  EXPECT_EQ(tensor_text(ok(eval_map(over_tensor(), picky, ints_vec({1, 2, 3})))),
            "[3] 1 Error: Internal error: two. 3");
  // An operand element that is an Error value reaches the lambda, which
  // passes it on with its own error.
  EvalValue with_error = vec({I(1), some_error("stored"), I(3)});
  EXPECT_EQ(tensor_text(ok(eval_map(over_tensor(), identity_lambda(), with_error))),
            "[3] 1 Error: Internal error: stored. 3");
  // An Error element does not end the enumeration of a set either: 3 still follows the failed 2.
  EvalValue set_mapped = ok(eval_map(over_set(natural()), picky, I(4)));
  EXPECT_EQ(elements(set_mapped.as<ValueKind::Set>()),
            (std::vector<std::string>{"0", "1", "Error: Internal error: two.", "3"}));
}

TEST(EvalMap, ConversionFailuresComeFunctionFirst) {
  struct Case {
    const char* name;
    EvalResult<EvalValue> result;
    std::string expected;
  };
  // Q(n) is a stuck operand, one whose evaluation gives a Neutral. Being stuck does not hide a bad
  // partner: I(3) as a function fails even over a stuck collection, and S("c") as a collection
  // fails even under a stuck function. When both operands are bad, the function, or the array of a
  // roll, is reported.
  Case cases[] = {
      {"number as function", eval_map(over_tensor(), I(3), ints_vec({1})),
       "Could not convert value from integer to Lam"},
      {"number as function, collection stuck", eval_map(over_tensor(), I(3), Q(0)),
       "Could not convert value from integer to Lam"},
      {"number as function over a set, collection stuck", eval_map(over_set(natural()), I(3), Q(0)),
       "Could not convert value from integer to Lam"},
      {"function before collection", eval_map(over_tensor(), S("f"), S("c")),
       "Could not convert value from string to Lam"},
      {"collection not a tensor", eval_map(over_tensor(), identity_lambda(), S("c")),
       "Could not convert value from string to Tensor"},
      {"collection not jagged", eval_map(over_jagged(), identity_lambda(), ints_vec({1})),
       "Could not convert value from tensor to JaggedArray"},
      {"stuck function, collection not a tensor", eval_map(over_tensor(), Q(0), S("c")),
       "Could not convert value from string to Tensor"},
      {"stuck function, collection not jagged", eval_map(over_jagged(), Q(0), S("c")),
       "Could not convert value from string to JaggedArray"},
      {"set collection not a natural", eval_map(over_set(natural()), identity_lambda(), S("c")),
       "Could not convert value from string to Constant"},
      {"function is an Error", eval_map(over_tensor(), some_error("f"), Q(0)), "Internal error: f."},
      {"collection is an Error", eval_map(over_set(natural()), identity_lambda(), some_error("c")),
       "Internal error: c."},
      {"stuck function over an Error", eval_map(over_set(natural()), Q(0), some_error("c")), "Internal error: c."},
      {"filter: predicate first", eval_filter(I(1), S("c"), typing::FilterDict{natural()}),
       "Could not convert value from integer to Lam"},
      {"filter: collection", eval_filter(greater_than(1), S("c"), typing::FilterDict{natural()}),
       "Could not convert value from string to Constant"},
      {"flat_map: collection", eval_flat_map(identity_lambda(), S("c"), typing::FlatMapDict{natural(), natural()}),
       "Could not convert value from string to Constant"},
      {"roll: array first", eval_roll(S("a"), S("k"), std::nullopt), "Could not convert value from string to Tensor"},
      {"roll: offset not an integer", eval_roll(ints_vec({1}), F(0.5), std::nullopt),
       "Could not convert value from floating point number 0.5 to i64"},
      {"roll: stuck array, offset not an integer", eval_roll(Q(0), S("k"), std::nullopt),
       "Could not convert value from string to Constant"},
      {"roll: stuck offset, array not a tensor", eval_roll(S("a"), Q(0), std::nullopt),
       "Could not convert value from string to Tensor"},
  };
  // The results were computed when the table was built, so this loop only compares texts; the case
  // name tells which row differs.
  for (auto& c : cases) EXPECT_EQ(failure(c.result), c.expected) << c.name;
}

TEST(EvalMap, AFailureKeepsTheFramesItsErrorValueCarries) {
  CompileError e = compile_error(CompilerError::impossible("framed"));
  e.push(compiler_frame::EvalExpr{ast::make_int(1)});
  // The error carries one frame before the call, and the count of 1 afterwards shows that eval_map
  // neither drops it nor adds another.
  auto r = eval_map(over_tensor(), identity_lambda(), error_value(e));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().call_stack.frames.size(), 1u);
}

// The record of a stuck operation: its kind, side and operand kinds.
std::string record(const EvalValue& v) {
  // The side reads 0 when the first operand is stuck, 1 when the second is and 2 when both are.
  // For example, a stuck function over a tensor gives "0 Neutral Tensor".
  const FunctionValueNode& n = neutral_node(v);
  std::string out = std::to_string(static_cast<int>(n.side));
  for (const EvalValue& o : n.operands) out += " " + std::string(value_kind_variant_name(o.kind()));
  return out;
}

TEST(EvalMap, StuckOperandsAreRecordedWithTheirSide) {
  struct Case {
    const char* name;
    EvalResult<EvalValue> result;
    FunctionValueKind kind;
    std::string expected;
  };
  // The operand that is not stuck is recorded too, in its argument position, so the record holds
  // all that is needed to look at the operation again.
  Case cases[] = {
      {"map tensor, function stuck", eval_map(over_tensor(), Q(0), ints_vec({1})), FunctionValueKind::Map,
       "0 Neutral Tensor"},
      {"map tensor, collection stuck", eval_map(over_tensor(), identity_lambda(), Q(0)), FunctionValueKind::Map,
       "1 Lam Neutral"},
      {"map tensor, both stuck", eval_map(over_tensor(), Q(0), Q(1)), FunctionValueKind::Map, "2 Neutral Neutral"},
      {"map jagged, function stuck", eval_map(over_jagged(), Q(0), EvalValue::jagged(jagged_rows({{1}}))),
       FunctionValueKind::Map, "0 Neutral JaggedArray"},
      // The set operand is kept unconverted: the natural 3 stays a number.
      {"map set, function stuck", eval_map(over_set(natural()), Q(0), I(3)), FunctionValueKind::Map,
       "0 Neutral Constant"},
      {"filter, collection stuck", eval_filter(greater_than(0), Q(0), typing::FilterDict{natural()}),
       FunctionValueKind::Filter, "1 Lam Neutral"},
      {"flat_map, function stuck", eval_flat_map(Q(0), I(2), typing::FlatMapDict{natural(), natural()}),
       FunctionValueKind::FlatMap, "0 Neutral Constant"},
      {"roll, array stuck", eval_roll(Q(0), F(2.0), std::nullopt), FunctionValueKind::Roll, "0 Neutral Constant"},
      {"roll, offset stuck", eval_roll(ints_vec({1}), Q(0), std::uint64_t{0}), FunctionValueKind::Roll,
       "1 Tensor Neutral"},
      {"roll, both stuck", eval_roll(Q(0), Q(1), std::nullopt), FunctionValueKind::Roll, "2 Neutral Neutral"},
  };
  for (auto& c : cases) {
    // The order of the checks matters: value() needs a successful result, and neutral_node needs a
    // Neutral, so both are asserted before the record is read.
    ASSERT_TRUE(c.result.ok()) << c.name << ": " << failure(c.result);
    const EvalValue& v = c.result.value();
    ASSERT_EQ(v.kind(), ValueKind::Neutral) << c.name;
    EXPECT_EQ(neutral_node(v).kind, c.kind) << c.name;
    EXPECT_EQ(record(v), c.expected) << c.name;
  }
  // The offset of a stuck roll is kept as an integer, and the axis with it.
  EvalValue rolled = ok(eval_roll(Q(0), F(2.0), std::uint64_t{1}));
  // The float 2.0 has become the integer 2 before being recorded. The axis 1 is stored as given,
  // with no array shape at hand to compare it with.
  EXPECT_EQ(text(neutral_node(rolled).operands[1]), "Constant(Integer(2))");
  EXPECT_EQ(neutral_node(rolled).axis, std::optional<std::uint64_t>(1));
}

TEST(EvalFilterAndFlatMap, EnumerateLazily) {
  // Filtering keeps the elements themselves and their order: of 1, 2, 3 the predicate x > 1 lets 2
  // and 3 through.
  EvalValue kept = ok(eval_filter(greater_than(1), EvalValue::set(ints({1, 2, 3})), typing::FilterDict{as_set()}));
  EXPECT_EQ(elements(kept.as<ValueKind::Set>()), (std::vector<std::string>{"2", "3"}));
  // x -> range(x) over {1, 2}: each result is read as the naturals below it.
  EvalValue flat = ok(eval_flat_map(identity_lambda(), EvalValue::set(ints({1, 2})),
                                    typing::FlatMapDict{as_set(), natural()}));
  // 1 gives {0} and 2 gives {0, 1}. The inner sets are joined end to end without merging equal
  // elements, so 0 appears twice.
  EXPECT_EQ(elements(flat.as<ValueKind::Set>()), (std::vector<std::string>{"0", "0", "1"}));
  // A failing predicate is an Error element in place of the one it tested.
  EvalValue picky = EvalValue::lam(make_closure([](EvalValue x) {
    if (std::get<std::int64_t>(x.as<ValueKind::Constant>().value()) == 1) return some_error("one");
    return B(true);
  }));
  // Over 0, 1, 2 the predicate accepts 0 and 2 and fails on 1. The failing test neither drops the
  // element nor ends the enumeration: the error takes its place.
  EvalValue filtered = ok(eval_filter(picky, I(3), typing::FilterDict{natural()}));
  EXPECT_EQ(elements(filtered.as<ValueKind::Set>()),
            (std::vector<std::string>{"0", "Error: Internal error: one.", "2"}));
}

TEST(EvalFilterAndFlatMap, AResultThatIsNoSetIsOneErrorElementBetweenItsNeighbours) {
  // Over 0, 1, 2: the sets {10, 11}, then a number (no set), then {30, 31}.
  EvalValue f = EvalValue::lam(make_closure([](EvalValue x) {
    const std::int64_t i = std::get<std::int64_t>(x.as<ValueKind::Constant>().value());
    if (i == 1) return I(5);
    return EvalValue::set(ints({i * 10 + 10, i * 10 + 11}));
  }));
  // The first dictionary reads the operand 3 as 0, 1, 2; the second reads what f returns. With
  // as_set() there, the number 5 is no set, whereas natural() would have read it as 0 to 4.
  EvalValue flat = ok(eval_flat_map(f, I(3), typing::FlatMapDict{natural(), as_set()}));
  EXPECT_EQ(elements(flat.as<ValueKind::Set>()),
            (std::vector<std::string>{"10", "11", "Error: Could not convert value from integer to Set", "30", "31"}));
}

TEST(EvalFilterAndFlatMap, SkippingRunsAcrossInnerSets) {
  // Inner sets of 2, 0 and 2 elements: skipping 5 leaves 1 not skipped.
  EvalValue f = EvalValue::lam(make_closure([](EvalValue x) {
    const std::int64_t i = std::get<std::int64_t>(x.as<ValueKind::Constant>().value());
    // The results 2, 0, 2 are read as naturals, so the flattened sequence is 0, 1, 0, 1, with an
    // empty inner set in the middle.
    return I(i == 1 ? 0 : 2);
  }));
  EvalValue flat = ok(eval_flat_map(f, I(3), typing::FlatMapDict{natural(), natural()}));
  SetIterator it = iter_ok(flat.as<ValueKind::Set>());
  // advance_by returns the number of steps it could not make: 5 asked, 4 elements present, so 1.
  EXPECT_EQ(it.advance_by(5), 1u);
  // The first iterator is used up, so a new one starts from the beginning. Skipping 3 passes 0, 1
  // and the 0 of the last inner set, and crosses the empty set on the way; the next element is 1.
  SetIterator again = iter_ok(flat.as<ValueKind::Set>());
  EXPECT_EQ(again.advance_by(3), 0u);
  EXPECT_EQ(brief(*again.next()), "1");
}

TEST(EvalRoll, ShiftsCyclicallyAlongOneAxis) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    EvalValue array;
    EvalValue offset;
    std::optional<std::uint64_t> axis;
    std::string expected;
  };
  // Element k of the result reads element (k - offset) mod length, so offset 1 puts the last
  // element first. For -6 over length 4, element 0 reads index 6 mod 4 = 2, which holds 3, giving
  // 3 4 1 2. A float offset is accepted when it is a whole number. An axis the array does not
  // have, such as 5 for two axes, leaves it unchanged, and lengths of 0 must not lead to a
  // division by zero.
  Case cases[] = {
      {ints_vec({1, 2, 3, 4}), I(1), std::nullopt, "[4] 4 1 2 3"},
      {ints_vec({1, 2, 3, 4}), I(-1), std::nullopt, "[4] 2 3 4 1"},
      {ints_vec({1, 2, 3, 4}), I(4), std::nullopt, "[4] 1 2 3 4"},
      {ints_vec({1, 2, 3, 4}), I(0), std::nullopt, "[4] 1 2 3 4"},
      {ints_vec({1, 2, 3, 4}), I(9), std::nullopt, "[4] 4 1 2 3"},
      {ints_vec({1, 2, 3, 4}), F(-6.0), std::nullopt, "[4] 3 4 1 2"},
      // 2^63 is a multiple of 4; 2^63 - 1 leaves 3; -2^63 mod 3 is 1.
      {ints_vec({1, 2, 3, 4}), I(kMin), std::nullopt, "[4] 1 2 3 4"},
      {ints_vec({1, 2, 3, 4}), I(kMax), std::nullopt, "[4] 2 3 4 1"},
      {ints_vec({1, 2, 3}), I(kMin), std::nullopt, "[3] 3 1 2"},
      {ints_vec({}), I(1), std::nullopt, "[0]"},
      {iota({}), I(1), std::nullopt, "[] 0"},
      // Without an axis the last one rolls: each row shifts, rows stay.
      {iota({2, 3}), I(1), std::nullopt, "[2,3] 2 0 1 5 3 4"},
      {iota({2, 3}), I(1), std::uint64_t{0}, "[2,3] 3 4 5 0 1 2"},
      {iota({2, 3}), I(1), std::uint64_t{5}, "[2,3] 0 1 2 3 4 5"},
      {iota({2, 0}), I(3), std::nullopt, "[2,0]"},
      {iota({0, 2}), I(3), std::uint64_t{0}, "[0,2]"},
  };
  for (auto& c : cases) {
    // The label spells out the input, since the cases carry no names.
    const std::string label = tensor_text(c.array) + " by " + brief(c.offset);
    EXPECT_EQ(tensor_text(ok(eval_roll(c.array, c.offset, c.axis))), c.expected) << label;
  }
}

// t = [1, 2, 3]; then, depth times, t = t.map(x -> x + 1).roll(1).
EvalValue deep_chain(std::uint64_t depth) {
  EvalValue t = ints_vec({1, 2, 3});
  // Each round wraps t in two more lazy layers and computes no element. Reading one element
  // afterwards goes through 2 * depth nested calls, which is what the two deep tests are after.
  for (std::uint64_t i = 0; i < depth; ++i) {
    t = ok(eval_map(over_tensor(), plus_lambda(1), std::move(t)));
    t = ok(eval_roll(std::move(t), I(1), std::nullopt));
  }
  return t;
}

// The tensor must have one axis and at least one element, which holds for the chains of three.
EvalValue first_element(const EvalValue& t) {
  const std::uint64_t at[] = {0};
  return t.as<ValueKind::Tensor>().call_element(at);
}

TEST(EvalMapDeep, ALongChainOfMapsAndRollsReadsOnALargeStack) {
  const std::uint64_t depth = static_cast<std::uint64_t>(corvane::testing::deep_test_depth());
  const EvalValue t = deep_chain(depth);
  // The first argument yields depth * 2, matching the map layer and the roll layer that each round
  // adds; a change to deep_chain has to be followed here.
  const EvalValue x = run_with_deep_stack([&] { return depth * 2; }, 1024, [&] { return first_element(t); });
  // Each step adds 1 and shifts by one place: after `depth` steps element
  // 0 reads the original element (0 - depth) mod 3.
  const std::int64_t original = static_cast<std::int64_t>((3 - depth % 3) % 3) + 1;
  EXPECT_EQ(brief(x), std::to_string(original + static_cast<std::int64_t>(depth)));
}

TEST(EvalMapDeep, ALongChainStopsWithTheInternalErrorOnASmallStack) {
  const auto depth = static_cast<std::uint64_t>(corvane::testing::deep_test_depth());
  // Built, read and released on the small stack.
  EXPECT_EQ(on_small_stack([depth] {
              const EvalValue t = deep_chain(depth);
              (void)first_element(t);
            }),
            "internal error");
}

}  // namespace eval_collection_map_test
}  // namespace corvane::compiler
