// Element types of sets at their edges: range bounds that read as two only
// through constant integer arithmetic, truncated division in that
// arithmetic, and enumerate's single error shape and its result spans.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_ast/debug.h"
#include "corvane_ast/printer.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_typing/normalize.h"
#include "corvane_typing/overload_enumerate.h"
#include "corvane_typing/set_iteration.h"
#include "fixtures.h"

namespace corvane::typing {
namespace element_types_test {

using namespace testing;
using Op = BinaryNumericOp;
using Names = std::vector<std::string>;

// Builds an operation on two integer literals. Through bin_op the node takes the type of the left
// literal, so that type says nothing about the value: 6 - 4 is typed as 6 is, and a reader of the
// bound has to compute the 2 itself.
LExpr b(Op op, std::int64_t x, std::int64_t y) { return bin_op(op, int_lit(x), int_lit(y)); }

// A range whose bound comes to 2 holds just 0 and 1, which is why it can normalize to binary. For
// example, -7 % 3 + 3 is -1 + 3 = 2 under truncated remainder. N - N stays as it is even though
// both operands are one name, because a variable is not a constant, and sqrt(4) stays because a
// square root is outside the integer arithmetic that is read.
TEST(ElementTypes, RangeBoundsReadThroughConstantArithmetic) {
  struct Case {
    const char* name;
    LExpr bound;
    bool binary;
  } cases[] = {
      {"6 - 4", b(Op::Sub, 6, 4), true},
      {"min(2, 3)", b(Op::Min, 2, 3), true},
      {"-(-2)", un_op(UnaryNumericOp::Neg, int_lit(-2)), true},
      {"(1 + 1) * 1", bin_op(Op::Mul, b(Op::Add, 1, 1), int_lit(1)), true},
      {"-7 % 3 + 3", bin_op(Op::Add, b(Op::Rem, -7, 3), int_lit(3)), true},
      {"x[0]", ast::make_subscript(var("x", nat()), int_lit(0)), false},
      {"N - N", bin_op(Op::Sub, var("N", nat()), var("N", nat())), false},
      {"sqrt(4)", un_op(UnaryNumericOp::Sqrt, int_lit(4)), false},
  };
  for (const auto& c : cases) {
    const Type r = rng(c.bound);
    const Type n = normalize_standard(r);
    if (c.binary) {
      EXPECT_TRUE(structural_eq(n, bin())) << c.name << ": " << display(n);
    } else {
      // An unread bound must give back the very same node. Node identity is stricter than
      // structural equality, so rebuilding an equal range would fail here.
      EXPECT_TRUE(n.same_node(r)) << c.name << ": " << display(n);
    }
  }
}

// Quotient and remainder have to agree: -7 = 3 * -2 + -1, so the results are -2 and -1, where
// flooring would give -3 and 2. The remainder takes the sign of the dividend, hence 7 % -3 is 1. A
// zero divisor has no value at all, which is distinct from the value 0 of 0 % 5.
TEST(ElementTypes, ConstantDivisionTruncatesTowardZero) {
  struct Case {
    const char* name;
    LExpr e;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"-7 % 3", b(Op::Rem, -7, 3), -1}, {"7 % -3", b(Op::Rem, 7, -3), 1}, {"-7 / 3", b(Op::Div, -7, 3), -2},
      {"1 / 0", b(Op::Div, 1, 0), std::nullopt}, {"1 % 0", b(Op::Rem, 1, 0), std::nullopt},
      {"0 % 5", b(Op::Rem, 0, 5), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(const_integer_value(c.e), c.value) << c.name;
}

// The expected second component is read from the iteration check on the same operand, not written
// out, so the two resolvers are held to agree for a set, a range, a set of tuples and a tensor.
TEST(ElementTypes, EnumeratePairsThePositionWithTheIterationsElement) {
  const LExpr n = var("N", nat());
  const Type floats = Type::make(ty::Tensor{TensorSpec{{DimensionSpec::inferred()}, L(flt())}});
  // With the set of tuples the element is itself a tuple, and it must stay nested as the second of
  // exactly two components instead of being flattened into three.
  for (const Type& operand : {set(flt()), rng(n), set(tup({nat(), str()})), floats}) {
    auto r = resolve_enumerate(operand, span(3));
    ASSERT_TRUE(r.ok()) << display(operand);
    auto it = typing_check_set_iteration(operand, span(3));
    ASSERT_TRUE(it.ok());
    // The evidence is the iteration's; the element is the iteration's element.
    EXPECT_TRUE(r.value().second == it.value().second) << display(operand);
    const Type& result = r.value().first;
    ASSERT_TRUE(result.is<ty::Set>());
    const LType& pair = result.as<ty::Set>().element;
    // The operand was checked at a real span, yet the pair and both its components are synthesized
    // types and must carry no source span.
    EXPECT_TRUE(pair.src_span.is_none());
    ASSERT_TRUE(pair.inner.is<ty::Tuple>());
    const auto& cs = pair.inner.as<ty::Tuple>().components;
    // Fatal on purpose: the lines below index cs[0] and cs[1].
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_TRUE(structural_eq(cs[0].inner, nat()));
    EXPECT_TRUE(cs[0].src_span.is_none());
    EXPECT_TRUE(cs[1].src_span.is_none());
    EXPECT_TRUE(structural_eq(cs[1].inner, it.value().first.as<ty::Set>().element.inner)) << display(operand);
  }
}

TEST(ElementTypes, EnumerateRefusalsHaveOneShape) {
  // A tuple whose second component does not iterate fails deep inside the
  // iteration with several frames; enumerate reports its own error only.
  const Type nested = tup({set(nat()), str()});
  auto deep = typing_check_set_iteration(nested, span(4));
  ASSERT_FALSE(deep.ok());
  // Shows that the nested operand really produces more than one frame, without which the
  // single-frame check below would prove nothing about it.
  EXPECT_GT(deep.error().call_stack.frames.size(), 1u);

  for (const Type& operand : {str(), nested, bool_()}) {
    auto r = resolve_enumerate(operand, span(4));
    ASSERT_FALSE(r.ok()) << display(operand);
    // The message names the whole operand, so for the nested tuple it shows the tuple and not the
    // string component that stopped the iteration.
    EXPECT_EQ(r.error().error.message(), "`enumerate` is not supported for type `" + display(operand) + "`");
    const auto& e = std::get<te::InstanceNotFound>(r.error().error.v);
    EXPECT_EQ(e.kind, "enumerate");
    EXPECT_TRUE(structural_eq(e.type_, operand));
    EXPECT_EQ(e.loc, span(4));
    // Exactly one frame may remain, and the assertion also guards the access to frames[0] that
    // follows.
    ASSERT_EQ(frame_names(r.error()), (Names{"CheckEnumerate"}));
    const auto& f = std::get<frame::CheckEnumerate>(r.error().call_stack.frames[0]);
    EXPECT_TRUE(structural_eq(f.type_, operand));
    EXPECT_EQ(f.loc, span(4));
  }
}

}  // namespace element_types_test
}  // namespace corvane::typing
