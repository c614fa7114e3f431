// Equality and hashing of evaluated values: the rules by variant, and a
// seeded property check over random values.
#include "corvane_zelqa_compiler/values/value_equality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/operations/logical_eval.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"

namespace corvane::compiler {
namespace value_equality_test {

using namespace testing_values;

// Fixes when two evaluated values count as equal and requires equal values to hash alike. Fixed
// tables and small builders state the rules for numbers, containers, stuck operations, lambdas and
// dictionaries. Lambdas are compared by what they return for a fresh quoted variable, so closures
// built separately can be equal. The last test draws values from a seeded generator and checks
// reflexivity, symmetry and agreement of the hashes. Each draw advances the generator's state, so
// adding or moving a draw changes the values after it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A tensor whose element function must never run.
EvalValue untouchable(model::ArrayDims dims) {
  // Building the tensor does not run the function, so the throw fires only if a comparison or hash
  // asks for an element. Shape [2, 0] has none to ask for, and [2, 3] against [3, 2] must be
  // settled by the shapes, although both hold six elements.
  return EvalValue::tensor(TensorValue::from_fn(std::move(dims), [](model::IndexView) -> EvalValue {
    throw InternalError("an element was computed");
  }));
}

// Numbers compare by value across integer and float, but a boolean is not a number.
// 9007199254740993 is 2^53 + 1, which no double can hold; it rounds to 2^53 and so equals that
// float.
TEST(ValueEquality, RulesByVariant) {
  struct Row {
    EvalValue a;
    EvalValue b;
    bool equal;
  };
  // These two differ in both category and message and are still expected to be equal, so the hash
  // must not depend on what an error says.
  const EvalValue err1 = error_value(compile_error(CompilerError::impossible("one")));
  const EvalValue err2 = error_value(compile_error(CompilerError::conversion(typing::ConversionError::divide_by_zero("7"))));
  // Structure counts, not meaning: a range and a tensor set with the members 0, 1, 2 differ, a
  // missing slice step is not a step of 1, and a roll without an axis is not a roll on axis 0. The
  // name of a lambda's parameter does not count.
  const Row rows[] = {
      {I(1), F(1.0), true},
      {F(kNaN), F(-kNaN), true},
      {F(kNaN), I(5), false},
      {I(5), F(kNaN), false},
      {F(0.0), F(-0.0), true},
      {I(9007199254740993), F(9007199254740992.0), true},  // the integer's nearest double
      {I(1), B(true), false},
      {S("ab"), S("ab"), true},
      {S("ab"), S("abc"), false},
      {err1, err2, true},
      {T({I(1), err1}), T({I(1), err1}), true},
      {T({I(1)}), T({I(1), I(2)}), false},
      {T({I(1), S("a")}), T({F(1.0), S("a")}), true},
      {untouchable({2, 0}), untouchable({2, 0}), true},
      {untouchable({2, 3}), untouchable({3, 2}), false},
      {iota({2, 3}), iota({2, 3}), true},
      {iota({3}), vec({I(0), I(1), I(3)}), false},
      {EvalValue::set(set::range(0, 3)), EvalValue::set(set::from_tensor(TensorValue::from_vec({I(0), I(1), I(2)}))),
       false},
      {EvalValue::set(set::range(0, 3)), EvalValue::set(set::range(0, 3)), true},
      {EvalValue::slice(I(1), std::nullopt, std::nullopt), EvalValue::slice(I(1), std::nullopt, I(1)), false},
      {EvalValue::slice(I(1), std::nullopt, F(2.0)), EvalValue::slice(F(1.0), std::nullopt, I(2)), true},
      {EvalValue::option(std::nullopt), EvalValue::option(std::nullopt), true},
      {EvalValue::option(I(1)), EvalValue::option(std::nullopt), false},
      {EvalValue::comparison(I(1), ComparisonOp::Leq, I(2)), EvalValue::comparison(I(1), ComparisonOp::Lt, I(2)), false},
      {EvalValue::comparison(I(1), ComparisonOp::Leq, I(2)), EvalValue::comparison(F(1.0), ComparisonOp::Leq, I(2)),
       true},
      {EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(1))),
       EvalValue::function(ArithmeticFunction::dec_var(DecisionVarId(1))), true},
      {identity_lambda(), identity_lambda(Symbol::intern("y")), true},
      {identity_lambda(), plus_lambda(0), false},
      {plus_lambda(2), plus_lambda(2), true},
      {plus_lambda(2), plus_lambda(3), false},
      {identity_lambda(), Q(0), false},
      {Q(0), Q(0), true},
      {Q(0), Q(1), false},
      {EvalValue::neutral(fv::roll(Side::LeftStuck, Q(0), I(1), std::nullopt)),
       EvalValue::neutral(fv::roll(Side::LeftStuck, Q(0), I(1), 0)), false},
      {EvalValue::neutral(fv::binary_numeric(Side::LeftStuck, ast::BinaryNumericOp::Add, Q(0), I(1))),
       EvalValue::neutral(fv::binary_numeric(Side::LeftStuck, ast::BinaryNumericOp::Add, Q(0), F(1.0))), true},
      {EvalValue::neutral(fv::binary_numeric(Side::LeftStuck, ast::BinaryNumericOp::Add, Q(0), Q(0))),
       EvalValue::neutral(fv::binary_numeric(Side::BothStuck, ast::BinaryNumericOp::Add, Q(0), Q(0))), false},
  };
  // Both orders are tried because an asymmetric rule could pass in one direction, for example NaN
  // against an integer.
  for (const auto& row : rows) {
    EXPECT_EQ(value_eq(row.a, row.b), row.equal) << text(row.a) << " vs " << text(row.b);
    EXPECT_EQ(value_eq(row.b, row.a), row.equal) << text(row.b) << " vs " << text(row.a);
    if (row.equal) {
      // The hash has to follow the loosest equality: I(1) and F(1.0), or 0.0 and -0.0, differ in
      // kind or bits but must hash alike. Unequal rows are not checked, as collisions are allowed.
      EXPECT_EQ(value_hash(row.a), value_hash(row.b)) << text(row.a);
    }
  }
}

