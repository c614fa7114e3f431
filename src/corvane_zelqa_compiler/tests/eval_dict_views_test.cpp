// Dictionary views: keys(), values() and items() as lazy sets over the
// keys array, their element texts, their failures and stuck operands.
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_zelqa_compiler/operations/dict_views.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "value_test_util.h"

namespace corvane::compiler {
namespace eval_dict_views_test {

using namespace testing_values;
using ast::DictOpKind;
using model::DictKey;
using model::PrimValue;

DictKey ik(std::int64_t i) { return DictKey::prim(PrimValue::integer(i)); }
DictKey sk(std::string s) { return DictKey::prim(PrimValue::string(std::move(s))); }

// The entries reach the map in the order given here, and the "insertion order" row depends on
// that: keys 2 then 1 must come back as 2, 1.
EvalValue dict_of(std::vector<std::pair<DictKey, EvalValue>> entries) {
  return EvalValue::dict(DictValue::from_map(model::dict_map_from_entries(std::move(entries))));
}

// The texts of every element of the view, in enumeration order.
std::vector<std::string> view(EvalValue d, DictOpKind op) {
  // The dictionary arrives by value and is moved into the operation, so a caller such as the row
  // loop keeps its own copy for the next view.
  auto r = eval_dict_op(std::move(d), op);
  // EXPECT with an explicit return stands in for ASSERT, which gtest allows only in functions
  // returning void. The ternary keeps error() from being called on a successful result.
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().error.message());
  if (!r.ok()) return {};
  EXPECT_EQ(r.value().kind(), ValueKind::Set);
  auto all = collect_set(r.value().as<ValueKind::Set>());
  EXPECT_TRUE(all.ok());
  // A failed enumeration also returns an empty list, which would match the "empty" row, so the
  // EXPECT above is what makes that case fail.
  std::vector<std::string> out;
  if (all.ok())
    for (const EvalValue& e : *all) out.push_back(text(e));
  return out;
}

using Texts = std::vector<std::string>;

TEST(EvalDictViews, KeysValuesAndItemsInKeyOrder) {
  const std::string one = "Constant(Integer(1))", two = "Constant(Integer(2))";
  const std::string ten = "Constant(Integer(10))", twenty = "Constant(Integer(20))";
  struct Row {
    const char* name;
    EvalValue dict;
    // The three lists run in parallel: items[k] is the tuple of keys[k] and values[k]. Keys 2, 1
    // holding 20, 10 therefore give the pairs (2, 20) and (1, 10).
    Texts keys, values, items;
  };
  const Row rows[] = {
      {"integer keys", dict_of({{ik(1), I(10)}, {ik(2), I(20)}}), {one, two}, {ten, twenty},
       {"Tuple(Tuple([" + one + ", " + ten + "]))", "Tuple(Tuple([" + two + ", " + twenty + "]))"}},
      // The keys array's order, not a sorted one.
      {"insertion order", dict_of({{ik(2), I(20)}, {ik(1), I(10)}}), {two, one}, {twenty, ten},
       {"Tuple(Tuple([" + two + ", " + twenty + "]))", "Tuple(Tuple([" + one + ", " + ten + "]))"}},
      {"string keys", dict_of({{sk("a"), F(0.5)}, {sk("b"), S("x")}}), {"String(\"a\")", "String(\"b\")"},
       {"Constant(Float(0.5))", "String(\"x\")"},
       {"Tuple(Tuple([String(\"a\"), Constant(Float(0.5))]))", "Tuple(Tuple([String(\"b\"), String(\"x\")]))"}},
      {"pair keys", dict_of({{DictKey::tuple({PrimValue::integer(1), PrimValue::string("a")}), B(true)}}),
       {"Tuple(Tuple([" + one + ", String(\"a\")]))"}, {"Bool(true)"},
       {"Tuple(Tuple([Tuple(Tuple([" + one + ", String(\"a\")])), Bool(true)]))"}},
      // A one-component tuple key reads as its component.
      {"one-component tuple key", dict_of({{DictKey::tuple({PrimValue::integer(1)}), I(10)}}), {one}, {ten},
       {"Tuple(Tuple([" + one + ", " + ten + "]))"}},
      {"empty", dict_of({}), {}, {}, {}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(view(r.dict, DictOpKind::Keys), r.keys) << r.name;
    EXPECT_EQ(view(r.dict, DictOpKind::Values), r.values) << r.name;
    EXPECT_EQ(view(r.dict, DictOpKind::Items), r.items) << r.name;
  }
}

TEST(EvalDictViews, ANonDictionaryFailsAndAnErrorKeepsItsFrames) {
  auto t = eval_dict_op(vec({I(1)}), DictOpKind::Values);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().error.message(), "Could not convert value from tensor to Dict");
  // The conversion failure carries no frame of its own.
  EXPECT_TRUE(t.error().call_stack.frames.empty());

  CompileError carried = compile_error(CompilerError::impossible("boom"));
  // One frame is pushed before the call and one is expected after it, so the operation must hand
  // the error on without dropping or adding frames.
  carried.push(compiler_frame::EvalExpr{ast::make_fvar("d")});
  auto e = eval_dict_op(error_value(carried), DictOpKind::Keys);
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.error().error.message(), "Internal error: boom.");
  EXPECT_EQ(e.error().call_stack.frames.size(), 1u);
}

