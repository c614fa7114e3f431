// Constant integer values, each type transform, the three pass lists, and
// the bottom-up walk that applies them.
#include "corvane_typing/normalize.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/lattice.h"
#include "fixtures.h"

namespace corvane::typing {
namespace normalize_test {

using namespace testing;
using Op = BinaryNumericOp;

// The limits are not symmetric: `-kMin` and `kMin / -1` would both be `kMax + 1`, which does not
// fit, so the rows that negate `kMin` or divide it by -1 expect no value.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

LExpr N() { return var("N", nat()); }
LExpr b(Op op, std::int64_t x, std::int64_t y) { return bin_op(op, int_lit(x), int_lit(y)); }

TEST(ConstIntegerValue, Table) {
  struct Case {
    const char* name;
    LExpr e;
    // An empty value stands for several outcomes alike: an operand that is not a constant integer,
    // an operation that is not folded (`sqrt`), a zero divisor, a negative exponent, and a result
    // outside 64 bits.
    std::optional<std::int64_t> value;
  } cases[] = {
      {"literal", int_lit(2), 2},
      {"1 + 1", b(Op::Add, 1, 1), 2},
      {"5 / 2", b(Op::Div, 5, 2), 2},
      {"max(1, 2)", b(Op::Max, 1, 2), 2},
      {"min(1, 2)", b(Op::Min, 1, 2), 1},
      {"abs(-2)", un_op(UnaryNumericOp::Abs, int_lit(-2)), 2},
      {"-(-2)", un_op(UnaryNumericOp::Neg, int_lit(-2)), 2},
      {"annotated 2", annotated(int_lit(2), nat()), 2},
      {"name", N(), std::nullopt},
      {"float 2.0", float_lit(2.0), std::nullopt},
      {"sqrt(4)", un_op(UnaryNumericOp::Sqrt, int_lit(4)), std::nullopt},
      {"2 / 0", b(Op::Div, 2, 0), std::nullopt},
      {"2 % 0", b(Op::Rem, 2, 0), std::nullopt},
      {"-7 / 2", b(Op::Div, -7, 2), -3},
      {"-7 % 2", b(Op::Rem, -7, 2), -1},
      {"7 / -2", b(Op::Div, 7, -2), -3},
      {"7 % -2", b(Op::Rem, 7, -2), 1},
      {"min / -1", b(Op::Div, kMin, -1), std::nullopt},
      {"min % -1", b(Op::Rem, kMin, -1), std::nullopt},
      {"-min", un_op(UnaryNumericOp::Neg, int_lit(kMin)), std::nullopt},
      {"abs(min)", un_op(UnaryNumericOp::Abs, int_lit(kMin)), std::nullopt},
      {"max + 1", b(Op::Add, kMax, 1), std::nullopt},
      {"min - 1", b(Op::Sub, kMin, 1), std::nullopt},
      {"max * 2", b(Op::Mul, kMax, 2), std::nullopt},
      {"2 ** 62", b(Op::Pow, 2, 62), std::int64_t{1} << 62},
      {"2 ** 63", b(Op::Pow, 2, 63), std::nullopt},
      {"(-2) ** 63", b(Op::Pow, -2, 63), kMin},
      {"2 ** 64", b(Op::Pow, 2, 64), std::nullopt},
      {"0 ** 0", b(Op::Pow, 0, 0), 1},
      {"7 ** 0", b(Op::Pow, 7, 0), 1},
      {"2 ** -1", b(Op::Pow, 2, -1), std::nullopt},
      // The whole exponent counts, not its low 32 bits: 2 ** (2^32 + 1)
      // overflows rather than giving 2, and 2 ** 2^32 rather than giving 1.
      {"2 ** (2^32 + 1)", b(Op::Pow, 2, (std::int64_t{1} << 32) + 1), std::nullopt},
      {"2 ** 2^32", b(Op::Pow, 2, std::int64_t{1} << 32), std::nullopt},
      {"(-1) ** (2^32 + 1)", b(Op::Pow, -1, (std::int64_t{1} << 32) + 1), -1},
      {"1 ** max", b(Op::Pow, 1, kMax), 1},
      {"0 ** max", b(Op::Pow, 0, kMax), 0},
      {"left absent", bin_op(Op::Add, N(), int_lit(1)), std::nullopt},
      {"right absent", bin_op(Op::Add, int_lit(1), N()), std::nullopt},
  };
  // Division rounds towards zero and the remainder takes the sign of the left operand: -7 / 2 is
  // -3 and -7 % 2 is -1, so that -3 * 2 + -1 gives -7 back. For powers the signed result decides,
  // so 2 ** 63 has no value while (-2) ** 63 is exactly `kMin`.
  for (const auto& c : cases) EXPECT_EQ(const_integer_value(c.e), c.value) << c.name;
}

TEST(ConstIntegerValue, MillionDeepChain) {
  // ((1 + 1) + 1) + ... as a Python loop builds it.
  LExpr e = int_lit(0);
  // The chain leans left, with 1000000 additions over the literal 0, so the expected value equals
  // the number of rounds. Evaluating it with one nested call per level would need a million stack
  // frames. Moving `e` hands the tree built so far to the new node.
  for (int i = 0; i < 1000000; ++i) e = bin_op(Op::Add, std::move(e), int_lit(1));
  EXPECT_EQ(const_integer_value(e), 1000000);
}

struct PassCase {
  const char* name;
  TypePass pass;
  Type in;
  std::optional<Type> out;  // none: the pass does not fire
};

// Each pass is called directly on one type, without the walk or its rounds, so a row shows what
// that pass does alone. The element of `set(N)`, for instance, becomes `rng(N)` and goes no
// further.
TEST(Transforms, EachPass) {
  PassCase cases[] = {
      {"range 1+1 to binary", &range_two_to_binary, rng(b(Op::Add, 1, 1)), bin()},
      {"range 3 stays", &range_two_to_binary, rng(int_lit(3)), std::nullopt},
      {"range N stays", &range_two_to_binary, rng(N()), std::nullopt},
      {"overflowing bound stays", &range_two_to_binary, rng(b(Op::Pow, 2, 64)), std::nullopt},
      {"not a range", &range_two_to_binary, nat(), std::nullopt},
      {"any range to natural", &range_nat_to_natural, rng(int_lit(2)), nat()},
      {"natural pass on a scalar", &range_nat_to_natural, bin(), std::nullopt},
      {"labels to label", &element_of_labels_to_category_label, elem(labels_of("Color")), label("Color")},
      {"other element of", &element_of_labels_to_category_label, elem(set_var("S", nat())), std::nullopt},
      {"resolve element of", &resolve_element_of, elem(set_var("S", tup({nat(), flt()}))), tup({nat(), flt()})},
      {"resolve on a scalar", &resolve_element_of, nat(), std::nullopt},
      {"set(N) to range", &element_of_natural_set_to_range, elem(to_set(N(), nat())), rng(N())},
      {"set(binary) to range", &element_of_natural_set_to_range, elem(to_set(var("b", bin()), nat())),
       rng(var("b", bin()))},
      {"set(dynamic natural) stays", &element_of_natural_set_to_range,
       elem(to_set(var("D", dyn(ScalarKind::Natural)), nat())), std::nullopt},
      {"set(int) stays", &element_of_natural_set_to_range, elem(to_set(var("K", int_()), int_())), std::nullopt},
      {"set(S) of a set stays", &element_of_natural_set_to_range, elem(to_set(set_var("S", nat()), nat(), true)),
       std::nullopt},
  };
  for (const auto& c : cases) {
    // The pass rewrites its argument in place, so it gets a copy and `c.in` stays available for
    // the comparisons.
    Type t = c.in;
    bool fired = c.pass(t);
    EXPECT_EQ(fired, c.out.has_value()) << c.name;
    const Type& want = c.out ? *c.out : c.in;
    EXPECT_TRUE(structural_eq(t, want)) << c.name;
    // Equal structure is not enough when nothing fired: a pass that rebuilds an equal type and
    // returns false fails here.
    if (!fired) {
      EXPECT_TRUE(t.same_node(c.in)) << c.name << ": an idle pass leaves the node alone";
    }
  }
}

TEST(Transforms, LabelHasNoSpanAndRangeKeepsTheBoundsSpan) {
  Type t = elem(labels_of("Color"));
  ASSERT_TRUE(element_of_labels_to_category_label(t));
  EXPECT_TRUE(t.as<ty::CategoryLabel>().name.src_span.is_none());
  EXPECT_EQ(t.as<ty::CategoryLabel>().name.inner.str(), "Color");
  // Span 4 belongs to the variable inside the set expression, and the new range has to carry it
  // over as the span of its bound.
  Type r = elem(to_set(var("N", nat(), span(4)), nat()));
  ASSERT_TRUE(element_of_natural_set_to_range(r));
  EXPECT_EQ(r.as<ty::RangeNat>().upper_bound.src_span, span(4));
}

TEST(Transforms, ResolveElementOfOfANonSetIsInternalError) {
  LExpr a = var("A", Type::make(ty::Tensor{TensorSpec{{DimensionSpec::inferred()}, L(flt())}}));
  Type t = elem(a);
  // The exception is caught by hand because its text is compared too. `ADD_FAILURE` covers the
  // path on which nothing is thrown, which would otherwise pass silently.
  try {
    resolve_element_of(t);
    ADD_FAILURE() << "no internal error";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()), "internal error: entered unreachable code: ElementOf[" + display(a) +
                                         "] must wrap a set type, but got: " + display(type_of(a)));
  }
}