TEST(ValueEquality, StuckLogicalOperationsCompareTheirDeferredOperands) {
  auto op = [](std::string_view name, ast::BinaryLogicalOp kind) {
    // The left operand is stuck and the right one stays an unevaluated expression. A new one is
    // built on each call, so equality here cannot rest on both sides sharing one object.
    return EvalValue::neutral(
        fv::logical_op(Q(0), make_deferred_expr(ast::make_fvar(name)), kind));
  };
  EXPECT_TRUE(value_eq(op("y", ast::BinaryLogicalOp::And), op("y", ast::BinaryLogicalOp::And)));
  EXPECT_EQ(value_hash(op("y", ast::BinaryLogicalOp::And)), value_hash(op("y", ast::BinaryLogicalOp::And)));
  EXPECT_FALSE(value_eq(op("y", ast::BinaryLogicalOp::And), op("z", ast::BinaryLogicalOp::And)));
  EXPECT_FALSE(value_eq(op("y", ast::BinaryLogicalOp::And), op("y", ast::BinaryLogicalOp::Or)));
}

TEST(ValueEquality, NestedLambdasCompareAtTheirOwnLevels) {
  // λx. λy. x and λx. λy. y differ; each is equal to a copy built alike.
  auto outer_param = [] {
    // The inner closure holds x by value, because it is applied after the outer application has
    // returned.
    return EvalValue::lam(make_closure([](EvalValue x) {
      return EvalValue::lam(make_closure([x](EvalValue) { return x; }));
    }));
  };
  // The outer argument is ignored, so the result depends on the inner parameter alone.
  auto inner_param = [] {
    return EvalValue::lam(make_closure([](EvalValue) { return identity_lambda(); }));
  };
  EXPECT_TRUE(value_eq(outer_param(), outer_param()));
  EXPECT_TRUE(value_eq(inner_param(), inner_param()));
  // This fails if both levels are opened with the same variable: each body would then be Q(0).
  // With Q(0) outside and Q(1) inside, the bodies are Q(0) and Q(1).
  EXPECT_FALSE(value_eq(outer_param(), inner_param()));
  // Unequal values may share a hash in general; this pair is expected to differ, which shows that
  // the level of a parameter enters the hash.
  EXPECT_NE(value_hash(outer_param()), value_hash(inner_param()));
  // The inner application sees the outer parameter at level 0 and its own
  // at level 1.
  const EvalValue body = outer_param().as<ValueKind::Lam>().apply(Q(0)).as<ValueKind::Lam>().apply(Q(1));
  EXPECT_TRUE(value_eq(body, Q(0)));
}

