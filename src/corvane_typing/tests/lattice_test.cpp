// Join, meet, equivalence and the subtyping order at every rule boundary,
// each case in both operand orders.
#include "corvane_typing/lattice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/normalize.h"
#include "fixtures.h"

namespace corvane::typing {
namespace lattice_test {

using namespace testing;
using Opt = std::optional<Type>;

// Placeholders: N, M natural; K integer; D a dynamic natural.
LExpr N() { return var("N", nat()); }
LExpr M() { return var("M", nat()); }
LExpr K() { return var("K", int_()); }
LExpr D() { return var("D", dyn(ScalarKind::Natural)); }
// The set names come in element types that do and do not combine: elements of S_nat and S_flt join
// to Float, while elements of S_nat and S_bool have no join. The two-ElementOf rows in both tables
// depend on this difference.
LExpr S_nat() { return set_var("S", nat()); }
LExpr S_flt() { return set_var("F", flt()); }
LExpr S_bool() { return set_var("B", bool_()); }
// A name whose type is not a set: an ElementOf over it breaks an invariant.
LExpr not_a_set() { return var("A", Type::make(ty::Tensor{TensorSpec{{DimensionSpec::inferred()}, L(flt())}})); }

// The element may itself be a tensor, and this helper leaves the nesting as written. Rows about
// flattening rely on that: a tensor [N] of a tensor [M] stays a different node shape from a tensor
// [N, M] until an operation normalises it.
Type tensor(std::vector<DimensionSpec> shape, Type e) {
  return Type::make(ty::Tensor{TensorSpec{std::move(shape), L(std::move(e))}});
}
Type jagged(std::vector<DimensionSpec> shape, Type e) {
  return Type::make(ty::Jagged{JaggedSpec{std::move(shape), L(std::move(e))}});
}
DimensionSpec inf() { return DimensionSpec::inferred(); }
// A specified dimension holds a range type over its bound, not the bare bound. Tests that need a
// malformed dimension, or a span on the dimension itself, call DimensionSpec::specified directly.
DimensionSpec dim(LExpr bound) { return DimensionSpec::specified(located_range_nat(std::move(bound))); }

// The operands stay in the order given. Since results are compared structurally, max_range(N(),
// M()) and max_range(M(), N()) are different expectations, which is why the range/range rows give
// separate values for the two operand orders.
Type max_range(LExpr a, LExpr b) { return rng(bin_op(BinaryNumericOp::Max, std::move(a), std::move(b))); }
Type min_range(LExpr a, LExpr b) { return rng(bin_op(BinaryNumericOp::Min, std::move(a), std::move(b))); }
// Builds the result expected for two ElementOf types: Or for a join, And for a meet. In the rows
// of both tables set_type is the set of the joined element type, so S_nat and S_flt give
// set(flt()) even under And. Operand order is kept here too.
Type union_of(LExpr a, LExpr b, Type set_type, BinaryLogicalOp op) {
  return elem(LExpr(overloaded_binary_logical(op, std::move(a), std::move(b), std::move(set_type),
                                              make_evidence(BinaryLogicalDict::Set))));
}

// Gives just the outer kind, so two types of the same kind print alike. A failure such as "got a
// different" followed by a kind means that the difference lies deeper in the type.
std::string show(const Opt& t) { return t ? std::string(kind_name(t->kind())) : "none"; }

// Compares structure rather than equivalence, which makes the tables stricter than the subtyping
// order: a literal type with its names in another order, or a range of 2 where binary is expected,
// would fail.
void expect_same(const Opt& got, const Opt& want, const std::string& what) {
  // A failed ASSERT returns from this helper only, so the caller goes on with its next case. It
  // also guards the dereference of `want` below, which is valid only when both sides agree on
  // having a value.
  ASSERT_EQ(got.has_value(), want.has_value()) << what << ": got " << show(got) << ", want " << show(want);
  if (got) {
    EXPECT_TRUE(structural_eq(*got, *want)) << what << ": got a different " << show(got);
  }
}

// `ab` is the result for (a, b); `ba` that for (b, a).
struct LatticeCase {
  const char* name;
  Type a;
  Type b;
  // An empty value means the operation must return no type at all. That differs from a result of
  // Bottom, which is itself a type and is written out as bottom().
  Opt ab;
  Opt ba;
};

// Join and meet share this driver through a plain function pointer, so both need exactly this
// signature. The operands are passed by value, which leaves the table's own copies intact for the
// second, swapped call.
void run(const std::vector<LatticeCase>& cases, std::optional<Type> (*op)(Type, Type), const char* opname) {
  for (const auto& c : cases) {
    expect_same(op(c.a, c.b), c.ab, std::string(opname) + " " + c.name + " (a, b)");
    expect_same(op(c.b, c.a), c.ba, std::string(opname) + " " + c.name + " (b, a)");
  }
}

// Most rows expect the same type in both orders. Those that differ record operand order in the
// result: {a, b} joined with {c, a} keeps the left names and appends the new ones, giving {a, b,
// c}, while the swapped call gives {c, a, b}. Ranges do the same in their Max bound and pairs of
// ElementOf in their union.
TEST(Join, Table) {
  // Each tensor leaves a different axis inferred. The join takes the specified side on each axis,
  // so [_, N] and [M, _] give [M, N], and the elements Float and Integer join to Float. Neither
  // operand equals the result, so returning one of them would fail the row.
  Type tensor_a = tensor({inf(), dim(N())}, flt());
  Type tensor_b = tensor({dim(M()), inf()}, int_());
  // Some rows show which rule runs first. A range of 2 counts as binary, so joining it with a
  // range of N follows the range/binary rule and gives natural, not a Max bound. An element of
  // S_nat joined with Bottom gives natural rather than the ElementOf itself. Nested tensors are
  // compared as written, so ranks 1 and 2 do not join here although the Equivalence table treats
  // the same pair as equal.
  std::vector<LatticeCase> cases = {
      // Scalars: upper stage, greater kind.
      {"binary/natural!", bin(), dyn(ScalarKind::Natural), dyn(ScalarKind::Natural), dyn(ScalarKind::Natural)},
      {"int/float", int_(), flt(), flt(), flt()},
      {"float!/binary", dyn(ScalarKind::Float), bin(), dyn(ScalarKind::Float), dyn(ScalarKind::Float)},
      // Leaves, Slice and Bottom.
      {"bool/bool", bool_(), bool_(), bool_(), bool_()},
      {"bool/scalar", bool_(), bin(), std::nullopt, std::nullopt},
      {"bottom/slice", bottom(), slice(), slice(), slice()},
      {"slice/bool", slice(), bool_(), std::nullopt, std::nullopt},
      {"slice/slice", slice(), slice(), slice(), slice()},
      {"bottom/bottom", bottom(), bottom(), bottom(), bottom()},
      {"bottom/tuple", bottom(), tup({nat()}), tup({nat()}), tup({nat()})},
      {"string/string", str(), str(), str(), str()},
      {"string/bool", str(), bool_(), std::nullopt, std::nullopt},
      {"string/scalar", str(), nat(), std::nullopt, std::nullopt},
      {"comparison/bool", cmp(nat(), nat()), bool_(), std::nullopt, std::nullopt},
      // The literal type with no names is neutral, but not for Slice.
      {"empty literal/bool", lit({}), bool_(), bool_(), bool_()},
      {"empty literal/scalar", lit({}), int_(), int_(), int_()},
      {"empty literal/tuple", lit({}), tup({nat(), nat()}), tup({nat(), nat()}), tup({nat(), nat()})},
      {"empty literal/slice", lit({}), slice(), std::nullopt, std::nullopt},
      {"empty literal/label", lit({}), label("C"), label("C"), label("C")},
      // Literal names: union in operand order; String absorbs them.
      {"literal union", lit({"a", "b"}), lit({"c", "a"}), lit({"a", "b", "c"}), lit({"c", "a", "b"})},
      {"literal/string", lit({"x"}), str(), str(), str()},
      // Category labels.
      {"string/label", str(), label("C"), std::nullopt, std::nullopt},
      {"label/same label", label("C"), label("C"), label("C"), label("C")},
      {"label/other label", label("C"), label("D"), std::nullopt, std::nullopt},
      {"label/literal", label("C"), lit({"a"}), std::nullopt, std::nullopt},
      {"label/scalar", label("C"), nat(), std::nullopt, std::nullopt},
      // Ranges.
      {"range/natural", rng(N()), nat(), nat(), nat()},
      {"range/binary", rng(N()), bin(), nat(), nat()},
      {"range/float!", rng(N()), dyn(ScalarKind::Float), dyn(ScalarKind::Float), dyn(ScalarKind::Float)},
      {"range/binary! keeps the scalar's stage", rng(N()), dyn(ScalarKind::Binary), dyn(ScalarKind::Natural),
       dyn(ScalarKind::Natural)},
      {"integer-bounded range/natural", rng(K()), nat(), std::nullopt, std::nullopt},
      {"range 2/range N", rng(int_lit(2)), rng(N()), nat(), nat()},
      {"range/range", rng(N()), rng(M()), max_range(N(), M()), max_range(M(), N())},
      {"range/same range", rng(N()), rng(N()), max_range(N(), N()), max_range(N(), N())},
      {"range/bool", rng(N()), bool_(), std::nullopt, std::nullopt},
      {"range/string", rng(N()), str(), std::nullopt, std::nullopt},
      {"range/tuple", rng(N()), tup({nat()}), std::nullopt, std::nullopt},
      {"set/range", set(flt()), rng(N()), set(flt()), set(flt())},
      {"set of bool/range", set(bool_()), rng(N()), std::nullopt, std::nullopt},
      // Arrays.
      {"tensors", tensor_a, tensor_b, tensor({dim(M()), dim(N())}, flt()), tensor({dim(M()), dim(N())}, flt())},
      {"tensor ranks differ", tensor({inf()}, flt()), tensor({inf(), inf()}, flt()), std::nullopt, std::nullopt},
      {"tensor bounds differ", tensor({dim(N())}, flt()), tensor({dim(K())}, flt()), std::nullopt, std::nullopt},
      {"tensor/jagged", tensor({inf()}, flt()), jagged({inf()}, flt()), std::nullopt, std::nullopt},
      {"jagged", jagged({inf()}, nat()), jagged({dim(N())}, int_()), jagged({dim(N())}, int_()),
       jagged({dim(N())}, int_())},
      {"jagged elements without join", jagged({inf()}, nat()), jagged({inf()}, bool_()), std::nullopt, std::nullopt},
      {"nested tensor is not flattened", tensor({dim(N())}, tensor({dim(M())}, flt())),
       tensor({dim(N()), dim(M())}, flt()), std::nullopt, std::nullopt},
      // Tuples.
      {"empty tuples", tup({}), tup({}), tup({}), tup({})},
      {"tuple lengths", tup({nat(), nat()}), tup({nat(), nat(), nat()}), std::nullopt, std::nullopt},
      {"tuples", tup({nat(), flt()}), tup({int_(), bin()}), tup({int_(), flt()}), tup({int_(), flt()})},
      {"tuple second without join", tup({nat(), bool_()}), tup({nat(), nat()}), std::nullopt, std::nullopt},
      {"tuple/scalar", tup({nat()}), nat(), std::nullopt, std::nullopt},
      // Sets.
      {"sets", set(nat()), set(int_()), set(int_()), set(int_())},
      {"set of nat/set of bool", set(nat()), set(bool_()), std::nullopt, std::nullopt},
      {"set/tuple", set(nat()), tup({nat()}), std::nullopt, std::nullopt},
      {"set/bool", set(nat()), bool_(), std::nullopt, std::nullopt},
      // Arrows: domains met, codomains joined.
      {"arrows", arr(int_(), flt()), arr(nat(), int_()), arr(nat(), flt()), arr(nat(), flt())},
      {"arrow domains without meet", arr(nat(), nat()), arr(bool_(), flt()), arr(bottom(), flt()),
       arr(bottom(), flt())},
      {"arrow codomains without join", arr(nat(), nat()), arr(nat(), bool_()), std::nullopt, std::nullopt},
      // Comparisons.
      {"comparisons", cmp(nat(), bin()), cmp(int_(), nat()), cmp(int_(), nat()), cmp(int_(), nat())},
      {"comparison rhs without join", cmp(nat(), nat()), cmp(nat(), bool_()), std::nullopt, std::nullopt},
      // Dictionaries: keys met, values joined.
      {"partial dicts", pdict(int_(), nat()), pdict(nat(), flt()), pdict(nat(), flt()), pdict(nat(), flt())},
      {"total dicts", tdict(int_(), nat()), tdict(nat(), flt()), tdict(nat(), flt()), tdict(nat(), flt())},
      {"total/partial", tdict(int_(), nat()), pdict(nat(), flt()), pdict(nat(), flt()), pdict(nat(), flt())},
      {"dict keys without meet", tdict(str(), nat()), pdict(nat(), nat()), std::nullopt, std::nullopt},
      {"dict values without join", pdict(nat(), nat()), pdict(nat(), bool_()), std::nullopt, std::nullopt},
      {"partial dict/arrow", pdict(nat(), nat()), arr(nat(), nat()), std::nullopt, std::nullopt},
      // ElementOf: its set's element type, before the Bottom rules.
      {"element of/bottom", elem(S_nat()), bottom(), nat(), nat()},
      {"element of/int", elem(S_nat()), int_(), int_(), int_()},
      {"element of bools/natural", elem(S_bool()), nat(), std::nullopt, std::nullopt},
      {"element of labels/label", elem(labels_of("C")), label("C"), label("C"), label("C")},
      {"element of set(n)/natural", elem(to_set(N(), nat())), nat(), nat(), nat()},
      {"element ofs", elem(S_nat()), elem(S_flt()), union_of(S_nat(), S_flt(), set(flt()), BinaryLogicalOp::Or),
       union_of(S_flt(), S_nat(), set(flt()), BinaryLogicalOp::Or)},
      {"element ofs without join", elem(S_nat()), elem(S_bool()), std::nullopt, std::nullopt},
  };
  run(cases, &join, "join");
}

// Arrow domains and dictionary keys go the opposite way to the values: meeting nat -> flt with int
// -> nat joins the domains to int and meets the codomains to nat, giving int -> nat. If the
// domains have no join, there is no meet either.
TEST(Meet, Table) {
  // What happens when the parts have no meet depends on the container. Sets, jagged arrays,
  // comparisons, arrow codomains and dictionary values fall back to Bottom, so set(bool) with
  // set(int) gives set(bottom). Tensor elements and tuple components do not, and the whole meet is
  // empty. Shapes are strict here: an inferred axis against a specified one has no meet, though
  // the same pair of axes joins.
  std::vector<LatticeCase> cases = {
      // Scalars: lower stage, lesser kind.
      {"float!/int", dyn(ScalarKind::Float), int_(), int_(), int_()},
      {"natural!/binary!", dyn(ScalarKind::Natural), dyn(ScalarKind::Binary), dyn(ScalarKind::Binary),
       dyn(ScalarKind::Binary)},
      {"natural/float!", nat(), dyn(ScalarKind::Float), nat(), nat()},
      // Leaves, Slice and Bottom.
      {"bool/bool", bool_(), bool_(), bool_(), bool_()},
      {"bool/scalar", bool_(), bin(), std::nullopt, std::nullopt},
      {"bool/string", bool_(), str(), std::nullopt, std::nullopt},
      {"bottom/slice", bottom(), slice(), bottom(), bottom()},
      {"bottom/tuple", bottom(), tup({nat()}), bottom(), bottom()},
      {"slice/slice", slice(), slice(), slice(), slice()},
      {"slice/bool", slice(), bool_(), std::nullopt, std::nullopt},
      {"string/label", str(), label("C"), std::nullopt, std::nullopt},
      {"label/same label", label("C"), label("C"), label("C"), label("C")},
      {"label/other label", label("C"), label("D"), std::nullopt, std::nullopt},
      {"label/literal", label("C"), lit({"a"}), std::nullopt, std::nullopt},
      // Literal names: intersection in the first operand's order.
      {"literal intersection", lit({"a", "b", "c"}), lit({"c", "a"}), lit({"a", "c"}), lit({"c", "a"})},
      {"disjoint literals", lit({"a"}), lit({"b"}), lit({}), lit({})},
      {"literal/string", lit({"a"}), str(), lit({"a"}), lit({"a"})},
      // The literal type with no names absorbs, but not Slice or Bottom.
      {"empty literal/bool", lit({}), bool_(), lit({}), lit({})},
      {"empty literal/scalar", lit({}), nat(), lit({}), lit({})},
      {"empty literal/tuple", lit({}), tup({nat()}), lit({}), lit({})},
      {"empty literal/label", lit({}), label("C"), lit({}), lit({})},
      {"empty literal/slice", lit({}), slice(), std::nullopt, std::nullopt},
      {"empty literal/bottom", lit({}), bottom(), bottom(), bottom()},
      // Ranges.
      {"range/binary", rng(N()), bin(), rng(N()), rng(N())},
      {"dynamic-bounded range/binary", rng(D()), bin(), rng(D()), rng(D())},
      {"integer-bounded range/scalar", rng(K()), nat(), std::nullopt, std::nullopt},
      {"range 2/float!", rng(int_lit(2)), dyn(ScalarKind::Float), bin(), bin()},
      {"range/range", rng(N()), rng(M()), min_range(N(), M()), min_range(M(), N())},
      {"range/same range", rng(N()), rng(N()), min_range(N(), N()), min_range(N(), N())},
      {"range 2/range N", rng(int_lit(2)), rng(N()), rng(N()), rng(N())},
      {"set/range", set(flt()), rng(N()), set(nat()), set(nat())},
      {"set of bool/range", set(bool_()), rng(N()), set(bottom()), set(bottom())},
      // Sets always meet.
      {"sets", set(nat()), set(int_()), set(nat()), set(nat())},
      {"set of bool/set of scalar", set(bool_()), set(int_()), set(bottom()), set(bottom())},
      {"set/tuple", set(nat()), tup({nat()}), std::nullopt, std::nullopt},
      // Arrays.
      {"tensor inferred/specified", tensor({inf()}, flt()), tensor({dim(N())}, flt()), std::nullopt, std::nullopt},
      {"tensors", tensor({dim(N()), inf()}, flt()), tensor({dim(N()), inf()}, nat()), tensor({dim(N()), inf()}, nat()),
       tensor({dim(N()), inf()}, nat())},
      {"tensor elements without meet", tensor({inf()}, flt()), tensor({inf()}, bool_()), std::nullopt, std::nullopt},
      {"jagged elements without meet", jagged({inf()}, flt()), jagged({inf()}, bool_()), jagged({inf()}, bottom()),
       jagged({inf()}, bottom())},
      {"jagged inferred/specified", jagged({inf()}, flt()), jagged({dim(N())}, flt()), std::nullopt, std::nullopt},
      {"tensor/jagged", tensor({inf()}, flt()), jagged({inf()}, flt()), std::nullopt, std::nullopt},
      // Tuples.
      {"empty tuples", tup({}), tup({}), tup({}), tup({})},
      {"tuple lengths", tup({nat(), nat()}), tup({nat(), nat(), nat()}), std::nullopt, std::nullopt},
      {"tuples", tup({nat(), flt()}), tup({int_(), bin()}), tup({nat(), bin()}), tup({nat(), bin()})},
      {"tuple without meet", tup({nat(), flt()}), tup({nat(), bool_()}), std::nullopt, std::nullopt},
      // Arrows: domains joined, codomains met or Bottom.
      {"arrows", arr(nat(), flt()), arr(int_(), nat()), arr(int_(), nat()), arr(int_(), nat())},
      {"arrow domains without join", arr(bool_(), nat()), arr(str(), nat()), std::nullopt, std::nullopt},
      {"arrow codomains without meet", arr(nat(), bool_()), arr(nat(), nat()), arr(nat(), bottom()),
       arr(nat(), bottom())},
      // Comparisons always meet.
      {"comparisons", cmp(nat(), bool_()), cmp(int_(), nat()), cmp(nat(), bottom()), cmp(nat(), bottom())},
      // Dictionaries: keys joined, values met or Bottom.
      {"total/partial", tdict(nat(), flt()), pdict(int_(), nat()), tdict(int_(), nat()), tdict(int_(), nat())},
      {"partial dicts", pdict(nat(), flt()), pdict(int_(), bool_()), pdict(int_(), bottom()), pdict(int_(), bottom())},
      {"total dicts", tdict(nat(), flt()), tdict(int_(), nat()), tdict(int_(), nat()), tdict(int_(), nat())},
      {"dict keys without join", tdict(str(), nat()), pdict(nat(), nat()), std::nullopt, std::nullopt},
      {"dict/literal", pdict(nat(), nat()), lit({"a"}), std::nullopt, std::nullopt},
      // ElementOf, before the Bottom rules.
      {"element of/bottom", elem(S_nat()), bottom(), std::nullopt, std::nullopt},
      {"element of/int", elem(S_nat()), int_(), elem(S_nat()), elem(S_nat())},
      {"element of/bool", elem(S_nat()), bool_(), std::nullopt, std::nullopt},
      {"element of labels/label", elem(labels_of("C")), label("C"), label("C"), label("C")},
      {"element ofs", elem(S_nat()), elem(S_flt()), union_of(S_nat(), S_flt(), set(flt()), BinaryLogicalOp::And),
       union_of(S_flt(), S_nat(), set(flt()), BinaryLogicalOp::And)},
      {"element ofs without join", elem(S_nat()), elem(S_bool()), std::nullopt, std::nullopt},
  };
  // The same driver checks the swapped order, which matters most for the literal rows: {a, b, c}
  // with {c, a} gives {a, c}, and the swapped call gives {c, a}.
  run(cases, &meet, "meet");
}

// Every pair of scalars: the join takes the upper stage and the greater
// kind, the meet the lower ones, and the order is the product order.
TEST(Lattice, ScalarGrid) {
  // The expected values below come from comparing the enumerators themselves, so this test relies
  // on Static ordering before Dynamic, and on Binary, Natural, Integer, Float ordering in that
  // sequence. Changing the declaration order of either enum changes what is expected here.
  const Stage stages[] = {Stage::Static, Stage::Dynamic};
  const ScalarKind kinds[] = {ScalarKind::Binary, ScalarKind::Natural, ScalarKind::Integer, ScalarKind::Float};
  // Two stages and four kinds give 8 scalars and 64 ordered pairs. Both operand orders already
  // occur among them, so no swapped call is needed.
  for (Stage s1 : stages) {
    for (ScalarKind k1 : kinds) {
      for (Stage s2 : stages) {
        for (ScalarKind k2 : kinds) {
          Type a = scalar(s1, k1);
          Type b = scalar(s2, k2);
          // With equal stages both expressions yield that one stage, so ties need no case of their
          // own.
          Stage up = s1 < s2 ? s2 : s1;
          Stage down = s1 < s2 ? s1 : s2;
          expect_same(join(a, b), scalar(up, std::max(k1, k2)), "scalar join " + display(a) + ", " + display(b));
          expect_same(meet(a, b), scalar(down, std::min(k1, k2)), "scalar meet " + display(a) + ", " + display(b));
          // Stays empty when stage and kind pull in opposite directions. Static Float against
          // dynamic Binary is lower in stage but higher in kind, and their join, dynamic Float, is
          // neither of the two.
          std::optional<Ordering> order;
          // Equality has to be tested first, because an equal pair also satisfies the <=
          // conditions of the next branch and would be taken for Less.
          if (s1 == s2 && k1 == k2) {
            order = Ordering::Equal;
          } else if (s1 <= s2 && k1 <= k2) {
            order = Ordering::Less;
          } else if (s1 >= s2 && k1 >= k2) {
            order = Ordering::Greater;
          }
          EXPECT_EQ(partial_cmp(a, b), order) << display(a) << ", " << display(b);
          // For scalars equivalence is plain identity of stage and kind, so static Natural and
          // dynamic Natural are not equivalent although they are ordered.
          EXPECT_EQ(equivalent(a, b), s1 == s2 && k1 == k2) << display(a) << ", " << display(b);
        }
      }
    }
  }
}

TEST(Meet, ElementOfOverEmptySetMeetsBottom) {
  // The set's element type is Bottom, unlike S_nat in the Meet table, whose ElementOf has no meet
  // with Bottom. Here the element type already lies within Bottom.
  Type e = elem(set_var("E", bottom()));
  // The expected result is the ElementOf itself, not the Bottom operand, so the type keeps its
  // reference to the set.
  expect_same(meet(e, bottom()), e, "element of an empty set with Bottom");
}

TEST(JoinMeet, ElementOfWithoutSetTypeIsInternalError) {
  // The message is built with the same display function instead of being spelled out, so it
  // follows changes in how types print, while the fixed wording around it must match exactly.
  const std::string expected = "internal error: entered unreachable code: ElementOf[" + display(not_a_set()) +
                               "] must wrap a set type, but got: " + display(type_of(not_a_set()));
  // The braced list lets both operations run through one body. It compiles only while join and
  // meet have the same signature and neither is overloaded, since the element type is deduced from
  // the two addresses.
  for (auto op : {&join, &meet}) {
    // Bottom is the other operand on purpose. A rule that answered for Bottom before looking at
    // the ElementOf would return a type and hide the broken invariant, so both positions must
    // raise the error.
    for (bool swapped : {false, true}) {
      Type a = elem(not_a_set());
      try {
        (void)(swapped ? op(bottom(), a) : op(a, bottom()));
        // Reached only if the call returned normally. Any exception other than InternalError
        // leaves the test body and is reported by the test framework.
        ADD_FAILURE() << "no internal error";
      } catch (const InternalError& e) {
        // `expected` is a std::string, so this compares the characters of the message and not two
        // pointers.
        EXPECT_EQ(e.what(), expected);
      }
    }
  }
  // Two such ElementOf types simply have no join: the union does not resolve.
  EXPECT_FALSE(join(elem(not_a_set()), elem(not_a_set())).has_value());
}

TEST(Join, BuiltPartsHaveNoSpanButReturnedOperandsKeepTheirs) {
  // Only the element carries a span. Joining the set with itself still builds a new set, so even
  // identical operands lose the element's position.
  Type s = set_of(L(flt(), span(3)));
  auto j = join(s, s);
  ASSERT_TRUE(j);
  EXPECT_TRUE(j->as<ty::Set>().element.src_span.is_none());
  // Equal labels take the other path: the join hands back an operand, here the left one, with its
  // span 4 intact. The right label is made without a span argument, so returning that one would be
  // noticed.
  auto l = join(label("C", span(4)), label("C"));
  ASSERT_TRUE(l);
  EXPECT_EQ(l->as<ty::CategoryLabel>().name.src_span, span(4));
  // Both inputs have a position, 1 and 2, and the joined type belongs to neither, so the result is
  // expected to have none even though the types are equal.
  auto jt = join_types(L(flt(), span(1)), L(flt(), span(2)));
  ASSERT_TRUE(jt);
  EXPECT_TRUE(jt->src_span.is_none());
  // The built bound: Max(u, v), recording u's type, without a span; the
  // operands keep theirs.
  auto r = join(rng(var("N", nat(), span(5))), rng(M()));
  ASSERT_TRUE(r);
  // This reference, and `max` below, point into the type held by `r`, so `r` has to stay alive and
  // unchanged until the last check.
  const LExpr& bound = r->as<ty::RangeNat>().upper_bound;
  EXPECT_TRUE(bound.src_span.is_none());
  const auto& max = bound.inner.as<node::OverloadedBinaryNumeric>();
  EXPECT_EQ(max.op.inner, BinaryNumericOp::Max);
  // The left operand of Max is the left range's bound, as its span 5 shows. The same order is what
  // the range/range rows of the Join table expect.
  EXPECT_EQ(max.lhs.src_span, span(5));
  EXPECT_TRUE(structural_eq(type_of(bound), nat()));
}

TEST(JoinAll, FoldsFromTheLast) {
  // join_all(c, [a, b]) is join(join(c, b), a): literal names show the order.
  auto j = join_all(lit({"c"}), {lit({"a"}), lit({"b"})});
  expect_same(j, lit({"c", "b", "a"}), "join_all");
  expect_same(join_all(rng(N()), {}), rng(N()), "join_all of nothing is the start, not normalised");
  // The fold takes Integer first, and Natural joined with Integer is Integer. That has no join
  // with Bool, so one failing step makes the whole result empty.
  EXPECT_FALSE(join_all(nat(), {bool_(), int_()}).has_value());
  // The two components fold separately but in the same order. The first goes {k}, {k, b}, {k, b,
  // a}; the second goes Natural, then Integer from the last pair, and stays Integer when Binary is
  // joined.
  auto p = join_all_pairs({lit({"k"}), nat()}, {{lit({"a"}), bin()}, {lit({"b"}), int_()}});
  ASSERT_TRUE(p);
  EXPECT_TRUE(structural_eq(p->first, lit({"k", "b", "a"})));
  EXPECT_TRUE(structural_eq(p->second, int_()));
  // The first components join without trouble, but Natural and Bool do not, and a failure in one
  // component discards the pair.
  EXPECT_FALSE(join_all_pairs({nat(), nat()}, {{nat(), bool_()}}).has_value());
}

struct EquivCase {
  const char* name;
  Type a;
  Type b;
  // A single flag serves both operand orders, because equivalence must be symmetric.
  bool equivalent;
};

// Equivalence looks through forms that the structural comparison keeps apart. A range over 1 + 1
// counts as binary, nested tensors flatten outer axes first, and an element of the set made from N
// equals the range of N. It has limits: N + 0 is not reduced to N, and a tensor of jagged arrays
// is not flattened.
TEST(Equivalence, Table) {
  // The dictionary rows mark a narrow rule. A total dictionary with keys from a range of N and
  // Bottom as its value type is equivalent to Bottom. With Bottom as the key type too, or with a
  // partial dictionary, it is not, since a dictionary with no entries can still exist.
  std::vector<EquivCase> cases = {
      {"literal order", lit({"a", "b"}), lit({"b", "a"}), true},
      {"literal subset", lit({"a", "b"}), lit({"a", "b", "c"}), false},
      {"empty literal/bottom", lit({}), bottom(), true},
      {"literal/bottom", lit({"a"}), bottom(), false},
      {"bottom/bottom", bottom(), bottom(), true},
      {"total dict of nothing/bottom", tdict(rng(N()), bottom()), bottom(), true},
      {"total dict over nothing/bottom", tdict(bottom(), bottom()), bottom(), false},
      {"partial dict of nothing/bottom", pdict(nat(), bottom()), bottom(), false},
      {"bottom/bool", bottom(), bool_(), false},
      {"range 2/binary", rng(int_lit(2)), bin(), true},
      {"range 1+1/binary", rng(bin_op(BinaryNumericOp::Add, int_lit(1), int_lit(1))), bin(), true},
      {"range 3/natural", rng(int_lit(3)), nat(), false},
      {"range N/element of set(N)", rng(N()), elem(to_set(N(), nat())), true},
      {"range D/element of set(D), D dynamic", rng(D()), elem(to_set(D(), nat())), true},
      {"range N/element of set(M)", rng(N()), elem(to_set(M(), nat())), false},
      {"range N/element of S", rng(N()), elem(S_nat()), false},
      {"range N/range N at another span", rng(N()), rng(var("N", nat(), span(9))), true},
      {"range N/range N + 0", rng(N()), rng(bin_op(BinaryNumericOp::Add, N(), int_lit(0))), false},
      {"natural/int", nat(), int_(), false},
      {"natural/natural!", nat(), dyn(ScalarKind::Natural), false},
      {"bool/bool", bool_(), bool_(), true},
      {"string/literal", str(), lit({"a"}), false},
      {"slice/slice", slice(), slice(), true},
      {"label/label", label("C"), label("C", span(2)), true},
      {"label/other label", label("C"), label("D"), false},
      {"element of labels/label", elem(labels_of("C")), label("C"), true},
      {"nested tensors flatten", tensor({dim(N())}, tensor({dim(M())}, flt())), tensor({dim(N()), dim(M())}, flt()),
       true},
      {"nested tensor order", tensor({dim(N())}, tensor({dim(K())}, flt())), tensor({dim(K()), dim(N())}, flt()),
       false},
      {"tensor of jagged is not flattened", tensor({dim(N())}, jagged({dim(M())}, flt())),
       tensor({dim(N()), dim(M())}, flt()), false},
      {"jagged nested", jagged({inf()}, jagged({inf()}, flt())), jagged({inf(), inf()}, flt()), true},
      {"inferred/specified", tensor({inf()}, flt()), tensor({dim(N())}, flt()), false},
      {"tensor/jagged", tensor({inf()}, flt()), jagged({inf()}, flt()), false},
      {"empty tuples", tup({}), tup({}), true},
      {"tuple prefix", tup({nat()}), tup({nat(), nat()}), false},
      {"tuple of range 2/binary", tup({rng(int_lit(2))}), tup({bin()}), true},
      {"sets", set(rng(int_lit(2))), set(bin()), true},
      {"arrows", arr(nat(), flt()), arr(nat(), int_()), false},
      {"comparisons", cmp(nat(), flt()), cmp(nat(), flt()), true},
      {"partial/total", pdict(nat(), flt()), tdict(nat(), flt()), false},
      {"element ofs through identity set conversion", elem(to_set(S_nat(), nat(), true)), elem(S_nat()), true},
      {"element ofs through non-identity set conversion", elem(to_set(S_nat(), nat(), false)), elem(S_nat()), false},
      {"element ofs of different sets", elem(S_nat()), elem(set_var("T", nat())), false},
  };
  // The cases do not stop at a failure, so one run reports each row and direction that disagrees.
  for (const auto& c : cases) {
    EXPECT_EQ(equivalent(c.a, c.b), c.equivalent) << c.name << " (a, b)";
    EXPECT_EQ(equivalent(c.b, c.a), c.equivalent) << c.name << " (b, a)";
  }
}

struct OrderCase {
  const char* name;
  Type a;
  Type b;
  std::optional<Ordering> order;  // of a relative to b
};

// Gives the order expected once the operands are swapped, so each row states only one direction.
std::optional<Ordering> flip(std::optional<Ordering> o) {
  // Equal reads the same both ways, and unordered operands stay unordered when swapped. The empty
  // check must come first because the right side dereferences the value.
  if (!o || *o == Ordering::Equal) return o;
  return *o == Ordering::Less ? Ordering::Greater : Ordering::Less;
}

// The rows agree with reading the order off the join: a is below b when their join is b. For int
// -> nat and nat -> flt the join is nat -> flt, so the first is Less although its domain is the
// wider one. For dynamic Natural and static Float the join is dynamic Float, a third type, so they
// are unordered.
TEST(PartialCmp, Table) {
  // Ranges need care with their bounds. A range of N is below natural but unordered against
  // binary, because that join is natural. A range of the integer K has no join with natural or
  // float and so has no order with them, even though K is itself a number.
  std::vector<OrderCase> cases = {
      {"natural < int", nat(), int_(), Ordering::Less},
      {"binary < natural!", bin(), dyn(ScalarKind::Natural), Ordering::Less},
      {"int! / natural", dyn(ScalarKind::Integer), nat(), Ordering::Greater},
      {"same", flt(), flt(), Ordering::Equal},
      {"no join", bool_(), nat(), std::nullopt},
      {"join is a third type", dyn(ScalarKind::Natural), flt(), std::nullopt},
      {"bottom < anything", bottom(), set(nat()), Ordering::Less},
      {"empty literal < bool", lit({}), bool_(), Ordering::Less},
      {"literal < string", lit({"a"}), str(), Ordering::Less},
      {"literal < wider literal", lit({"a"}), lit({"a", "b"}), Ordering::Less},
      {"range N < natural", rng(N()), nat(), Ordering::Less},
      {"range 2 = binary", rng(int_lit(2)), bin(), Ordering::Equal},
      // A range against the scalars its axis checks ask about, with bounds
      // of each form: a name, a literal, a name of another kind, a compound.
      {"range N / binary", rng(N()), bin(), std::nullopt},
      {"range N < natural!", rng(N()), dyn(ScalarKind::Natural), Ordering::Less},
      {"range N < float", rng(N()), flt(), Ordering::Less},
      {"range 2 < natural", rng(int_lit(2)), nat(), Ordering::Less},
      {"range 3 < int!", rng(int_lit(3)), dyn(ScalarKind::Integer), Ordering::Less},
      {"range D < natural!", rng(D()), dyn(ScalarKind::Natural), Ordering::Less},
      {"range K / natural", rng(K()), nat(), std::nullopt},
      {"range K / float", rng(K()), flt(), std::nullopt},
      {"range max(N, M) < natural", max_range(N(), M()), nat(), Ordering::Less},
      {"element of S < int", elem(S_nat()), int_(), Ordering::Less},
      {"set(n) element = range", elem(to_set(N(), nat())), rng(N()), Ordering::Equal},
      {"slice/bottom", slice(), bottom(), Ordering::Greater},
      {"tensor elements", tensor({dim(N())}, nat()), tensor({dim(N())}, flt()), Ordering::Less},
      {"inferred and specified axes are unordered", tensor({dim(N())}, nat()), tensor({inf()}, flt()), std::nullopt},
      {"arrow contravariance", arr(int_(), nat()), arr(nat(), flt()), Ordering::Less},
      {"partial < ... total", tdict(int_(), nat()), pdict(nat(), flt()), Ordering::Less},
      {"tuples", tup({nat(), bin()}), tup({int_(), flt()}), Ordering::Less},
      {"label/string", label("C"), str(), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(partial_cmp(c.a, c.b), c.order) << c.name << " (a, b)";
    // Running the swapped call against the flipped value catches a rule that handles only one
    // operand position, such as a range on the left but not on the right.
    EXPECT_EQ(partial_cmp(c.b, c.a), flip(c.order)) << c.name << " (b, a)";
  }
}

TEST(IsDynamic, Table) {
  // The answer depends on the scalars a type is built from, not on the expressions inside it. A
  // tensor with dynamic elements is dynamic, while a dynamic bound in a dimension or a range does
  // not count. An ElementOf follows the element type of its set, so the same form appears with
  // both answers.
  struct Case {
    const char* name;
    Type t;
    bool dynamic;
  } cases[] = {
      {"static scalar", flt(), false},
      {"dynamic scalar", dyn(ScalarKind::Binary), true},
      {"tuple with a dynamic set", tup({flt(), set(dyn(ScalarKind::Binary))}), true},
      {"empty tuple", tup({}), false},
      {"tensor of dynamic", tensor({inf()}, dyn(ScalarKind::Float)), true},
      {"tensor with a dynamic dimension bound", tensor({dim(D())}, flt()), false},
      {"arrow from dynamic", arr(dyn(ScalarKind::Float), bool_()), true},
      {"comparison", cmp(flt(), dyn(ScalarKind::Float)), true},
      {"dict value", tdict(nat(), dyn(ScalarKind::Float)), true},
      {"range with dynamic bound", rng(D()), false},
      {"element of a dynamic set", elem(set_var("X", dyn(ScalarKind::Natural))), true},
      {"element of a static set", elem(S_nat()), false},
      {"bool", bool_(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_dynamic(c.t), c.dynamic) << c.name;
}

TEST(Dimensions, CombineAndShapes) {
  // Lenient: an inferred side yields; strict: it does not.
  auto l = combine_lenient(inf(), dim(N()));
  ASSERT_TRUE(l);
  EXPECT_FALSE(l->is_inferred());
  EXPECT_TRUE(combine_lenient(dim(N()), inf()).has_value());
  EXPECT_TRUE(combine_lenient(inf(), inf())->is_inferred());
  // Under the strict rule an inferred axis matches only another inferred one. This is why the Meet
  // table has no result for a tensor [_] against a tensor [N].
  EXPECT_FALSE(combine_strict(inf(), dim(N())).has_value());
  EXPECT_FALSE(combine_strict(dim(N()), inf()).has_value());
  EXPECT_TRUE(combine_strict(inf(), inf())->is_inferred());
  // Two specified axes with different bounds fail under both rules; leniency covers inferred axes
  // only.
  EXPECT_FALSE(combine_lenient(dim(N()), dim(K())).has_value());
  EXPECT_FALSE(combine_strict(dim(N()), dim(K())).has_value());
  // Two equivalent specified dimensions keep the first, with its span.
  auto kept = combine_strict(DimensionSpec::specified(L(rng(N()), span(7))), dim(N()));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->type.src_span, span(7));

  EXPECT_TRUE(shapes_equal({}, {}));
  EXPECT_FALSE(shapes_equal({dim(N())}, {dim(N()), dim(M())}));
  EXPECT_FALSE(shapes_equal({inf()}, {dim(N())}));
  EXPECT_TRUE(meet_shapes({inf(), dim(N())}, {inf(), dim(N())}).has_value());
  // Axis 1 agrees, but axis 0 is inferred on one side and M on the other, and a single failing
  // axis makes the whole meet empty. The same two shapes join successfully just below.
  EXPECT_FALSE(meet_shapes({inf(), dim(N())}, {dim(M()), dim(N())}).has_value());
  auto js = join_shapes({inf(), dim(N())}, {dim(M()), dim(N())});
  ASSERT_TRUE(js);
  // Axis 0 combined an inferred dimension with M, so the joined shape must carry the specified
  // one.
  EXPECT_FALSE((*js)[0].is_inferred());
  // The shapes agree on their common first axis, so this fails on rank alone. Shapes of different
  // length are not padded.
  EXPECT_FALSE(join_shapes({dim(M())}, {dim(M()), dim(K())}).has_value());
}

TEST(Dimensions, Length) {
  struct Case {
    const char* name;
    DimensionSpec d;
    // Empty means the conversion must fail, and then `from` is the expected description of the
    // rejected value. Rows that succeed put a null pointer there, which is not read because the
    // loop moves on before using it.
    std::optional<std::uint64_t> length;
    const char* from;
  } cases[] = {
      {"literal 3", dim(int_lit(3)), 3, nullptr},
      {"literal 3.0", dim(float_lit(3.0)), 3, nullptr},
      {"literal 3.5", dim(float_lit(3.5)), std::nullopt,
       "a range whose upper bound is not a constant non-negative integer"},
      {"placeholder", dim(N()), std::nullopt, "a range whose upper bound is not a constant non-negative integer"},
      {"1 + 2", dim(bin_op(BinaryNumericOp::Add, int_lit(1), int_lit(2))), std::nullopt,
       "a range whose upper bound is not a constant non-negative integer"},
      {"inferred", inf(), std::nullopt, "inferred dimension"},
      {"not a range", DimensionSpec::specified(L(nat())), std::nullopt, "a non-range type"},
  };
  // The bound must already be a literal: 3 and 3.0 both give 3, but 1 + 2 is rejected, since no
  // folding happens here, unlike in the equivalence check where 1 + 1 counts as 2.
  for (const auto& c : cases) {
    auto r = dimension_length(c.d);
    // This ASSERT sits in the test body, so a failure ends the whole test and not just the current
    // case. It protects both branches below, which read either the value or the error.
    ASSERT_EQ(r.ok(), c.length.has_value()) << c.name;
    if (r.ok()) {
      EXPECT_EQ(r.value(), *c.length) << c.name;
      continue;
    }
    // Every failing row is expected to produce this one error alternative. If another were stored,
    // std::get would throw and the test would fail there.
    const auto& e = std::get<conv::CouldNotConvertValue>(r.error().v);
    EXPECT_EQ(e.from, c.from) << c.name;
    // The target named in the error depends on the dimension: "usize" for an inferred one, and the
    // longer wording for a specified one, whether its bound is unsuitable or its type is not a
    // range.
    EXPECT_EQ(e.to, std::string(c.d.is_inferred() ? "usize" : "an array dimension (a non-negative integer)")) << c.name;
  }
}

TEST(Lattice, DeepTypesStopWithAClearErrorInsteadOfOverflowing) {
  Type t = nat();
  // Each pass wraps the previous type in one more set, giving 100000 levels, far above the limit
  // of 2000 named in the message below. The loop builds the type without recursion.
  for (int i = 0; i < 100000; ++i) t = set(t);
  try {
    (void)join(t, t);
    // Both operands are the same type object, so the join must walk into it to reach the limit. A
    // shortcut for identical operands would return a type and land here.
    ADD_FAILURE() << "no error";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "a type nested more than 2000 levels deep is beyond the subtyping operations");
  }
  // Just below the limit the recursion fits on the stack (instrumented
  // builds use far larger frames and stop with the error instead).
#if !defined(__SANITIZE_ADDRESS__)
  Type shallow = nat();
  // 1990 sets around the scalar stay just under the limit of 2000 while still using nearly the
  // full permitted recursion. Raising the limit, or enlarging the stack frames of the join, calls
  // for checking this depth again.
  for (int i = 0; i < 1990; ++i) shallow = set(shallow);
  EXPECT_TRUE(join(shallow, shallow).has_value());
#endif
  // Normalisation and is_dynamic walk with explicit stacks and manage it.
  Type n = normalize(t, kStandardPasses);
  // Nothing in the type needs rewriting, so the result must be the original node and not an equal
  // copy.
  EXPECT_TRUE(n.same_node(t));
  // The innermost scalar is static Natural, so the answer false requires walking through all the
  // levels; no dynamic part lets the search end early.
  EXPECT_FALSE(is_dynamic(t));
}

// Two scalars are ordered without normal forms; the same scalars as the
// elements of one-axis tensors go the general way (normal forms, a join
// of the elements), and every pair must come out the same.
TEST(Lattice, ScalarsCompareAsTheirTensorsDo) {
  std::vector<Type> scalars;
  for (Stage mode : {Stage::Static, Stage::Dynamic}) {
    for (ScalarKind kind : {ScalarKind::Binary, ScalarKind::Natural, ScalarKind::Integer, ScalarKind::Float})
      scalars.push_back(scalar(mode, kind));
  }
  // Covers all 64 ordered pairs of the 8 scalars, including each scalar with itself.
  for (const Type& a : scalars) {
    for (const Type& b : scalars) {
      const std::string what = display(a) + " against " + display(b);
      // Both tensors have the same single inferred axis, so the shapes always combine and the
      // outcome rests on the elements alone. With an inferred axis against a specified one, the
      // pair could become unordered for reasons unrelated to the scalars.
      EXPECT_EQ(partial_cmp(a, b), partial_cmp(tensor({inf()}, a), tensor({inf()}, b))) << what;
      EXPECT_EQ(equivalent(a, b), equivalent(tensor({inf()}, a), tensor({inf()}, b))) << what;
      // The subtype test is checked along with the two others so that the short path for scalars
      // cannot drift from the general one in any of the three answers.
      EXPECT_EQ(is_subtype(a, b), is_subtype(tensor({inf()}, a), tensor({inf()}, b))) << what;
    }
  }
}

}  // namespace lattice_test
}  // namespace corvane::typing
