// Intersection, differences and uniqueness of sets: membership by value,
// duplicates, Error elements in place and failures when the iterator is made.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"
#include "corvane_zelqa_compiler/values/value_set.h"

namespace corvane::compiler {
namespace eval_sets_operations_test {

using namespace testing_sets;

SetValue bin(SetKind k, SetValue a, SetValue b) { return set::binary(k, std::move(a), std::move(b)); }

// A set whose enumeration meets an Error element (with the given message)
// after the elements before it.
SetValue failing(std::vector<std::int64_t> before, const std::string& message, int* calls = nullptr) {
  std::vector<std::int64_t> items = before;
  items.push_back(-1);
  items.push_back(99);
  return set::map(Lambda{make_closure([message, calls](EvalValue x) {
                           if (calls != nullptr) ++*calls;
                           if (std::get<std::int64_t>(x.as<ValueKind::Constant>().value()) == -1)
                             return error_value(compile_error(CompilerError::impossible(message)));
                           return x;
                         }),
                         Symbol()},
                  ints(std::move(items)));
}

TEST(SetOperations, ElementsAndDuplicates) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    SetValue set;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"intersect keeps every occurrence", bin(SetKind::Intersect, ints({1, 2, 2, 3}), ints({2, 3, 4})),
       {"2", "2", "3"}},
      {"intersect with an empty rhs", bin(SetKind::Intersect, ints({1, 2}), ints({})), {}},
      {"diff with an empty rhs", bin(SetKind::Diff, ints({1, 2, 3}), ints({})), {"1", "2", "3"}},
      {"diff", bin(SetKind::Diff, ints({1, 2, 3}), ints({2})), {"1", "3"}},
      {"symmetric diff", bin(SetKind::SymmetricDiff, ints({1, 2}), ints({2, 3})), {"1", "3"}},
      {"symmetric diff keeps duplicates of one side", bin(SetKind::SymmetricDiff, ints({1, 1}), ints({2})),
       {"1", "1", "2"}},
      {"unique keeps first occurrences in place", set::unique(ints({3, 1, 3, 2, 1})), {"3", "1", "2"}},
      {"unique of 1 and 1.0 keeps the integer", set::unique(tensor_set({I(1), F(1.0)})), {"1"}},
      {"unique of two NaNs", set::unique(tensor_set({F(nan), F(nan)})), {"Constant(Float(NaN))"}},
      {"unique merges -0.0 and 0.0", set::unique(tensor_set({F(-0.0), F(0.0), I(0)})), {"Constant(Float(-0.0))"}},
      {"membership by value across number kinds", bin(SetKind::Intersect, tensor_set({F(2.0), I(5)}), ints({2})),
       {"Constant(Float(2.0))"}},
      {"tuples and strings", set::unique(tensor_set({T({I(1), S("a")}), T({F(1.0), S("a")}), S("a"), S("a")})),
       {"(1, a)", "a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(elements(c.set), c.expected) << c.name;
}

TEST(SetOperations, FailuresWhenTheIteratorIsMade) {
  struct Case {
    const char* name;
    SetValue set;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"intersect whose rhs fails, lhs empty", bin(SetKind::Intersect, ints({}), failing({1}, "rhs")), "rhs"},
      {"intersect reports rhs when both fail", bin(SetKind::Intersect, failing({}, "lhs"), failing({}, "rhs")),
       "rhs"},
      {"diff reports rhs when both fail", bin(SetKind::Diff, failing({}, "lhs"), failing({}, "rhs")), "rhs"},
      {"symmetric diff reports lhs when both fail",
       bin(SetKind::SymmetricDiff, failing({}, "lhs"), failing({}, "rhs")), "lhs"},
      {"unique", set::unique(failing({1, 2}, "inner")), "inner"},
      {"passes through enclosing kinds", set::enumerate(set::product({ints({1}), set::unique(failing({}, "deep"))})),
       "deep"},
      {"union of a failing collection", bin(SetKind::Union, ints({1}), set::unique(failing({}, "right"))), "right"},
  };
  for (const Case& c : cases) {
    auto it = iter(c.set);
    ASSERT_FALSE(it.ok()) << c.name;
    EXPECT_EQ(it.error().error.message(), "Internal error: " + c.message + ".") << c.name;
    EXPECT_TRUE(it.error().call_stack.frames.empty()) << c.name;
  }

  // Collecting stops at the Error element: nothing after it is produced,
  // and the lhs is never started.
  int rhs_calls = 0;
  int lhs_calls = 0;
  auto it = iter(bin(SetKind::Intersect, failing({5}, "lhs", &lhs_calls), failing({1, 2}, "rhs", &rhs_calls)));
  ASSERT_FALSE(it.ok());
  EXPECT_EQ(rhs_calls, 3);
  EXPECT_EQ(lhs_calls, 0);
}

TEST(SetOperations, ErrorElementsOfTheLazySidePassThrough) {
  const std::vector<std::string> expected = {"5", "Error: Internal error: e.", "99"};
  EXPECT_EQ(elements(bin(SetKind::Diff, failing({5}, "e"), ints({1}))), expected);
  EXPECT_EQ(elements(bin(SetKind::Intersect, failing({5}, "e"), ints({5, 99}))), expected);
  // The Error element is not tested for membership: an Error in the rhs
  // would have failed creation, and an lhs Error passes even a Diff.
  EXPECT_EQ(elements(bin(SetKind::Intersect, failing({}, "e"), ints({}))),
            (std::vector<std::string>{"Error: Internal error: e."}));
}

TEST(SetOperations, ClonesSkipsAndSizeHints) {
  SetIterator u = iter_ok(set::unique(ints({3, 1, 3, 2, 1})));
  EXPECT_EQ(u.size_hint().lower, 1u);
  EXPECT_EQ(u.size_hint().upper, std::optional<std::uint64_t>(5));
  ASSERT_TRUE(u.next().has_value());
  SetIterator u2 = u.clone();
  EXPECT_EQ(texts_of(u), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(texts_of(u2), (std::vector<std::string>{"1", "2"}));

  SetIterator x = iter_ok(bin(SetKind::SymmetricDiff, ints({1, 2, 4}), ints({2, 3})));
  EXPECT_EQ(x.size_hint().upper, std::optional<std::uint64_t>(5));
  EXPECT_EQ(brief(*x.nth(1)), "4");
  SetIterator x2 = x.clone();
  EXPECT_EQ(texts_of(x), (std::vector<std::string>{"3"}));
  EXPECT_EQ(texts_of(x2), (std::vector<std::string>{"3"}));

  SetIterator d = iter_ok(bin(SetKind::Diff, set::range(0, 10), ints({1, 3, 5, 7, 9})));
  EXPECT_EQ(d.advance_by(2), 0u);
  SetIterator d2 = d.clone();
  EXPECT_EQ(texts_of(d), (std::vector<std::string>{"4", "6", "8"}));
  EXPECT_EQ(texts_of(d2), (std::vector<std::string>{"4", "6", "8"}));
  EXPECT_FALSE(d.size_hint().upper.has_value());
}

TEST(ValueSetMembership, EqualValuesAreOneElement) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ValueSet s;
  EXPECT_TRUE(s.insert(I(1)));
  EXPECT_FALSE(s.insert(F(1.0)));
  EXPECT_TRUE(s.insert(F(nan)));
  EXPECT_FALSE(s.insert(F(-nan)));
  EXPECT_TRUE(s.insert(F(0.0)));
  EXPECT_FALSE(s.insert(F(-0.0)));
  EXPECT_TRUE(s.insert(S("1")));
  EXPECT_EQ(s.size(), 4u);
  EXPECT_TRUE(s.contains(F(1.0)));
  EXPECT_TRUE(s.contains(I(0)));
  EXPECT_FALSE(s.contains(I(2)));
  EXPECT_FALSE(s.contains(B(true)));
}

}  // namespace eval_sets_operations_test
}  // namespace corvane::compiler
