// Seeded random arithmetic functions over a small vocabulary, so that equal
// trees turn up often: copies agree with their originals in every walk, and
// equality, hashing and the debug form agree with each other.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "corvane_zelqa_compiler/functions/function_conversion.h"

namespace corvane::compiler {
namespace random_function_test {

using AF = ArithmeticFunction;
using ast::BinaryNumericOp;
using ast::UnaryNumericOp;

std::uint64_t hash_of(const AF& a) {
  Hasher h;
  hash_function(h, a);
  return h.finish();
}

AF random_leaf(std::mt19937_64& rng) {
  static const double kFloats[] = {0.0, -0.0, 1.0, 2.5, -3.0, NAN, 1e-17, 0.5};
  switch (rng() % 3) {
    case 0: return AF::dec_var(DecisionVarId(rng() % 3));
    case 1: return AF::constant(Number(static_cast<std::int64_t>(rng() % 4) - 1));
    default: return AF::constant(Number(kFloats[rng() % 8]));
  }
}

AF random_function(std::mt19937_64& rng, int depth) {
  if (depth == 0 || rng() % 4 == 0) return random_leaf(rng);
  if (rng() % 5 == 0) {
    static const UnaryNumericOp kOps[] = {UnaryNumericOp::Neg, UnaryNumericOp::Abs, UnaryNumericOp::Sqrt,
                                          UnaryNumericOp::Floor};
    return AF::unary_op(random_function(rng, depth - 1), kOps[rng() % 4]);
  }
  const auto op = static_cast<BinaryNumericOp>(rng() % 8);
  AF lhs = random_function(rng, depth - 1);
  AF rhs = random_function(rng, depth - 1);
  auto built = AF::binary_op(op, lhs, rhs);
  // An integer remainder by zero is a failure of its own: keep the node.
  if (!built.ok()) return AF::assoc_op(op, std::move(lhs), std::move(rhs));
  return std::move(built).value();
}

std::string conversion_text(const AF& f) {
  auto r = into_zelqa_function(f);
  if (!r.ok()) return "error: " + r.error().message();
  return "ok: " + r.value().to_string();
}

TEST(RandomFunctions, CopiesAgreeWithTheirOriginals) {
  std::mt19937_64 rng(20261218);
  for (int i = 0; i < 2000; ++i) {
    AF original = random_function(rng, 5);
    AF copy = original;
    ASSERT_TRUE(copy == original) << ast::debug(original);
    EXPECT_EQ(hash_of(copy), hash_of(original));
    EXPECT_EQ(ast::debug(copy), ast::debug(original));
    EXPECT_EQ(ast::debug(copy, true), ast::debug(original, true));
    EXPECT_EQ(conversion_text(copy), conversion_text(original)) << ast::debug(original);
  }
}

TEST(RandomFunctions, EqualityHashAndDebugFormAgree) {
  std::mt19937_64 rng(7);
  std::vector<AF> pool;
  for (int i = 0; i < 600; ++i) pool.push_back(random_function(rng, 2));
  int equal_pairs = 0;
  for (std::size_t i = 0; i < pool.size(); ++i) {
    for (std::size_t j = 0; j < pool.size(); ++j) {
      const bool equal = pool[i] == pool[j];
      EXPECT_EQ(equal, pool[j] == pool[i]);
      if (ast::debug(pool[i]) == ast::debug(pool[j])) {
        EXPECT_TRUE(equal) << ast::debug(pool[i]);
      }
      if (!equal) continue;
      EXPECT_EQ(hash_of(pool[i]), hash_of(pool[j])) << ast::debug(pool[i]) << " vs " << ast::debug(pool[j]);
      if (i != j) ++equal_pairs;
    }
  }
  // The vocabulary is small enough that many distinct trees are equal.
  EXPECT_GT(equal_pairs, 1000);
}

}  // namespace random_function_test
}  // namespace corvane::compiler
