// Lattice laws on generated types: the join is an upper bound and the meet
// a lower bound of their operands, and both are commutative up to
// equivalence. The generator is seeded, so every run checks the same pairs.
//
// Ranges with a non-constant bound and element-of types over set
// expressions are left out: join and meet build new bound and set
// expressions for them (max, min, union, intersection), which denote the
// right values but are not equivalent in form to their operands (the join
// of a range with itself bounds it by max(n, n)). Ranges bounded by 2 and
// elements of category labels, which normalisation rewrites, are in.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "corvane_ast/printer.h"
#include "corvane_typing/lattice.h"
#include "fixtures.h"

namespace corvane::typing {
namespace lattice_laws_test {

using namespace testing;

class TypeGenerator {
 public:
  explicit TypeGenerator(std::uint32_t seed) : rng_(seed) {}

  Type type(int depth) {
    int choices = depth > 0 ? 17 : 9;
    switch (pick(choices)) {
      case 0:
        return bool_();
      case 1:
        return str();
      case 2:
        return literal();
      case 3:
        return label(pick(2) ? "C" : "D");
      case 4:
      case 5:
        return scalar(pick(2) ? Stage::Static : Stage::Dynamic, static_cast<ScalarKind>(pick(4)));
      case 6:
        return pick(2) ? slice() : bottom();
      case 7:
        return rng(int_lit(2));
      case 8:
        return elem(labels_of(pick(2) ? "C" : "D"));
      case 9:
        return Type::make(ty::Tensor{TensorSpec{shape(), L(scalar_type())}});
      case 10:
        return Type::make(ty::Jagged{JaggedSpec{shape(), L(type(depth - 1))}});
      case 11: {
        std::vector<Type> cs;
        for (int i = pick(3); i > 0; --i) cs.push_back(type(depth - 1));
        return tup(std::move(cs));
      }
      case 12:
        return set(type(depth - 1));
      case 13:
        return arr(type(depth - 1), type(depth - 1));
      case 14:
        return cmp(type(depth - 1), type(depth - 1));
      case 15:
        return pdict(type(depth - 1), type(depth - 1));
      default:
        return tdict(type(depth - 1), type(depth - 1));
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  Type scalar_type() { return scalar(pick(2) ? Stage::Static : Stage::Dynamic, static_cast<ScalarKind>(pick(4))); }
  Type literal() {
    Variants v;
    for (const char* n : {"a", "b", "c"}) {
      if (pick(2)) v.insert(Symbol::intern(n));
    }
    return Type::make(ty::LiteralString{Located<Variants>(std::move(v))});
  }
  std::vector<DimensionSpec> shape() {
    std::vector<DimensionSpec> s;
    for (int i = 1 + pick(2); i > 0; --i) {
      s.push_back(pick(2) ? DimensionSpec::inferred()
                          : DimensionSpec::specified(located_range_nat(var(pick(2) ? "N" : "M", nat()))));
    }
    return s;
  }

  std::mt19937 rng_;
};

bool at_most(const Type& a, const Type& b) {
  auto c = partial_cmp(a, b);
  return c && (*c == Ordering::Less || *c == Ordering::Equal);
}

TEST(LatticeLaws, GeneratedPairs) {
  TypeGenerator gen(20261217);
  int joins = 0, meets = 0;
  for (int i = 0; i < 4000; ++i) {
    Type a = gen.type(3);
    Type b = gen.type(3);
    // Most pairs share a variant, so that the structural rules run; a few
    // are one type with itself.
    for (int tries = 0; i % 4 != 3 && a.kind() != b.kind() && tries < 100; ++tries) b = gen.type(3);
    if (i % 16 == 0) b = a;
    const std::string pair = display(a) + " and " + display(b);

    auto j = join(a, b);
    auto j2 = join(b, a);
    ASSERT_EQ(j.has_value(), j2.has_value()) << "join of " << pair;
    if (j) {
      ++joins;
      EXPECT_TRUE(equivalent(*j, *j2)) << "join of " << pair << ": " << display(*j) << " vs " << display(*j2);
      EXPECT_TRUE(at_most(a, *j)) << "join " << display(*j) << " is not above " << display(a);
      EXPECT_TRUE(at_most(b, *j)) << "join " << display(*j) << " is not above " << display(b);
    }

    auto m = meet(a, b);
    auto m2 = meet(b, a);
    ASSERT_EQ(m.has_value(), m2.has_value()) << "meet of " << pair;
    if (m) {
      ++meets;
      EXPECT_TRUE(equivalent(*m, *m2)) << "meet of " << pair << ": " << display(*m) << " vs " << display(*m2);
      EXPECT_TRUE(at_most(*m, a)) << "meet " << display(*m) << " is not below " << display(a);
      EXPECT_TRUE(at_most(*m, b)) << "meet " << display(*m) << " is not below " << display(b);
    }
    if (HasFailure()) break;
  }
  // The generator must exercise the rules, not only produce absent results.
  EXPECT_GT(joins, 1000);
  EXPECT_GT(meets, 1000);
}

}  // namespace lattice_laws_test
}  // namespace corvane::typing
