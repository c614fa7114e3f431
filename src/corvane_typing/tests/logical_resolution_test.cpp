// Binary logical resolution on inferred operand types: normalisation, the
// ElementOf retry and the CheckBinaryLogicalOp frames.
#include <gtest/gtest.h>

#include "corvane_ast/structural.h"
#include "corvane_typing/logical.h"
#include "overload_fixtures.h"
#include "support/internal_error.h"

namespace corvane::typing {
namespace logical_resolution_test {

using namespace testing;
using Op = BinaryLogicalOp;

TEST(ResolveBinaryLogical, Table) {
  Type bools = elem(set_var("B", bool_()));
  // A row with a non-null `type` must succeed, and its `message` and `frames` are not read. A
  // failing row has 2 frames when an `ElementOf` operand was resolved and tried again, and 1 when
  // there was nothing to resolve.
  struct Case {
    const char* name;
    Type lhs;
    Type rhs;
    Op op;
    const char* type;  // null: fails with `message` and `frames` frames
    const char* message;
    std::size_t frames;
  } cases[] = {
      {"bool && bool", bool_(), bool_(), Op::And, "bool", nullptr, 0},
      {"bool diff bool", bool_(), bool_(), Op::Diff, "bool", nullptr, 0},
      {"meet", set(nat()), set(int_()), Op::And, "Set[natural]", nullptr, 0},
      {"join", set(nat()), set(int_()), Op::Or, "Set[int]", nullptr, 0},
      {"xor joins", set(nat()), set(int_()), Op::Xor, "Set[int]", nullptr, 0},
      {"diff meets", set(nat()), set(int_()), Op::Diff, "Set[natural]", nullptr, 0},
      // An element of a set of truth values is resolved; the first failure
      // leaves no trace.
      {"element && bool", bools, bool_(), Op::And, "bool", nullptr, 0},
      {"element of a set of sets || set", elem(set_var("SS", set(nat()))), set(int_()), Op::Or, "Set[int]", nullptr,
       0},
      {"bool && set", bool_(), set(nat()), Op::And, nullptr,
       "`logical operator &&` is not supported between types `bool` and `Set[natural]`", 1},
      {"no meet", set(str()), set(nat()), Op::And, nullptr, "Incompatible types: `str` and `natural`", 1},
      {"no join", set(bool_()), set(nat()), Op::Or, nullptr, "Incompatible types: `bool` and `natural`", 1},
      {"range(2) is binary, not bool", rng(int_lit(2)), bool_(), Op::Xor, nullptr,
       "`logical operator ^` is not supported between types `binary` and `bool`", 1},
      {"element of a set of naturals", elem(set_var("S", nat())), bool_(), Op::Or, nullptr,
       "`logical operator ||` is not supported between types `natural` and `bool`", 2},
      {"elements on both sides", elem(set_var("S", nat())), elem(set_var("T", str())), Op::Diff, nullptr,
       "`logical operator diff` is not supported between types `natural` and `str`", 2},
  };
  for (const auto& c : cases) {
    auto r = resolve_binary_logical(c.lhs, c.rhs, c.op, span(9));
    // The assertion ends the whole test, so a row with the wrong outcome never goes on to read
    // `value()` or `error()` from a result that lacks it.
    ASSERT_EQ(r.ok(), c.type != nullptr) << c.name;
    if (r.ok()) {
      EXPECT_EQ(display(r.value().first), c.type) << c.name;
      // The evidence is tied to the result type: `bool && bool` must give `Bool`, while
      // `Set[natural] && Set[int]` gives `Set[natural]` and so must give `Set`.
      EXPECT_EQ(r.value().second, r.value().first.is<ty::Bool>() ? BinaryLogicalDict::Bool : BinaryLogicalDict::Set);
      continue;
    }
    const TypingError& e = r.error();
    EXPECT_EQ(e.error.message(), c.message) << c.name;
    // `Names(n, name)` is n copies of one name, so a row with 2 frames expects
    // `CheckBinaryLogicalOp` twice and nothing else.
    EXPECT_EQ(frame_names(e), Names(c.frames, "CheckBinaryLogicalOp")) << c.name;
    // Frames are appended from the inside out, so `back()` is the outermost. It must hold the
    // row's own operands even after a retry: for `ElementOf[S] || bool` the message speaks of
    // `natural`, but this frame still has `ElementOf[S]`.
    const auto& outer = std::get<frame::CheckBinaryLogicalOp>(e.call_stack.frames.back());
    EXPECT_TRUE(structural_eq(outer.lhs_type, c.lhs)) << c.name;
    EXPECT_TRUE(structural_eq(outer.rhs_type, c.rhs)) << c.name;
    EXPECT_EQ(outer.loc, span(9));
  }
}

TEST(ResolveBinaryLogical, RetryFramesAndInternalErrors) {
  // The retry's frame holds the element types, the outer one the types as
  // written; the table itself pushes none.
  Type e = elem(set_var("S", nat()));
  auto r = resolve_binary_logical(e, bool_(), Op::And, span(9));
  ASSERT_FALSE(r.ok());
  const auto& frames = r.error().call_stack.frames;
  EXPECT_EQ(display(std::get<frame::CheckBinaryLogicalOp>(frames[0]).lhs_type), "natural");
  EXPECT_EQ(display(std::get<frame::CheckBinaryLogicalOp>(frames[1]).lhs_type), "ElementOf[S]");
  EXPECT_TRUE(binary_logical_instance(nat(), bool_(), Op::And, span(9)).error().call_stack.frames.empty());

  // `n` is a natural and not a set, so there is no element type to resolve. This throws instead of
  // coming back as a typing error in the result.
  EXPECT_THROW((void)resolve_binary_logical(elem(var("n", nat())), bool_(), Op::And, SrcSpan()), InternalError);
  Type deep = bool_();
  // Both operands are the same type, `bool` inside 5000 sets, so no type mismatch explains the
  // throw; the nesting alone has to raise it.
  for (int i = 0; i < 5000; ++i) deep = set(deep);
  EXPECT_THROW((void)resolve_binary_logical(deep, deep, Op::And, SrcSpan()), InternalError);
}

}  // namespace logical_resolution_test
}  // namespace corvane::typing
