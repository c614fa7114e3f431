// Term maps: the cancellation rule, key products, canonical monomials and
// deterministic hashing.
#include "zelqa/term_map.h"

#include <gtest/gtest.h>

namespace zelqa {
namespace term_map_test {

LinearTermKey x(std::uint64_t id) { return LinearTermKey::variable(VariableID(id)); }

TEST(TermMap, AddTermCancelsExactly) {
  LinearTerms m;
  ASSERT_TRUE(add_term(m, x(1), 2.5).ok());
  ASSERT_TRUE(add_term(m, x(1), -2.5).ok());
  EXPECT_TRUE(m.empty());

  ASSERT_TRUE(sub_term(m, x(2), 1.5).ok());
  EXPECT_EQ(m.at(x(2)), -1.5);
  // A sum of -0.0 removes the term like +0.0.
  ASSERT_TRUE(add_term(m, x(3), -0.0).ok());
  ASSERT_TRUE(add_term(m, x(3), 0.0).ok());
  EXPECT_FALSE(m.contains(x(3)));
  // An overflowing sum is refused and leaves the term as it was.
  ASSERT_TRUE(add_term(m, x(4), 1e308).ok());
  EXPECT_EQ(add_term(m, x(4), 1e308).error(), CoefficientError::Infinite);
  EXPECT_EQ(m.at(x(4)), 1e308);
}

TEST(TermKeys, Products) {
  EXPECT_EQ(linear_key_product(x(5), x(3)), QuadraticTermKey::pair(VariableID(3), VariableID(5)));
  EXPECT_EQ(linear_key_product(x(4), x(4)), QuadraticTermKey::pair(VariableID(4), VariableID(4)));
  EXPECT_EQ(linear_key_product(LinearTermKey::constant(), x(2)), QuadraticTermKey::variable(VariableID(2)));
  EXPECT_EQ(linear_key_product(LinearTermKey::constant(), LinearTermKey::constant()), QuadraticTermKey::constant());

  auto pair12 = QuadraticTermKey::pair(VariableID(1), VariableID(2));
  EXPECT_EQ(monomial_product(pair12, x(1)), MonomialKey::from_ids({1, 1, 2}));
  EXPECT_EQ(monomial_product(pair12, QuadraticTermKey::constant()), MonomialKey::from_ids({1, 2}));
  EXPECT_EQ(monomial_product(x(7), pair12), monomial_product(pair12, x(7)));
}

TEST(TermKeys, MonomialsAreSortedWithRepetitions) {
  EXPECT_EQ(MonomialKey::from_ids({3, 1, 3}), MonomialKey::from_ids({1, 3, 3}));
  EXPECT_NE(MonomialKey::from_ids({3, 1, 3}), MonomialKey::from_ids({1, 3}));
  EXPECT_TRUE(MonomialKey::from_ids({}).is_constant());
  // Inline (three ids) and spilled (four and more) keys behave alike.
  PolynomialTerms m;
  ASSERT_TRUE(add_term(m, MonomialKey::from_ids({4, 3, 2, 1}), 1.0).ok());
  ASSERT_TRUE(add_term(m, MonomialKey::from_ids({1, 2, 3, 4}), 1.0).ok());
  ASSERT_TRUE(add_term(m, MonomialKey::from_ids({1, 2, 3}), 1.0).ok());
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m.at(MonomialKey::from_ids({1, 2, 3, 4})), 2.0);
}

TEST(TermKeys, UnseededFnv1aHashes) {
  TermKeyHash h;
  // FNV-1a of the eight bytes 01 00 .. 00 (the Constant variant index).
  Fnv1a expected;
  expected.word(1);
  EXPECT_EQ(h(LinearTermKey::constant()), expected.finish());
  // Offset basis and prime of 64-bit FNV-1a, over one zero byte.
  Fnv1a one_byte_check;
  EXPECT_EQ(one_byte_check.finish(), 0xcbf29ce484222325ull);
  EXPECT_EQ(h(MonomialKey::from_ids({1, 2, 3})), h(MonomialKey::from_ids({3, 2, 1})));
}

TEST(TermMap, VariableIds) {
  QuadraticTerms m;
  m.emplace(QuadraticTermKey::pair(VariableID(2), VariableID(2)), 1);
  m.emplace(QuadraticTermKey::variable(VariableID(1)), 1);
  m.emplace(QuadraticTermKey::constant(), 1);
  EXPECT_EQ(variable_ids(m), (VariableIDSet{VariableID(1), VariableID(2)}));
}

TEST(TermMap, IterationOrderDependsOnlyOnOperations) {
  auto build = [] {
    LinearTerms m;
    for (std::uint64_t i = 0; i < 1000; ++i) (void)add_term(m, x(i * 7919 % 1009), 1.0);
    for (std::uint64_t i = 0; i < 1000; i += 3) (void)add_term(m, x(i * 7919 % 1009), -1.0);
    std::vector<std::uint64_t> order;
    for (const auto& [k, c] : m) order.push_back(k.id().value);
    return order;
  };
  EXPECT_EQ(build(), build());
}

}  // namespace term_map_test
}  // namespace zelqa
