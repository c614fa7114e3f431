// Subscript lists from set elements: tuple-typed sets give one subscript
// per component or a failure for that element only; other sets give one
// subscript per element, or the element's position when it has no
// subscript form.
#include "corvane_zelqa_compiler/operations/subscript_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"

namespace corvane::compiler {
namespace eval_subscript_lists_test {

using namespace testing_sets;

// Each item as its items' debug forms joined by "; ", or "fail: " and the
// message.
std::vector<std::string> items_of(SubscriptLists& lists) {
  std::vector<std::string> out;
  while (auto item = lists.next()) {
    if (!item->ok()) {
      out.push_back("fail: " + item->error().error.message());
      continue;
    }
    std::string line;
    for (const SubscriptItem& s : item->value()) line += (line.empty() ? "" : "; ") + ast::debug(s);
    out.push_back(line);
  }
  EXPECT_FALSE(lists.next().has_value()) << "the end stays reported";
  return out;
}

EvalValue failing() { return error_value(compile_error(CompilerError::impossible("boom"))); }

TEST(SubscriptLists, TupleElementsGiveOneSubscriptPerComponent) {
  struct Row {
    std::vector<EvalValue> elements;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {{T({I(1), S("a")}), T({I(2), S("b")})},
       {"Constant(Integer(1)); String(\"a\")", "Constant(Integer(2)); String(\"b\")"}},
      // A component without a subscript form fails that element only.
      {{T({I(1), identity_lambda()}), T({I(2), S("b")})},
       {"fail: Could not convert value from lambda to SubscriptItem", "Constant(Integer(2)); String(\"b\")"}},
      // A non-tuple element fails to "Tuple"; an Error element with its own error.
      {{I(4), failing(), T({})},
       {"fail: Could not convert value from integer to Tuple", "fail: Internal error: boom.", ""}},
      {{}, {}},
  };
  for (const Row& r : rows) {
    SubscriptLists lists(iter_ok(tensor_set(r.elements)), /*tuple_elements=*/true);
    EXPECT_EQ(items_of(lists), r.expected);
  }
}

TEST(SubscriptLists, OtherElementsFallBackToTheirPosition) {
  struct Row {
    std::vector<EvalValue> elements;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {{I(4), I(7)}, {"Constant(Integer(4))", "Constant(Integer(7))"}},
      {{I(4), identity_lambda(), S("x")}, {"Constant(Integer(4))", "Constant(Integer(1))", "String(\"x\")"}},
      // An Error element is named by its position too; a tuple stays one item.
      {{failing(), T({I(1), S("a")})}, {"Constant(Integer(0))", "Tuple([Constant(Integer(1)), String(\"a\")])"}},
  };
  for (const Row& r : rows) {
    SubscriptLists lists(iter_ok(tensor_set(r.elements)), /*tuple_elements=*/false);
    EXPECT_EQ(items_of(lists), r.expected);
  }
}

TEST(SubscriptLists, SkippedElementsStillCountForPositions) {
  SubscriptLists lists(iter_ok(tensor_set({I(10), identity_lambda(), identity_lambda(), S("x")})), false);
  EXPECT_EQ(lists.advance_by(2), 0u);
  EXPECT_EQ(items_of(lists), (std::vector<std::string>{"Constant(Integer(2))", "String(\"x\")"}));

  SubscriptLists from_five(iter_ok(tensor_set({identity_lambda()})), false, 5);
  EXPECT_EQ(items_of(from_five), (std::vector<std::string>{"Constant(Integer(5))"}));

  SubscriptLists short_set(iter_ok(ints({1, 2})), false);
  EXPECT_EQ(short_set.advance_by(5), 3u);
  EXPECT_FALSE(short_set.next().has_value());
}

TEST(SubscriptLists, ElementsAreConvertedOnlyWhenAsked) {
  auto calls = std::make_shared<int>(0);
  EvalValue counting = EvalValue::lam(make_closure([calls](EvalValue x) {
    ++*calls;
    return x;
  }));
  SubscriptLists lists(iter_ok(set::map(counting.as<ValueKind::Lam>(), set::range(0, 1000))), false);
  EXPECT_EQ(*calls, 0);
  auto first = lists.next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*calls, 1);
}

}  // namespace eval_subscript_lists_test
}  // namespace corvane::compiler