struct ListCase {
  const char* name;
  Type in;
  Type standard;
  Type lattice;
  Type index;
};

// Take the element of `set(2)`: the standard list turns it into `rng(2)` and then into binary, the
// lattice list leaves it as it is, and the index list ends at binary too. `rng(3)` becomes
// `natural` under the index list, so there the rule for a bound of 2 must win over the general
// range rule.
TEST(Normalize, PassLists) {
  LExpr two = int_lit(2);
  ListCase cases[] = {
      {"range 2", rng(int_lit(2)), bin(), bin(), bin()},
      {"range 1+1", rng(b(Op::Add, 1, 1)), bin(), bin(), bin()},
      {"range 3", rng(int_lit(3)), rng(int_lit(3)), rng(int_lit(3)), nat()},
      {"range N", rng(N()), rng(N()), rng(N()), nat()},
      // set(2): to a range and then to binary in the same round.
      {"element of set(2)", elem(to_set(int_lit(2), nat())), bin(), elem(to_set(int_lit(2), nat())), bin()},
      {"element of set(N)", elem(to_set(N(), nat())), rng(N()), elem(to_set(N(), nat())), nat()},
      {"element of set(D), D dynamic", elem(to_set(var("D", dyn(ScalarKind::Natural)), nat())),
       elem(to_set(var("D", dyn(ScalarKind::Natural)), nat())), elem(to_set(var("D", dyn(ScalarKind::Natural)), nat())),
       nat()},
      {"element of labels", elem(labels_of("C")), label("C"), label("C"), label("C")},
      {"element of S", elem(set_var("S", int_())), elem(set_var("S", int_())), elem(set_var("S", int_())), int_()},
      {"tuple", tup({elem(labels_of("C")), rng(int_lit(2)), rng(int_lit(3))}),
       tup({label("C"), bin(), rng(int_lit(3))}), tup({label("C"), bin(), rng(int_lit(3))}),
       tup({label("C"), bin(), nat()})},
      {"set of labels", set(elem(labels_of("C"))), set(label("C")), set(label("C")), set(label("C"))},
      {"arrow", arr(rng(b(Op::Add, 1, 1)), bool_()), arr(bin(), bool_()), arr(bin(), bool_()), arr(bin(), bool_())},
      {"dict", tdict(rng(int_lit(2)), rng(int_lit(3))), tdict(bin(), rng(int_lit(3))), tdict(bin(), rng(int_lit(3))),
       tdict(bin(), nat())},
      {"comparison", cmp(rng(int_lit(3)), rng(int_lit(2))), cmp(rng(int_lit(3)), bin()), cmp(rng(int_lit(3)), bin()),
       cmp(nat(), bin())},
      // Array specs are payload, never entered.
      {"tensor of labels", Type::make(ty::Tensor{TensorSpec{{DimensionSpec::inferred()}, L(elem(labels_of("C")))}}),
       Type::make(ty::Tensor{TensorSpec{{DimensionSpec::inferred()}, L(elem(labels_of("C")))}}),
       Type::make(ty::Tensor{TensorSpec{{DimensionSpec::inferred()}, L(elem(labels_of("C")))}}),
       Type::make(ty::Tensor{TensorSpec{{DimensionSpec::inferred()}, L(elem(labels_of("C")))}})},
      // A resolved element type is not walked again: its inner range stays.
      {"resolved tuple keeps its inner range", elem(set_var("S", tup({rng(N())}))), elem(set_var("S", tup({rng(N())}))),
       elem(set_var("S", tup({rng(N())}))), tup({rng(N())})},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(structural_eq(normalize(c.in, kStandardPasses), c.standard)) << c.name << " (standard)";
    EXPECT_TRUE(structural_eq(normalize(c.in, kLatticePasses), c.lattice)) << c.name << " (lattice)";
    EXPECT_TRUE(structural_eq(normalize(c.in, kIndexPasses), c.index)) << c.name << " (index)";
    EXPECT_TRUE(normalize(c.in, {}).same_node(c.in)) << c.name << " (no passes)";
    // Normalising a standard result again must change nothing. Only the standard list is held to
    // this: the index result `tup({rng(N())})` in the last row still has a range that a second
    // walk with the same list would turn into `natural`.
    EXPECT_TRUE(structural_eq(normalize(c.standard, kStandardPasses), c.standard)) << c.name << " (idempotent)";
  }
}

