// Enumeration of set values: the order of every kind, the product restart,
// failures in place, skipping, cloning half-way and deep nesting.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "corvane_typing/set_dict.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/tests/deep_depth.h"

namespace corvane::compiler {
namespace eval_sets_iterator_test {

using namespace testing_sets;

// A lambda counting its calls in *calls.
Lambda counting(std::shared_ptr<int> calls, EvalValue (*f)(EvalValue)) {
  return Lambda{make_closure([calls, f](EvalValue x) {
                  ++*calls;
                  return f(std::move(x));
                }),
                Symbol()};
}

EvalValue times_ten(EvalValue x) {
  return I(std::get<std::int64_t>(x.as<ValueKind::Constant>().value()) * 10);
}
// Even numbers pass, 3 answers with a number instead of a boolean.
EvalValue even_or_number_at_three(EvalValue x) {
  const auto i = std::get<std::int64_t>(x.as<ValueKind::Constant>().value());
  if (i == 3) return I(7);
  return B(i % 2 == 0);
}
EvalValue accepts_second_and_fourth(EvalValue x) {
  const auto i = std::get<std::int64_t>(x.as<ValueKind::Constant>().value());
  return B(i == 1 || i == 3);
}
EvalValue id(EvalValue x) { return x; }

ast::Evidence from_natural() { return typing::make_evidence(typing::SetDict(typing::set_dict::FromNatural{})); }

TEST(SetEnumeration, OrderOfTheLazyKinds) {
  struct Case {
    const char* name;
    SetValue set;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"range", set::range(0, 3), {"0", "1", "2"}},
      {"empty range", set::range(5, 5), {}},
      {"reversed range", set::range(7, 3), {}},
      {"2x3 tensor in row-major order", set::from_tensor(iota_tensor({2, 3})), {"0", "1", "2", "3", "4", "5"}},
      {"tensor with a zero axis", set::from_tensor(iota_tensor({2, 0, 3})), {}},
      {"zero-dimensional tensor", set::from_tensor(iota_tensor({})), {"0"}},
      {"jagged leaves depth first", set::from_jagged(jagged_rows({{1, 2}, {}, {3}})), {"1", "2", "3"}},
      {"empty jagged", set::from_jagged(JaggedValue::empty()), {}},
      {"jagged of depth 0", set::from_jagged(JaggedValue::single(I(9))), {"9"}},
      {"product of none", set::product({}), {"()"}},
      {"product with an empty component", set::product({ints({1, 2}), set::range(0, 0), ints({3})}), {}},
      {"product, last component fastest",
       set::product({ints({1, 2}), tensor_set({S("a"), S("b")})}),
       {"(1, a)", "(1, b)", "(2, a)", "(2, b)"}},
      {"product restarts every inner component",
       set::product({set::range(0, 2), set::range(0, 2), set::range(5, 6)}),
       {"(0, 0, 5)", "(0, 1, 5)", "(1, 0, 5)", "(1, 1, 5)"}},
      {"union keeps duplicates", set::binary(SetKind::Union, ints({1, 2}), ints({2, 3})), {"1", "2", "2", "3"}},
      {"enumerate", set::enumerate(tensor_set({S("x"), S("y")})), {"(0, x)", "(1, y)"}},
      {"map", set::map(Lambda{make_closure(times_ten), Symbol()}, ints({1, 2})), {"10", "20"}},
      {"flat map: empty results contribute nothing",
       set::flat_map(Lambda{make_closure(id), Symbol()}, ints({2, 0, 1}), from_natural()),
       {"0", "1", "0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(elements(c.set), c.expected) << c.name;
}

// A product read by its items gives, in order, the items of the tuples
// next() makes, Error components included, then the end for good; the
// elements of any other kind are not read so.
TEST(SetEnumeration, ProductItemsAreTheTuplesNextMakes) {
  auto fails = Lambda{make_closure([](EvalValue) { return error_value(compile_error(CompilerError::impossible("boom"))); }),
                      Symbol()};
  const std::vector<std::pair<const char*, SetValue>> products = {
      {"none", set::product({})},
      {"an empty component", set::product({ints({1, 2}), set::range(0, 0), ints({3})})},
      {"numbers and texts", set::product({ints({1, 2}), tensor_set({S("a"), S("b")})})},
      {"three ranges", set::product({set::range(0, 2), set::range(0, 2), set::range(5, 6)})},
      {"an Error component", set::product({set::flat_map(fails, ints({0}), from_natural()), ints({1, 2})})},
  };
  for (const auto& [name, s] : products) {
    SetIterator it = iter_ok(s);
    ASSERT_TRUE(it.yields_items()) << name;
    std::vector<std::string> got;
    while (const std::vector<EvalValue>* items = it.next_items()) got.push_back(brief(EvalValue::tuple(*items)));
    EXPECT_EQ(got, elements(s)) << name;
    EXPECT_EQ(it.next_items(), nullptr) << name;
    EXPECT_FALSE(it.next().has_value()) << name;
  }
  SetIterator range = iter_ok(set::range(0, 3));
  EXPECT_FALSE(range.yields_items());
  EXPECT_THROW(range.next_items(), InternalError);
}

TEST(SetEnumeration, FailuresBecomeErrorElementsInPlace) {
  const std::string not_bool = "Error: Could not convert value from integer to Bool";
  auto filtered = set::filter(Lambda{make_closure(even_or_number_at_three), Symbol()}, ints({2, 3, 4, 5, 6}));
  EXPECT_EQ(elements(filtered), (std::vector<std::string>{"2", not_bool, "4", "6"}));

  // A result that is no natural number, and a result that is an Error.
  auto fails = Lambda{make_closure([](EvalValue x) {
                        const auto i = std::get<std::int64_t>(x.as<ValueKind::Constant>().value());
                        if (i == 0) return error_value(compile_error(CompilerError::impossible("boom")));
                        return I(i);
                      }),
                      Symbol()};
  auto flat = set::flat_map(fails, ints({1, -2, 0, 2}), from_natural());
  EXPECT_EQ(elements(flat),
            (std::vector<std::string>{
                "0",
                "Error: Could not convert value from negative integer -2 to usize",
                "Error: Internal error: boom.", "0", "1"}));

  // Error elements of a component become components of the tuples.
  auto product = set::product({set::flat_map(fails, ints({0}), from_natural()), ints({1, 2})});
  const std::string boom = "Error: Internal error: boom.";
  EXPECT_EQ(elements(product), (std::vector<std::string>{"(" + boom + ", 1)", "(" + boom + ", 2)"}));
}

TEST(SetEnumeration, SkippingCallsTheFunctionsAsNextWould) {
  auto calls = std::make_shared<int>(0);
  SetIterator mapped = iter_ok(set::map(counting(calls, times_ten), ints({1, 2, 3})));
  EXPECT_EQ(mapped.advance_by(2), 0u);
  EXPECT_EQ(*calls, 2);
  EXPECT_EQ(brief(*mapped.next()), "30");
  EXPECT_EQ(mapped.advance_by(4), 4u);

  // Five inner elements, the second and fourth accepted: skipping 3 falls
  // short by one and consumes everything.
  *calls = 0;
  SetIterator filtered = iter_ok(set::filter(counting(calls, accepts_second_and_fourth), set::range(0, 5)));
  EXPECT_EQ(filtered.advance_by(0), 0u);
  EXPECT_EQ(*calls, 0);
  EXPECT_EQ(filtered.advance_by(3), 1u);
  EXPECT_EQ(*calls, 5);
  EXPECT_FALSE(filtered.next().has_value());

  // A failed test counts as one skipped element.
  SetIterator with_error =
      iter_ok(set::filter(Lambda{make_closure(even_or_number_at_three), Symbol()}, ints({3, 5, 4, 6})));
  EXPECT_EQ(with_error.advance_by(1), 0u);
  EXPECT_EQ(brief(*with_error.next()), "4");
}

TEST(SetEnumeration, NthMatchesRepeatedNext) {
  auto build = [] {
    return set::product({set::filter(Lambda{make_closure(even_or_number_at_three), Symbol()}, ints({1, 2, 3, 4})),
                         set::range(0, 2)});
  };
  for (std::uint64_t n = 0; n < 7; ++n) {
    SetIterator a = iter_ok(build());
    SetIterator b = iter_ok(build());
    std::optional<EvalValue> last;
    for (std::uint64_t k = 0; k <= n; ++k) last = b.next();
    const std::optional<EvalValue> got = a.nth(n);
    ASSERT_EQ(got.has_value(), last.has_value()) << n;
    if (got) {
      EXPECT_EQ(brief(*got), brief(*last)) << n;
    }
    EXPECT_EQ(texts_of(a), texts_of(b)) << "same position after nth " << n;
  }
  // Skipping through an array moves its index across axes without
  // computing elements.
  for (std::uint64_t n = 0; n < 14; ++n) {
    SetIterator a = iter_ok(set::from_tensor(iota_tensor({2, 3, 2})));
    const std::optional<EvalValue> got = a.nth(n);
    if (n < 12) {
      ASSERT_TRUE(got.has_value()) << n;
      EXPECT_EQ(brief(*got), std::to_string(n));
      EXPECT_EQ(a.size_hint().upper, std::optional<std::uint64_t>(11 - n));
    } else {
      EXPECT_FALSE(got.has_value()) << n;
    }
  }
  // An array of more than 2^64 elements: the count is unknown at first.
  const std::uint64_t k = std::uint64_t{1} << 40;
  SetIterator huge = iter_ok(set::from_tensor(TensorValue::from_fn(model::ArrayDims{k, k, k}, [](model::IndexView i) {
    return T({I(static_cast<std::int64_t>(i[0])), I(static_cast<std::int64_t>(i[1])), I(static_cast<std::int64_t>(i[2]))});
  })));
  EXPECT_FALSE(huge.size_hint().upper.has_value());
  EXPECT_EQ(brief(*huge.nth((std::uint64_t{1} << 62) + 5)), "(0, 4194304, 5)");
  EXPECT_EQ(brief(*huge.nth(k - 7)), "(0, 4194304, 1099511627775)");
  EXPECT_EQ(brief(*huge.next()), "(0, 4194305, 0)");

  SetIterator r = iter_ok(set::range(10, 20));
  EXPECT_EQ(brief(*r.nth(3)), "13");
  EXPECT_FALSE(r.nth(6).has_value());
}

TEST(SetEnumeration, ClonedHalfWayContinuesIndependently) {
  struct Case {
    const char* name;
    SetValue set;
    int before;
  };
  const std::vector<Case> cases = {
      {"product in the middle of a pass", set::product({set::range(0, 3), tensor_set({S("a"), S("b")})}), 3},
      {"flat map inside a nested set",
       set::flat_map(Lambda{make_closure(id), Symbol()}, ints({3, 2}), from_natural()), 2},
      {"enumerate of a filter",
       set::enumerate(set::filter(Lambda{make_closure(even_or_number_at_three), Symbol()}, ints({2, 3, 4, 6}))), 2},
      {"union on its left side", set::binary(SetKind::Union, ints({1, 2}), ints({3})), 1},
      {"tensor", set::from_tensor(iota_tensor({2, 2})), 1},
      {"jagged", set::from_jagged(jagged_rows({{1}, {2, 3}})), 2},
  };
  for (const Case& c : cases) {
    SetIterator a = iter_ok(c.set);
    for (int k = 0; k < c.before; ++k) ASSERT_TRUE(a.next().has_value()) << c.name;
    SetIterator b = a.clone();
    const std::vector<std::string> rest_a = texts_of(a);
    EXPECT_FALSE(rest_a.empty()) << c.name;
    EXPECT_EQ(texts_of(b), rest_a) << c.name;
  }
}

// A product's hint, at every position, bounds the tuples actually left:
// exact when every component knows its size, a lower bound with no upper
// one when a component does not.
TEST(SetEnumeration, ProductSizeHintsFollowThePosition) {
  struct Case {
    const char* name;
    SetValue set;
    bool exact;
  };
  const std::vector<Case> cases = {
      {"ranges", set::product({set::range(0, 3), set::range(0, 4)}), true},
      {"three components, one of one element",
       set::product({set::range(0, 2), set::range(5, 6), tensor_set({S("a"), S("b"), S("c")})}), true},
      {"an empty component", set::product({set::range(0, 3), set::range(0, 0)}), true},
      {"none", set::product({}), true},
      {"a filter inside", set::product({set::range(0, 2), set::filter(Lambda{make_closure(id), Symbol()}, ints({1, 2}))}),
       false},
  };
  for (const Case& c : cases) {
    SetIterator all = iter_ok(c.set);
    const std::uint64_t total = texts_of(all).size();
    SetIterator a = iter_ok(c.set);
    for (std::uint64_t taken = 0; taken <= total; ++taken) {
      const SetSizeHint hint = a.size_hint();
      const std::uint64_t left = total - taken;
      EXPECT_LE(hint.lower, left) << c.name << " after " << taken;
      if (c.exact) {
        EXPECT_EQ(hint.lower, left) << c.name << " after " << taken;
        EXPECT_EQ(hint.upper, std::optional<std::uint64_t>(left)) << c.name << " after " << taken;
      } else {
        EXPECT_FALSE(hint.upper.has_value()) << c.name << " after " << taken;
      }
      a.next();
    }
  }
  // Sizes whose product passes 2^64 saturate the lower bound and leave the
  // upper one unknown.
  const std::uint64_t big = std::uint64_t{1} << 40;
  const SetSizeHint huge = iter_ok(set::product({set::range(0, big), set::range(0, big)})).size_hint();
  EXPECT_EQ(huge.lower, std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(huge.upper.has_value());
}

TEST(SetEnumeration, SizeHints) {
  SetIterator r = iter_ok(set::range(3, 10));
  r.next();
  EXPECT_EQ(r.size_hint().lower, 6u);
  EXPECT_EQ(r.size_hint().upper, std::optional<std::uint64_t>(6));
  SetIterator t = iter_ok(set::from_tensor(iota_tensor({2, 3})));
  t.advance_by(4);
  EXPECT_EQ(t.size_hint().upper, std::optional<std::uint64_t>(2));
  EXPECT_EQ(iter_ok(set::from_tensor(iota_tensor({0, 3}))).size_hint().upper, std::optional<std::uint64_t>(0));
  SetIterator f = iter_ok(set::filter(Lambda{make_closure(id), Symbol()}, set::range(0, 3)));
  EXPECT_EQ(f.size_hint().lower, 0u);
  EXPECT_FALSE(f.size_hint().upper.has_value());
}

TEST(SetEnumeration, DeepNestingStopsWithTheInternalError) {
  // A moderately deep chain enumerates and releases (deep enough to nest,
  // shallow enough for the sanitizers' larger frames on a normal stack).
  SetValue s = set::range(0, 2);
  for (int i = 0; i < 100; ++i) s = set::map(Lambda{make_closure(id), Symbol()}, std::move(s));
  EXPECT_EQ(elements(s), (std::vector<std::string>{"0", "1"}));

  SetValue deep = set::range(0, 1);
  for (int i = 0; i < 1000000; ++i) deep = set::map(Lambda{make_closure(id), Symbol()}, std::move(deep));
  EXPECT_THROW((void)iter(deep), InternalError);
}

TEST(SetEnumeration, DeepIteratorReleasesWithoutRecursing) {
  // Built and advanced on a large stack, released on this thread's stack.
  // The runner is asked for a generous stack per level, so that no build
  // (the sanitizers' included) reaches the guard on the worker.
  const int kDepth = corvane::testing::deep_test_depth() / 5;
  SetValue s = set::range(0, 3);
  for (int i = 0; i < kDepth; ++i) s = set::map(Lambda{make_closure(id), Symbol()}, std::move(s));
  std::optional<SetIterator> it = run_with_deep_stack([&] { return static_cast<std::size_t>(kDepth); }, 16384, [&] {
    SetIterator i = iter_ok(s);
    EXPECT_EQ(brief(*i.next()), "0");
    return std::optional<SetIterator>(std::move(i));
  });
  ASSERT_TRUE(it.has_value());
  it.reset();
}

}  // namespace eval_sets_iterator_test
}  // namespace corvane::compiler
