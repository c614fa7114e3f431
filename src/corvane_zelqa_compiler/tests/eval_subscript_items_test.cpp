// Subscript items from evaluated values, comparisons and dictionary key
// items: accepted kinds, exact failure texts, lazy arrays, and the
// equality and hashing the constraint tables rely on.
#include "corvane_zelqa_compiler/operations/subscript_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "support/tests/deep_depth.h"

namespace corvane::compiler {
namespace eval_subscript_items_test {

using namespace testing_values;
using Path = std::vector<std::uint64_t>;

std::string item_debug(const SubscriptItem& s) { return ast::debug(s); }
// The same hash functor as the table further down uses, so equal hashes here mean equal hashes
// there.
std::size_t item_hash(const SubscriptItem& s) { return model::SubscriptValueHash{}(s); }

EvalValue decision_var(std::uint64_t id) { return EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(id))); }

// Carries one frame so that tests can tell an error that was passed through from a newly made
// conversion error, which has none.
CompileError framed_error() {
  CompileError e = compile_error(CompilerError::impossible("boom"));
  e.push(compiler_frame::EvalExpr{ast::make_int(1)});
  return e;
}

TEST(SubscriptItems, AcceptedValuesConvertToTheirItems) {
  struct Row {
    EvalValue value;
    std::string expected;
  };
  // Booleans and strings keep forms of their own and do not become numbers. A function is accepted
  // only when it is a constant, and then gives the plain number; compare the decision variable in
  // the next test. Tuples convert at each nesting level, and the empty tuple is a valid item.
  const Row rows[] = {
      {I(2), "Constant(Integer(2))"},
      {F(2.5), "Constant(Float(2.5))"},
      {B(true), "Bool(true)"},
      {S("a"), "String(\"a\")"},
      {T({I(1), T({S("b"), B(false)})}),
       "Tuple([Constant(Integer(1)), Tuple([String(\"b\"), Bool(false)])])"},
      {T({}), "Tuple([])"},
      {EvalValue::function(ArithmeticFunction::constant(ast::Number(4.0))), "Constant(Float(4.0))"},
  };
  for (const Row& r : rows) {
    auto item = subscript_item_from_eval_value(r.value);
    ASSERT_TRUE(item.ok()) << r.expected;
    EXPECT_EQ(item_debug(item.value()), r.expected);
  }
}

TEST(SubscriptItems, OtherKindsFailWithTheirKindName) {
  struct Row {
    EvalValue value;
    std::string message;
  };
  // A failure inside nested tuples names the kind of the component that failed, not "tuple", so
  // the message is the same at any depth.
  const Row rows[] = {
      {identity_lambda(), "Could not convert value from lambda to SubscriptItem"},
      {EvalValue::dict(DictValue::from_map({})), "Could not convert value from dict to SubscriptItem"},
      {EvalValue::comparison(I(1), ComparisonOp::Leq, I(2)),
       "Could not convert value from comparison to SubscriptItem"},
      {decision_var(3), "Could not convert value from function of decision variable to SubscriptItem"},
      {EvalValue::slice(std::nullopt, std::nullopt, std::nullopt),
       "Could not convert value from slice to SubscriptItem"},
      {EvalValue::set(set::range(0, 3)), "Could not convert value from set to SubscriptItem"},
      {EvalValue::option(std::nullopt), "Could not convert value from option to SubscriptItem"},
      // The first failing component ends a tuple; later ones are not looked at.
      {T({I(1), identity_lambda(), decision_var(1)}), "Could not convert value from lambda to SubscriptItem"},
      {T({T({I(1), T({S("x"), EvalValue::option(std::nullopt)})})}),
       "Could not convert value from option to SubscriptItem"},
  };
  for (const Row& r : rows) {
    auto item = subscript_item_from_eval_value(r.value);
    ASSERT_FALSE(item.ok()) << r.message;
    EXPECT_EQ(item.error().error.message(), r.message);
    EXPECT_EQ(item.error().error.kind(), CompilerErrorKind::ConversionError);
    // The conversion pushes no frame of its own.
    EXPECT_TRUE(item.error().call_stack.frames.empty());
  }
}

TEST(SubscriptItems, ErrorValuesGiveBackTheirOwnErrorAndFrames) {
  // The error is recovered both when it is the value itself and when it sits inside a tuple.
  // Neither becomes a "Could not convert value from error" message.
  const std::vector<EvalValue> values = {error_value(framed_error()), T({I(1), error_value(framed_error())})};
  for (const EvalValue& v : values) {
    auto item = subscript_item_from_eval_value(v);
    ASSERT_FALSE(item.ok());
    EXPECT_EQ(item.error().error.message(), "Internal error: boom.");
    EXPECT_EQ(item.error().call_stack.frames.size(), 1u);
  }
  // into_comparison follows the same rule: the frame survives, so the error is the operand's own.
  auto cmp = into_comparison(error_value(framed_error()));
  ASSERT_FALSE(cmp.ok());
  EXPECT_EQ(cmp.error().call_stack.frames.size(), 1u);
}

