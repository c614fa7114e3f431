// Integer ranges computed element by element, and operands read as sets:
// naturals, arrays, products of tuples, dictionary values, unique and
// enumerate, category labels.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "corvane_typing/set_dict.h"
#include "corvane_zelqa_compiler/operations/ranges.h"
#include "corvane_zelqa_compiler/operations/to_set.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"

namespace corvane::compiler {
namespace eval_sets_ranges_test {

using namespace testing_sets;
namespace sd = typing::set_dict;

// The two ends of the 64-bit range. Their distance, kMax - kMin, is 2^64 - 1, which fits an
// unsigned 64-bit count but not a signed one.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Throws on a failed range instead of recording a test failure, because it has to return a set. It
// is therefore meant for operands that form a valid range; failing operands call eval_range
// directly.
SetValue range_set(EvalValue a, EvalValue b, EvalValue c) {
  auto r = eval_range(std::move(a), std::move(b), std::move(c));
  if (!r.ok()) throw InternalError("range failed: " + r.error().error.message());
  return r.value().as<ValueKind::Set>();
}

// Enumerates the whole range into strings, so callers must keep the range short.
std::vector<std::string> range_elements(std::int64_t a, std::int64_t b, std::int64_t c) {
  return elements(range_set(I(a), I(b), I(c)));
}

// The elements by the stepping rule, in 128-bit arithmetic.
std::vector<std::string> reference(std::int64_t a, std::int64_t b, std::int64_t c) {
  std::vector<std::string> out;
  // The 128-bit x can step past the stop without wrapping: from kMax - 1 with step kMax the next x
  // lies far above the 64-bit maximum and simply ends the loop. Narrowing x for the text loses
  // nothing, since a kept x lies between start and stop. The step must not be zero: with a > b the
  // loop would then never end.
  for (__int128 x = a; c > 0 ? x < b : x > b; x += c) out.push_back(std::to_string(static_cast<std::int64_t>(x)));
  return out;
}

// Each table row is checked against both eval_range and reference(), so the stepping rule itself
// is confirmed by hand-written lists before the sweep below relies on it.
TEST(Ranges, ElementsAndOrder) {
  struct Case {
    std::int64_t start, stop, step;
    std::vector<std::string> expected;
  };
  // The stop is excluded, and a step pointing away from it gives an empty range, not an error. The
  // last rows put the following step outside 64 bits: kMax + kMin is -1, and -1 + kMin would fall
  // below kMin, so {kMax, kMin, kMin} holds two elements.
  const std::vector<Case> cases = {
      {0, 5, 1, {"0", "1", "2", "3", "4"}},
      {2, 5, 1, {"2", "3", "4"}},
      {5, 0, -2, {"5", "3", "1"}},
      {0, 0, 1, {}},
      {3, 3, 1, {}},
      {3, 0, 1, {}},
      {0, 3, -1, {}},
      {-3, 4, 3, {"-3", "0", "3"}},
      {kMax - 2, kMax - 1, 5, {std::to_string(kMax - 2)}},
      {kMax - 1, kMax, kMax, {std::to_string(kMax - 1)}},
      {kMin + 1, kMin, -7, {std::to_string(kMin + 1)}},
      {kMax, kMin, kMin, {std::to_string(kMax), "-1"}},
      {kMin, kMax, kMax, {std::to_string(kMin), "-1", std::to_string(kMax - 1)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(range_elements(c.start, c.stop, c.step), c.expected) << c.start << " " << c.stop << " " << c.step;
    EXPECT_EQ(reference(c.start, c.stop, c.step), c.expected) << "reference " << c.start;
  }
  // A sweep of small and extreme operands against the stepping rule.
  const std::vector<std::int64_t> ends = {kMin, kMin + 1, -5, -1, 0, 1, 4, 9, kMax - 1, kMax};
  // Zero is left out because eval_range rejects it and reference() could loop forever on it.
  const std::vector<std::int64_t> steps = {kMin, -kMax, kMin / 2, -3, -1, 1, 2, 5, kMax / 2, kMax};
  for (std::int64_t a : ends)
    for (std::int64_t b : ends)
      for (std::int64_t s : steps) {
        // The count comes from arithmetic on the operands, so it is affordable even for kMin to
        // kMax. Ranges above 64 elements are skipped, as listing them could take up to 2^64 - 1
        // steps; -5 to 9 by 1 has 14 elements and is compared.
        const std::uint64_t n = range_count(a, b, s);
        if (n > 64) continue;
        EXPECT_EQ(range_elements(a, b, s), reference(a, b, s)) << a << " " << b << " " << s;
      }
}

TEST(Ranges, LongSpansAreNeverMaterialised) {
  EXPECT_EQ(range_count(kMin, kMax, 1), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(range_count(kMax, kMin, -1), std::numeric_limits<std::uint64_t>::max());
  // The elements are 0, 2, ..., kMax - 1, which makes 2^62 of them. The cast comes before the + 1
  // because kMax + 1 would overflow as a signed value.
  EXPECT_EQ(range_count(0, kMax, 2), (static_cast<std::uint64_t>(kMax) + 1) / 2);
  SetValue s = range_set(I(kMin), I(kMax), I(1));
  // The set is backed by a one-axis tensor whose length is the count, and reading the shape
  // computes no element.
  EXPECT_EQ(node_of(s).tensor->shape(), model::ArrayDims{std::numeric_limits<std::uint64_t>::max()});
  SetIterator it = iter_ok(s);
  // nth(k) returns the element at position k and consumes it along with the k before it, so k + 1
  // elements are gone afterwards. The upper bound on the next line subtracts 10^18 + 1 for that
  // reason.
  EXPECT_EQ(brief(*it.nth(1000000000000000000)), std::to_string(kMin + 1000000000000000000));
  EXPECT_EQ(it.size_hint().upper, std::optional<std::uint64_t>(std::numeric_limits<std::uint64_t>::max() - 1000000000000000001));
  // One less than what remains, so exactly one element is left: kMax - 1, the last value below the
  // excluded stop. A wrong count in nth or advance_by would show up as another value here.
  EXPECT_EQ(it.advance_by(std::numeric_limits<std::uint64_t>::max() - 1000000000000000002), 0u);
  EXPECT_EQ(brief(*it.next()), std::to_string(kMax - 1));
  EXPECT_FALSE(it.next().has_value());
}

TEST(Ranges, Failures) {
  // Gives the message of a failed range and checks that eval_range added no call-stack frame. An
  // unexpected success returns an empty string, so the error is not read from a result that has
  // none.
  auto message = [](EvalValue a, EvalValue b, EvalValue c) {
    auto r = eval_range(std::move(a), std::move(b), std::move(c));
    EXPECT_FALSE(r.ok());
    if (r.ok()) return std::string();
    EXPECT_TRUE(r.error().call_stack.frames.empty());
    return r.error().error.message();
  };
  EXPECT_EQ(message(I(0), I(10), I(0)), "The step of a range cannot be zero.\n\nPossible fix: use a non-zero step.");
  const std::string prefix = "Internal error: Inconsistent types! Ranges should be composed of naturals/integers but got (";
  // The message lists the kinds of all three operands in order, not just the offending one.
  EXPECT_EQ(message(F(0.0), I(3), I(1)), prefix + "float, integer, integer).");
  EXPECT_EQ(message(B(true), I(3), I(1)), prefix + "boolean, integer, integer).");
  // An Error operand counts here as one more wrong kind, "error", and its own message is dropped.
  // eval_to_set, tested below, gives that message back instead.
  EXPECT_EQ(message(I(0), S("a"), error_value(compile_error(CompilerError::impossible("x")))),
            prefix + "integer, string, error).");
  // The kinds are checked before the step.
  EXPECT_EQ(message(F(1.5), I(3), I(0)), prefix + "float, integer, integer).");
  auto zero = eval_range(I(0), I(1), I(0));
  ASSERT_FALSE(zero.ok());
  EXPECT_EQ(zero.error().error.kind(), CompilerErrorKind::StepCannotBeZero);
}

// These builders make the evidence passed to eval_to_set. The evidence picks how the operand is
// read, so the same integer 1 fails with a different target type under each non-natural evidence.
typing::SetDict natural() { return typing::SetDict(sd::FromNatural{}); }
typing::SetDict tensor_like() { return typing::SetDict(sd::TensorLike{typing::TensorLikeSpec::tensor(ast::TensorSpec{}), {}}); }
typing::SetDict jagged_like() { return typing::SetDict(sd::TensorLike{typing::TensorLikeSpec::jagged(ast::JaggedSpec{}), {}}); }
typing::SetDict product(std::vector<typing::SetDict> parts) { return typing::SetDict(sd::Product{std::move(parts)}); }
typing::SetDict dict_values() { return typing::SetDict(sd::Dict{}); }
typing::SetDict already_set() { return typing::SetDict(sd::Set{}); }

EvalValue dict_of(std::vector<std::pair<std::string, EvalValue>> entries) {
  model::DictMap<EvalValue> map;
  for (auto& [k, v] : entries) map.insert({model::DictKey::prim(model::PrimValue::string(k)), v});
  return EvalValue::dict(DictValue::from_map(std::move(map)));
}

// A failed conversion records a test failure before returning an empty list, so a case that
// expects no elements, such as natural 0, cannot pass by failing.
std::vector<std::string> to_set_elements(const typing::SetDict& d, EvalValue v) {
  auto s = eval_to_set(d, std::move(v));
  if (!s.ok()) {
    ADD_FAILURE() << s.error().error.message();
    return {};
  }
  return elements(std::move(s).value());
}

// The text for a success equals none of the expected messages, so an operand that converts
// unexpectedly fails the comparison.
std::string to_set_failure(const typing::SetDict& d, EvalValue v) {
  auto s = eval_to_set(d, std::move(v));
  if (s.ok()) return "no failure";
  return s.error().error.message();
}

TEST(ToSet, OperandsReadAsSets) {
  EXPECT_EQ(to_set_elements(natural(), I(3)), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(to_set_elements(natural(), I(0)), (std::vector<std::string>{}));
  EXPECT_EQ(to_set_elements(tensor_like(), iota({2, 2})), (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(to_set_elements(jagged_like(), EvalValue::jagged(jagged_rows({{4}, {}, {5, 6}}))),
            (std::vector<std::string>{"4", "5", "6"}));
  // The last component varies fastest: 3 and 2 give 3 * 2 = 6 tuples, with (0, 1) before (1, 0).
  EXPECT_EQ(to_set_elements(product({natural(), natural()}), T({I(3), I(2)})),
            (std::vector<std::string>{"(0, 0)", "(0, 1)", "(1, 0)", "(1, 1)", "(2, 0)", "(2, 1)"}));
  // The values are enumerated without their keys.
  EXPECT_EQ(to_set_elements(dict_values(), dict_of({{"a", I(10)}, {"b", I(20)}})),
            (std::vector<std::string>{"10", "20"}));
  EXPECT_EQ(to_set_elements(already_set(), EvalValue::set(set::range(1, 3))), (std::vector<std::string>{"1", "2"}));

  // The second 1 is dropped and the remaining elements keep the order of their first occurrence.
  auto u = eval_unique(tensor_like(), vec({I(1), I(2), I(1)}));
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(elements(std::move(u).value()), (std::vector<std::string>{"1", "2"}));
  auto e = eval_enumerate(tensor_like(), vec({S("x"), S("y")}));
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(elements(std::move(e).value()), (std::vector<std::string>{"(0, x)", "(1, y)"}));
}

TEST(ToSet, Failures) {
  EXPECT_EQ(to_set_failure(natural(), I(-1)), "Could not convert value from negative integer -1 to usize");
  EXPECT_EQ(to_set_failure(already_set(), I(1)), "Could not convert value from integer to Set");
  EXPECT_EQ(to_set_failure(tensor_like(), I(1)), "Could not convert value from integer to Tensor");
  EXPECT_EQ(to_set_failure(jagged_like(), I(1)), "Could not convert value from integer to JaggedArray");
  EXPECT_EQ(to_set_failure(product({natural()}), I(1)), "Could not convert value from integer to Tuple");
  // The first component converts, and the failure of the second comes through unchanged, with no
  // mention of the tuple.
  EXPECT_EQ(to_set_failure(product({natural(), natural()}), T({I(1), I(-2)})),
            "Could not convert value from negative integer -2 to usize");
  EXPECT_EQ(to_set_failure(dict_values(), I(1)), "Could not convert value from integer to Dict");
  // An Error operand gives back its own error.
  EXPECT_EQ(to_set_failure(dict_values(), error_value(compile_error(CompilerError::impossible("own")))),
            "Internal error: own.");
  // A default-built evidence is reported by a throw, whereas the bad operands above come back as
  // failed results.
  EXPECT_THROW((void)eval_to_set(ast::Evidence(), I(1)), InternalError);
}

TEST(ToSet, CategoryLabels) {
  const TensorValue labels = collect_label_values({LabelValue(std::string("red")), LabelValue(std::string("green"))});
  EXPECT_EQ(elements(set::from_tensor(labels)), (std::vector<std::string>{"red", "green"}));
  // The labels keep the order they were given in: 3 stays before 1.
  EXPECT_EQ(elements(set::from_tensor(collect_label_values({LabelValue(std::int64_t{3}), LabelValue(std::int64_t{1})}))),
            (std::vector<std::string>{"3", "1"}));
  // No labels still make a one-axis tensor, of length zero.
  EXPECT_EQ(collect_label_values({}).shape(), model::ArrayDims{0});
}

}  // namespace eval_sets_ranges_test
}  // namespace corvane::compiler