TEST(EvalDictViews, AStuckOperandRecordsTheView) {
  for (DictOpKind op : {DictOpKind::Keys, DictOpKind::Values, DictOpKind::Items}) {
    auto r = eval_dict_op(Q(0), op);
    // An operand that cannot be evaluated yet is a success holding a neutral value, not an error.
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value().kind(), ValueKind::Neutral);
    const FunctionValueNode& n = neutral_node(r.value());
    EXPECT_EQ(n.kind, FunctionValueKind::DictOp);
    EXPECT_EQ(n.op, static_cast<std::uint8_t>(op));
    // The neutral node keeps the stuck operand itself as its single operand, so the quoted
    // variable is still reachable inside it.
    ASSERT_EQ(n.operands.size(), 1u);
    EXPECT_EQ(neutral_node(n.operands[0]).kind, FunctionValueKind::QuotedVar);
  }
  EXPECT_EQ(text(eval_dict_op(Q(0), DictOpKind::Items).value()), "Neutral(_0.items())");
}

// A dictionary of n integer keys whose lookups are counted; key k holds
// 10 * k, and key `failing` holds an Error value.
struct CountingDict {
  // Both counters must stay declared above dict. Members are initialized in declaration order, and
  // the initializer of dict calls make(), which copies these pointers into its callbacks. Sharing
  // them lets copies of dict report to the same counts.
  std::shared_ptr<std::atomic<int>> key_reads = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> lookups = std::make_shared<std::atomic<int>>(0);
  DictValue dict;

  // Keys run from 0 to n - 1, so a failing of -1 matches no entry and gives a dictionary without
  // errors.
  CountingDict(std::uint64_t n, std::int64_t failing) : dict(make(n, failing)) {}

  DictValue make(std::uint64_t n, std::int64_t failing) {
    auto keys = model::DelayedArray<DictKey>::from_fn(model::ArrayDims{n}, [reads = key_reads](model::IndexView i) {
      ++*reads;
      return ik(static_cast<std::int64_t>(i[0]));
    });
    // Membership tests are not counted. The sign is checked before the cast to unsigned, so a
    // negative key is rejected as negative rather than compared as a huge number.
    auto contains = model::make_key_fn<bool>([n](const DictKey& k) {
      const auto& p = std::get<PrimValue>(k.v);
      return p.is_integer() && std::get<std::int64_t>(p.v) >= 0 &&
             static_cast<std::uint64_t>(std::get<std::int64_t>(p.v)) < n;
    });
    // This callback does no range check of its own: with n = 3, key 7 would still yield 70. Bounds
    // come from the keys array and the membership test.
    auto get = model::make_key_fn<EvalValue>([count = lookups, failing](const DictKey& k) {
      ++*count;
      const std::int64_t i = std::get<std::int64_t>(std::get<PrimValue>(k.v).v);
      // The error is returned as an ordinary value, after the lookup has been counted.
      if (i == failing) return error_value(compile_error(CompilerError::impossible("bad entry")));
      return I(10 * i);
    });
    return DictValue(std::move(keys), std::move(contains), std::move(get));
  }
};

TEST(EvalDictViews, ViewsComputeNothingUntilEnumerated) {
  // 10^12 entries: any walk of the keys at construction would not finish.
  CountingDict big(1'000'000'000'000, -1);
  for (DictOpKind op : {DictOpKind::Keys, DictOpKind::Values, DictOpKind::Items}) {
    // The counters accumulate over the three views, so each pass compares against its own starting
    // counts rather than zero.
    const int reads_before = *big.key_reads, lookups_before = *big.lookups;
    auto r = eval_dict_op(EvalValue::dict(big.dict), op);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*big.key_reads, reads_before);
    EXPECT_EQ(*big.lookups, lookups_before);
    auto it = iter(r.value().as<ValueKind::Set>());
    ASSERT_TRUE(it.ok());
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(it.value().next().has_value());
  }
  // keys() never looks a value up; values() and items() one per element read.
  EXPECT_EQ(*big.lookups, 6);
  // Three views times three next() calls make 9 key reads. values() reads keys too, since it needs
  // one for each lookup, and a total of exactly 9 also rules out reading ahead.
  EXPECT_EQ(*big.key_reads, 9);
}

TEST(EvalDictViews, AFailingValueIsItsElementsErrorInPlace) {
  // Entries 0, 1 and 2 hold 0, an error and 20. The element after the error must still be
  // delivered, so a bad entry does not end the enumeration.
  CountingDict d(3, 1);
  auto values = eval_dict_op(EvalValue::dict(d.dict), DictOpKind::Values);
  ASSERT_TRUE(values.ok());
  auto it = iter(values.value().as<ValueKind::Set>());
  ASSERT_TRUE(it.ok());
  std::vector<std::string> seen;
  while (auto x = it.value().next()) seen.push_back(x->kind() == ValueKind::Error ? "error" : text(*x));
  EXPECT_EQ(seen, (Texts{"Constant(Integer(0))", "error", "Constant(Integer(20))"}));

  // items(): the pair holds the failing value beside its key.
  auto items = eval_dict_op(EvalValue::dict(d.dict), DictOpKind::Items);
  ASSERT_TRUE(items.ok());
  auto pairs = iter(items.value().as<ValueKind::Set>());
  ASSERT_TRUE(pairs.ok());
  // nth counts from zero, so this is the entry with key 1, the failing one.
  auto second = pairs.value().nth(1);
  ASSERT_TRUE(second.has_value());
  // The optional stays in a named local, so the tuple it holds is alive while its items are read.
  const auto& pair = second->as<ValueKind::Tuple>().items();
  ASSERT_EQ(pair.size(), 2u);
  EXPECT_EQ(text(pair[0]), "Constant(Integer(1))");
  EXPECT_EQ(pair[1].kind(), ValueKind::Error);
}

}  // namespace eval_dict_views_test
}  // namespace corvane::compiler