TEST(SubscriptItems, ArraysConvertEveryElementOnce) {
  auto reads = std::make_shared<int>(0);
  // The closure holds its own pointer to the counter, so reads are counted however long the tensor
  // keeps its element function.
  EvalValue tensor = EvalValue::tensor(TensorValue::from_fn(model::ArrayDims{2}, [reads](model::IndexView i) {
    ++*reads;
    return i[0] == 0 ? I(1) : EvalValue::function(ArithmeticFunction::constant(ast::Number(2.0)));
  }));
  auto item = subscript_item_from_eval_value(tensor);
  ASSERT_TRUE(item.ok());
  // Two elements, two reads: the conversion computes each element once. The count is still 2 after
  // the JSON is written, so the item serves later reads from what it converted and does not go
  // back to the tensor.
  EXPECT_EQ(*reads, 2);
  std::string json;
  ASSERT_TRUE(model::write_json(json, item.value()).ok());
  // The number kind is kept in the text: the integer is written as 1 and the float constant as
  // 2.0, although items compare numbers by value.
  EXPECT_EQ(json, "{\"v\":1,\"dim\":[2],\"data\":[1,2.0]}");
  EXPECT_EQ(*reads, 2);

  // An element that failed when it was computed, or has no subscript form,
  // fails the conversion with its own error: the item's element functions
  // could only report it as an internal error when read.
  struct Case {
    const char* name;
    EvalValue value;
    std::string message;
    std::size_t frames;
  };
  const std::vector<Case> cases = {
      {"tensor with an Error element", vec({I(1), error_value(framed_error())}), "Internal error: boom.", 1},
      {"tensor with a lambda", vec({I(1), identity_lambda()}),
       "Could not convert value from " + identity_lambda().kind_name() + " to SubscriptItem", 0},
      {"two-axis tensor with a failing last element",
       EvalValue::tensor(TensorValue::from_fn(model::ArrayDims{2, 2},
                                              [](model::IndexView i) {
                                                // Only the last of the four elements fails, so a
                                                // conversion that stopped after checking the first
                                                // ones would wrongly succeed.
                                                return i[0] == 1 && i[1] == 1 ? error_value(framed_error()) : I(0);
                                              })),
       "Internal error: boom.", 1},
      {"jagged array with an Error leaf",
       EvalValue::jagged(JaggedValue::from_values({S("p"), error_value(framed_error())})), "Internal error: boom.",
       1},
  };
  for (const Case& c : cases) {
    auto bad = subscript_item_from_eval_value(c.value);
    ASSERT_FALSE(bad.ok()) << c.name;
    EXPECT_EQ(bad.error().error.message(), c.message) << c.name;
    EXPECT_EQ(bad.error().call_stack.frames.size(), c.frames) << c.name;
  }

  auto matrix = subscript_item_from_eval_value(EvalValue::tensor(
      TensorValue::from_fn(model::ArrayDims{2, 3}, [](model::IndexView i) {
        // Each element encodes its own position, row * 10 + column, so a swapped or shifted index
        // shows in the value: [1, 2] must give 12. The JSON data lists the rows one after the
        // other.
        return I(static_cast<std::int64_t>(i[0] * 10 + i[1]));
      })));
  ASSERT_TRUE(matrix.ok());
  const auto& arr = std::get<model::DelayedArray<SubscriptItem>>(matrix.value().v);
  EXPECT_EQ(item_debug(arr.call_element(Path{1, 2})), "Constant(Integer(12))");
  // The buffer is emptied before each reuse so that the comparison sees the text of this item
  // alone.
  json.clear();
  ASSERT_TRUE(model::write_json(json, matrix.value()).ok());
  EXPECT_EQ(json, "{\"v\":1,\"dim\":[2,3],\"data\":[0,1,2,10,11,12]}");

  auto jagged = subscript_item_from_eval_value(
      EvalValue::jagged(JaggedValue::from_values({S("p"), I(4)})));
  ASSERT_TRUE(jagged.ok());
  json.clear();
  ASSERT_TRUE(model::write_json(json, jagged.value()).ok());
  // The jagged form differs from the tensor form: there is no "v" entry, and "dim" is the number
  // of levels, not a list of lengths.
  EXPECT_EQ(json, "{\"data\":[\"p\",4],\"dim\":1}");
}