TEST(ValueEquality, DictionariesCompareEntryByEntryInOrder) {
  auto dict = [](std::vector<std::pair<std::int64_t, EvalValue>> entries) {
    // Entries keep the order in which they are inserted, and that order is part of the value: keys
    // 1, 2 and keys 2, 1 with the same contents are unequal below.
    model::DictMap<EvalValue> map;
    for (auto& [k, v] : entries) map.insert({model::DictKey::prim(model::PrimValue::integer(k)), v});
    return EvalValue::dict(DictValue::from_map(std::move(map)));
  };
  // Entry values follow the usual rules, so 1 and 1.0 under the same key match.
  EXPECT_TRUE(value_eq(dict({{1, I(1)}, {2, S("b")}}), dict({{1, F(1.0)}, {2, S("b")}})));
  EXPECT_EQ(value_hash(dict({{1, I(1)}, {2, S("b")}})), value_hash(dict({{1, F(1.0)}, {2, S("b")}})));
  EXPECT_FALSE(value_eq(dict({{1, I(1)}, {2, S("b")}}), dict({{2, S("b")}, {1, I(1)}})));
  EXPECT_FALSE(value_eq(dict({{1, I(1)}}), dict({{1, I(2)}})));
  EXPECT_FALSE(value_eq(dict({{1, I(1)}}), dict({})));
}

// Random values from a small domain, so that equal values built apart are
// common: numbers of both kinds (NaN, ±0.0, integral floats), strings,
// tuples, small tensors, ranges, sets mapped by lambdas, and lambdas.
class ValueGen {
 public:
  explicit ValueGen(std::uint64_t seed) : rng_(seed) {}

  // Depth limits direct nesting: at 0 only the first six cases can be drawn, and tuples and
  // options pass on depth - 1.
  EvalValue value(int depth) {
    switch (pick(depth > 0 ? 9 : 6)) {
      case 0:
        // Gives -1 to 2. The cast comes before the subtraction so that a draw of 0 becomes -1 in
        // signed arithmetic. The range overlaps the floats below, which produces equal pairs of
        // mixed kind.
        return I(static_cast<std::int64_t>(pick(4)) - 1);
      case 1: {
        static const double floats[] = {0.0, -0.0, 1.0, -1.0, 2.0, 0.5, kNaN};
        return F(floats[pick(7)]);
      }
      case 2: {
        static const char* strings[] = {"", "a", "b", "ab"};
        return S(strings[pick(4)]);
      }
      case 3:
        return B(pick(2) == 1);
      case 4:
        return lambda();
      case 5: {
        // The start is 0 or 1 and the end 0 to 2, so a range whose end lies before its start, such
        // as 1 to 0, is drawn too.
        SetValue range = set::range(pick(2), pick(3));
        if (pick(2) == 0) return EvalValue::set(std::move(range));
        // A mapped set carries its lambda, which brings lambda comparison and hashing inside sets.
        return EvalValue::set(set::map(lambda().as<ValueKind::Lam>(), std::move(range)));
      }
      case 6: {
        std::vector<EvalValue> items;
        const std::size_t n = pick(3);
        for (std::size_t i = 0; i < n; ++i) items.push_back(value(depth - 1));
        return T(std::move(items));
      }
      case 7: {
        std::vector<EvalValue> items;
        const std::size_t n = pick(3);
        // Elements are drawn at depth 0, so a tensor does not directly hold tuples, options or
        // other tensors, though it can hold lambdas and sets.
        for (std::size_t i = 0; i < n; ++i) items.push_back(value(0));
        return vec(std::move(items));
      }
      default:
        return EvalValue::option(pick(2) == 0 ? std::nullopt : std::optional<EvalValue>(value(depth - 1)));
    }
  }

