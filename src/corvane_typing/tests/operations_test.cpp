// Binary logical resolution, the typed objective sum and difference, and
// the small type and node builders.
#include <gtest/gtest.h>

#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/logical.h"
#include "corvane_typing/objective.h"
#include "fixtures.h"

namespace corvane::typing {
namespace operations_test {

using namespace testing;
using Op = BinaryLogicalOp;

// Exactly one of `type` and `message` is meaningful in a row, and `type` decides which branch of
// the loop runs. For sets the element types are combined and wrapped again: natural joined with
// int is int, so the union is `Set[int]`, while their meet is natural, so the intersection is
// `Set[natural]`.
TEST(BinaryLogicalInstance, Table) {
  struct Case {
    const char* name;
    Type lhs;
    Type rhs;
    Op op;
    std::optional<Type> type;  // none: an error, `message`
    const char* message;
  } cases[] = {
      {"bool and", bool_(), bool_(), Op::And, bool_(), nullptr},
      {"bool or", bool_(), bool_(), Op::Or, bool_(), nullptr},
      {"bool xor", bool_(), bool_(), Op::Xor, bool_(), nullptr},
      {"bool diff", bool_(), bool_(), Op::Diff, bool_(), nullptr},
      {"union", set(nat()), set(int_()), Op::Or, set(int_()), nullptr},
      {"xor like union", set(nat()), set(int_()), Op::Xor, set(int_()), nullptr},
      {"intersection", set(nat()), set(int_()), Op::And, set(nat()), nullptr},
      {"diff like intersection", set(nat()), set(int_()), Op::Diff, set(nat()), nullptr},
      // Element types without a join (union) or a meet (intersection): the
      // element types show, not the set types.
      {"union without join", set(bool_()), set(nat()), Op::Or, std::nullopt,
       "Incompatible types: `bool` and `natural`"},
      {"intersection without meet", set(nat()), set(bool_()), Op::And, std::nullopt,
       "Incompatible types: `natural` and `bool`"},
      {"diff without meet", set(str()), set(nat()), Op::Diff, std::nullopt,
       "Incompatible types: `str` and `natural`"},
      {"bool with set", bool_(), set(nat()), Op::And, std::nullopt,
       "`logical operator &&` is not supported between types `bool` and `Set[natural]`"},
      {"set with bool", set(nat()), bool_(), Op::Or, std::nullopt,
       "`logical operator ||` is not supported between types `Set[natural]` and `bool`"},
      {"scalars", nat(), nat(), Op::Xor, std::nullopt,
       "`logical operator ^` is not supported between types `natural` and `natural`"},
      // An ElementOf is not resolved here, even over truth values.
      {"element of bools", elem(set_var("B", bool_())), bool_(), Op::Diff, std::nullopt,
       "`logical operator diff` is not supported between types `ElementOf[B]` and `bool`"},
  };
  for (const auto& c : cases) {
    auto r = binary_logical_instance(c.lhs, c.rhs, c.op, span(8));
    // This has to be an ASSERT, because the branches below read either the value and `*c.type` or
    // the error and `c.message`. A mismatch would read the side that is not there.
    ASSERT_EQ(r.ok(), c.type.has_value()) << c.name;
    if (r.ok()) {
      EXPECT_TRUE(structural_eq(r.value().first, *c.type)) << c.name;
      // The left operand alone predicts the evidence, since a row that succeeds has two bools or
      // two sets.
      EXPECT_EQ(r.value().second, c.lhs.is<ty::Bool>() ? BinaryLogicalDict::Bool : BinaryLogicalDict::Set) << c.name;
      continue;
    }
    EXPECT_EQ(r.error().error.message(), c.message) << c.name;
    // Called directly, the resolver returns its error with an empty stack. The
    // `CheckBinaryLogicalOp` frame seen when such a failure comes through `infer` is put on
    // outside this call.
    EXPECT_TRUE(r.error().call_stack.frames.empty()) << c.name;
    // Error alternatives without a `loc` member still compile here and yield an empty span, which
    // then fails the comparison with span(8).
    const SrcSpan loc = std::visit(
        [](const auto& v) -> SrcSpan {
          if constexpr (requires { v.loc; }) return v.loc;
          return SrcSpan();
        },
        r.error().error.v);
    EXPECT_EQ(loc, span(8)) << c.name;
  }
}

TEST(ObjectiveArithmetic, TypesSpansAndOperator) {
  struct Case {
    const char* name;
    Type lhs;
    Type rhs;
    Type sum;
  } cases[] = {
      {"float! + natural", dyn(ScalarKind::Float), nat(), dyn(ScalarKind::Float)},
      {"int + int", int_(), int_(), int_()},
      {"binary + int!", bin(), dyn(ScalarKind::Integer), dyn(ScalarKind::Integer)},
  };
  for (const auto& c : cases) {
    // Both pairs must have the same type for the braced list to deduce, so `add_typed` and
    // `sub_typed` need to keep identical signatures. The one `sum` column serves both: float! with
    // natural gives float! for addition and subtraction alike.
    for (auto [fn, op] : {std::pair{&add_typed, BinaryNumericOp::Add}, std::pair{&sub_typed, BinaryNumericOp::Sub}}) {
      LExpr r = fn(var("obj", c.lhs), var("t", c.rhs));
      EXPECT_TRUE(structural_eq(type_of(r), c.sum)) << c.name;
      const auto& n = r.inner.as<node::OverloadedBinaryNumeric>();
      EXPECT_EQ(n.op.inner, op) << c.name;
      // The operator gets no position of its own, even when the whole expression takes one from an
      // operand.
      EXPECT_TRUE(n.op.src_span.is_none());
      EXPECT_EQ(display(n.lhs), "obj");
      const auto& ext = ast::get<WithTypeAndDictionary>(n.ext);
      EXPECT_EQ(ext.dictionary->record_name(), "BinaryNumericDict");
      EXPECT_TRUE(ext.inner.is_default());
    }
  }
  // The objective's span wins; else the term's.
  EXPECT_EQ(add_typed(var("obj", flt(), span(1)), var("t", flt(), span(2))).src_span, span(1));
  EXPECT_EQ(add_typed(var("obj", flt()), var("t", flt(), span(2))).src_span, span(2));
  EXPECT_TRUE(sub_typed(var("obj", flt()), var("t", flt())).src_span.is_none());
  // Operand types without a numeric instance raise an exception instead of returning a failed
  // result, so a caller has to establish beforehand that the two types can be added.
  EXPECT_THROW(add_typed(var("obj", flt()), var("t", bool_())), InternalError);
}

TEST(Builders, LiteralsAndShapes) {
  struct Case {
    std::int64_t v;
    ScalarKind kind;
  } cases[] = {{0, ScalarKind::Binary}, {1, ScalarKind::Binary}, {2, ScalarKind::Natural}, {-1, ScalarKind::Integer}};
  // The kind follows the value: 0 and 1 are binary, 2 is the first natural, and a negative value
  // needs integer. The stage is static in each row.
  for (const auto& c : cases) {
    EXPECT_TRUE(structural_eq(type_of(narrowest_int_literal(c.v)), scalar(Stage::Static, c.kind))) << c.v;
  }
  // `int_literal` does not narrow: 1 is natural here, but binary from `narrowest_int_literal`.
  EXPECT_TRUE(structural_eq(type_of(int_literal(1)), nat()));
  EXPECT_TRUE(shape_index_types({}).empty());
  auto shape = shape_index_types({var("N", nat(), span(1)), var("M", nat())});
  ASSERT_EQ(shape.size(), 2u);
  EXPECT_EQ(display(shape[0]), "N");
  EXPECT_EQ(display(shape[1]), "M");
  // The index type itself has no span. The span of `N` survives one level further in, on the upper
  // bound, whereas `located_range_nat` below puts the bound's span on the range as a whole.
  EXPECT_TRUE(shape[0].type.src_span.is_none());
  EXPECT_EQ(shape[0].type.inner.as<ty::RangeNat>().upper_bound.src_span, span(1));
  EXPECT_EQ(located_range_nat(var("N", nat(), span(3))).src_span, span(3));
  Type a = arrow(L(nat(), span(1)), L(flt(), span(2)));
  EXPECT_EQ(a.as<ty::Arrow>().domain.src_span, span(1));
  EXPECT_EQ(display(a), "natural -> float");
}

}  // namespace operations_test
}  // namespace corvane::typing