TEST(SubscriptItems, EqualityAndHashingFollowNumbersByValue) {
  auto item = [](EvalValue v) { return subscript_item_from_eval_value(std::move(v)).value(); };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Pair {
    SubscriptItem a;
    SubscriptItem b;
    bool equal;
  };
  // NaN equals NaN here, unlike plain floating-point comparison; otherwise an entry stored under a
  // NaN key could never be found again. Both zeros are equal as well. Equality by value applies to
  // numbers only: true and "1" differ from 1, and a one-component tuple differs from its
  // component.
  const Pair pairs[] = {
      {item(I(2)), item(F(2.0)), true},
      {item(F(nan)), item(F(nan)), true},
      {item(F(-0.0)), item(F(0.0)), true},
      {item(I(1)), item(B(true)), false},
      {item(I(1)), item(S("1")), false},
      {item(T({I(2), S("a")})), item(T({F(2.0), S("a")})), true},
      {item(T({I(2)})), item(I(2)), false},
      {item(vec({I(1), I(2)})), item(vec({F(1.0), F(2.0)})), true},
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(p.a == p.b, p.equal) << item_debug(p.a) << " vs " << item_debug(p.b);
    // Equal items must have equal hashes, or a hash table would miss them. Nothing is asked of
    // unequal pairs, since two different items may share a hash.
    if (p.equal) {
      EXPECT_EQ(item_hash(p.a), item_hash(p.b)) << item_debug(p.a);
    }
  }
  // A subscript registered as [2] is found with [2.0].
  std::unordered_map<SubscriptItem, int, model::SubscriptValueHash> table;
  // Stored under the integer and looked up with the float, which works only if both the hash and
  // the equality treat 2 and 2.0 alike.
  table.emplace(item(I(2)), 7);
  ASSERT_TRUE(table.contains(item(F(2.0))));
}

TEST(SubscriptItems, DeepTuplesConvertWithoutRecursion) {
  const int depth = corvane::testing::deep_test_depth();
  EvalValue v = I(5);
  // Each pass wraps the value in one more one-component tuple, so the 5 ends up under as many
  // tuples as the depth.
  for (int i = 0; i < depth; ++i) v = T({std::move(v)});
  auto item = subscript_item_from_eval_value(v);
  ASSERT_TRUE(item.ok());
  const SubscriptItem* at = &item.value();
  int levels = 0;
  // The check walks down with a pointer into the item instead of calling itself, so it does not
  // use stack in proportion to the depth either. The loop stops at the first item that is not a
  // tuple, which must be the 5.
  while (const auto* t = std::get_if<SubscriptItem::Tuple>(&at->v)) {
    ASSERT_EQ(t->items.size(), 1u);
    at = &t->items[0];
    ++levels;
  }
  EXPECT_EQ(levels, depth);
  EXPECT_EQ(item_debug(*at), "Constant(Integer(5))");

  // A failure at the bottom of a deep tuple is reported the same way.
  EvalValue bad = identity_lambda();
  // Each level puts a valid integer before the nested tuple, so the conversion has already
  // accepted one component per level when it meets the lambda at the bottom.
  for (int i = 0; i < depth; ++i) bad = T({I(i), std::move(bad)});
  auto failed = subscript_item_from_eval_value(bad);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().error.message(), "Could not convert value from lambda to SubscriptItem");
}

TEST(SubscriptItems, ComparisonsAndKeyItems) {
  // The right side is a decision variable, which could not be a subscript item; as a side of a
  // comparison it is accepted.
  auto cmp = into_comparison(EvalValue::comparison(I(1), ComparisonOp::Geq, decision_var(2)));
  ASSERT_TRUE(cmp.ok());
  EXPECT_EQ(cmp.value().op(), ComparisonOp::Geq);
  auto number = into_comparison(I(3));
  ASSERT_FALSE(number.ok());
  EXPECT_EQ(number.error().error.message(), "Could not convert value from integer to Comparison");

  struct Row {
    EvalValue value;
    std::string expected;  // the key's text, or the failure message
    bool ok;
  };
  // Keys accept less than subscript items do. A string is shown quoted, and a float passes only if
  // it is whole: 3.0 becomes the key 3, while 3.5 is refused. Booleans are refused too. An Error
  // value is reported by its kind, and its own "boom" message is not passed on, unlike in the
  // conversions above.
  const Row rows[] = {
      {S("a"), "\"a\"", true},
      {I(-4), "-4", true},
      {F(3.0), "3", true},
      {EvalValue::function(ArithmeticFunction::constant(ast::Number(int64_t{9}))), "9", true},
      {F(3.5), "Could not convert value from float to subscript item", false},
      {B(true), "Could not convert value from boolean to subscript item", false},
      {error_value(framed_error()), "Could not convert value from error to subscript item", false},
      {decision_var(1), "Could not convert value from function of decision variable to subscript item", false},
  };
  for (const Row& r : rows) {
    auto k = into_key_item(r.value);
    // This must stop the test on a mismatch, because the next line reads either the key or the
    // error according to r.ok.
    ASSERT_EQ(k.ok(), r.ok) << r.expected;
    EXPECT_EQ(r.ok ? k.value().display() : k.error().message(), r.expected);
  }
}

}  // namespace eval_subscript_items_test
}  // namespace corvane::compiler