  // The four forms use few constants, so two independent draws often behave alike. plus_lambda(0)
  // still differs from the identity, because adding 0 to a quoted variable stays a stuck addition.
  EvalValue lambda() {
    switch (pick(4)) {
      case 0:
        return identity_lambda();
      case 1:
        return plus_lambda(static_cast<std::int64_t>(pick(2)));
      case 2: {
        // This can come back to lambda() without lowering any depth. A draw at depth 0 uses a
        // lambda with chance 1/6 + 1/12, and this case is then chosen 1 time in 4, so another
        // round happens about 1 time in 16 and the recursion soon ends.
        const EvalValue c = value(0);
        return EvalValue::lam(make_closure([c](EvalValue) { return c; }));
      }
      default: {
        const EvalValue c = I(static_cast<std::int64_t>(pick(2)));
        return EvalValue::lam(make_closure([c](EvalValue x) { return T({std::move(x), c}); }));
      }
    }
  }

 private:
  // Returns 0 to n - 1; n must not be 0, since the remainder would be undefined.
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
  std::mt19937_64 rng_;
};

TEST(ValueEquality, PropertiesOverSeededRandomValues) {
  // A fixed seed makes a failing value come up again on the next run of the same build.
  ValueGen gen(20261218);
  std::vector<EvalValue> values;
  for (int i = 0; i < 3000; ++i) values.push_back(gen.value(3));
  std::size_t equal_pairs = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const EvalValue& a = values[i];
    // Reflexivity has to hold for NaN as well, unlike the built-in comparison of doubles.
    EXPECT_TRUE(value_eq(a, a)) << text(a);
    const EvalValue copy = a;
    EXPECT_TRUE(value_eq(a, copy)) << text(a);
    EXPECT_EQ(value_hash(a), value_hash(copy));
    // Each value against a few others: symmetry, and equal values hash alike.
    for (std::size_t step : {1u, 7u, 31u, 101u}) {
      // The index wraps so that the last values have partners too: i = 2999 with step 7 gives 6.
      // Each step is below 3000, so a value is not paired with its own position.
      const EvalValue& b = values[(i + step) % values.size()];
      const bool ab = value_eq(a, b);
      EXPECT_EQ(ab, value_eq(b, a)) << text(a) << " vs " << text(b);
      if (ab) {
        ++equal_pairs;
        EXPECT_EQ(value_hash(a), value_hash(b)) << text(a) << " vs " << text(b);
      }
    }
  }
  // The domain is small enough that many distinct builds compare equal.
  EXPECT_GT(equal_pairs, 200u);

  // Lambdas are equal exactly when their applications to a fresh
  // variable are.
  std::size_t equal_lambdas = 0;
  for (int i = 0; i < 2000; ++i) {
    const EvalValue f = gen.lambda();
    const EvalValue g = gen.lambda();
    const Lambda& lf = f.as<ValueKind::Lam>();
    const Lambda& lg = g.as<ValueKind::Lam>();
    // The 1 is the level for the next fresh variable. Q(0) is already used by the bodies, so a
    // lambda inside a result must be opened with Q(1), or its parameter would be confused with the
    // outer one.
    const bool applied = value_eq(lf.apply(Q(0)), lg.apply(Q(0)), 1);
    EXPECT_EQ(value_eq(f, g), applied) << text(f) << " vs " << text(g);
    if (applied) {
      ++equal_lambdas;
      EXPECT_EQ(value_hash(f), value_hash(g)) << text(f) << " vs " << text(g);
    }
  }
  // Without enough equal pairs, the hash comparison above would hardly run and the test would
  // prove little.
  EXPECT_GT(equal_lambdas, 100u);
}

}  // namespace value_equality_test
}  // namespace corvane::compiler