TEST(Normalize, ComponentsKeepTheirSpans) {
  // The first two components change and the third does not. A rewritten component keeps the span
  // of its place in the tuple, and the untouched one must keep its node as well.
  Type t = tuple_of({L(elem(labels_of("C")), span(1)), L(rng(int_lit(2)), span(2)), L(nat(), span(3))});
  Type n = normalize(t, kStandardPasses);
  const auto& cs = n.as<ty::Tuple>().components;
  ASSERT_EQ(cs.size(), 3u);
  EXPECT_EQ(cs[0].src_span, span(1));
  EXPECT_EQ(cs[1].src_span, span(2));
  EXPECT_EQ(cs[2].src_span, span(3));
  EXPECT_TRUE(cs[2].inner.same_node(t.as<ty::Tuple>().components[2].inner));
  // normalize_standard leaves its input alone.
  Type copy = t;
  (void)normalize_standard(t);
  EXPECT_TRUE(copy.same_node(t));
}

TEST(Normalize, RoundsRunEveryPassLastFirstUntilQuiet) {
  // A recording list shows the order of the passes inside a round and that
  // rounds repeat until one in which nothing fires.
  static std::vector<int>* log = nullptr;
  // The passes below have no captures, so the only locals they can reach are static ones. `calls`
  // is an ordinary local and is therefore written through the static pointer `log`.
  std::vector<int> calls;
  log = &calls;
  static int budget = 0;
  // Assigned here because the initialiser of a static local runs only once per process; a repeated
  // run of the test has to start from 2 again.
  budget = 2;
  TypePass first = [](Type&) {
    log->push_back(1);
    return false;
  };
  // Fires twice and then goes quiet: `budget--` yields 2, 1 and 0, so the calls return true, true
  // and false.
  TypePass second = [](Type&) {
    log->push_back(2);
    return budget-- > 0;
  };
  TypePass list[] = {first, second};
  (void)normalize(nat(), list);
  // Three rounds on a single leaf. Each round calls the last pass first and still calls the other
  // after it has fired; the third round, in which nothing fires, ends the loop.
  EXPECT_EQ(calls, (std::vector<int>{2, 1, 2, 1, 2, 1}));
  // `calls` is about to go out of scope while `log` outlives it, so the pointer is cleared.
  log = nullptr;
}

TEST(TypeLayer, ProjectMapEmbed) {
  Type t = arr(rng(int_lit(2)), nat());
  std::vector<std::string> seen;
  TypeLayer layer = TypeLayer::project(t);
  ASSERT_EQ(layer.slots().size(), 2u);
  // The layer is given up with `std::move`, so `layer` must not be used after this. The function
  // sees each direct child once, the domain before the result, and `embed` puts the answers back
  // into an arrow.
  Type back = std::move(layer)
                  .map_children([&](Type x) {
                    seen.emplace_back(kind_name(x.kind()));
                    return x.is<ty::RangeNat>() ? bin() : x;
                  })
                  .embed();
  EXPECT_EQ(seen, (std::vector<std::string>{"RangeNat", "Scalar"}));
  EXPECT_TRUE(structural_eq(back, arr(bin(), nat())));
  // Embedding an untouched projection gives the same node back.
  EXPECT_TRUE(TypeLayer::project(t).embed().same_node(t));
  EXPECT_TRUE(TypeLayer::project(nat()).slots().empty());
}

TEST(Normalize, DeeplyNestedTypes) {
  Type t = rng(int_lit(2));
  for (int i = 0; i < 200000; ++i) t = set(t);
  Type n = normalize(t, kLatticePasses);
  const Type* p = &n;
  int depth = 0;
  // Counting the levels checks that the walk neither lost nor added a set among the 200000, and a
  // loop keeps the test itself from recursing that deep. What is left at the bottom must be the
  // range 2 turned into binary.
  while (const auto* s = p->dyn<ty::Set>()) {
    p = &s->element.inner;
    ++depth;
  }
  EXPECT_EQ(depth, 200000);
  EXPECT_TRUE(structural_eq(*p, bin()));
}

}  // namespace normalize_test
}  // namespace corvane::typing
