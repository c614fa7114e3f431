// SetExpression::from_typed over hand-built typed nodes: which set
// conversions at the root are stripped, and the mismatch for a non-set.
#include "corvane_typing/checked_set.h"

#include <gtest/gtest.h>

#include "corvane_ast/printer.h"
#include "corvane_typing/set_dict.h"
#include "corvane_typing/typing_context.h"
#include "fixtures.h"

namespace corvane::typing {
namespace checked_set_test {

using namespace testing;

// set(x) typed as a set of `element`, with the given set-iteration evidence.
LExpr set_conversion(LExpr x, Type element, SetDict how, SrcSpan s = {}) {
  Type t = set(std::move(element));
  return LExpr(Expr::make(node::ToSet{std::move(x), WithTypeAndDictionary{std::move(t), make_evidence(std::move(how)), {}}}),
               s);
}
LExpr identity_set(LExpr x, Type element, SrcSpan s = {}) {
  Type e = element;
  return set_conversion(std::move(x), std::move(e), SetDict(set_dict::Set{std::move(element)}), s);
}

TEST(SetExpressionFromTyped, StripsOnlyIdentityConversionsAtTheRoot) {
  const LExpr S = var("S", set(nat()), span(1));
  const LExpr N = var("N", nat(), span(2));
  // The members of an element of a set of sets: the evidence says "set",
  // but the operand is an element, not a set expression.
  const LExpr SS = var("SS", set(set(nat())), span(3));
  const LExpr s_of_SS = var("s", elem(SS), span(4));
  const LExpr over_natural = set_conversion(N, nat(), SetDict(set_dict::FromNatural{}), span(5));
  const LExpr union_with_identity =
      LExpr(overloaded_binary_logical(BinaryLogicalOp::Or, S, identity_set(S, nat(), span(6)), set(nat()),
                                      make_evidence(BinaryLogicalDict::Set)),
            span(7));
  struct Case {
    const char* name;
    LExpr given;
    LExpr want;  // compared with its span
  } cases[] = {
      {"a set stays as it is", S, S},
      {"set(S) is S, with S's span", identity_set(S, nat(), span(8)), S},
      {"set(set(S)) is S", identity_set(identity_set(S, nat(), span(9)), nat(), span(10)), S},
      {"a real conversion stays", over_natural, over_natural},
      {"set(x) under a real conversion stays", set_conversion(identity_set(S, nat()), nat(),
                                                              SetDict(set_dict::FromNatural{}), span(11)),
       set_conversion(identity_set(S, nat()), nat(), SetDict(set_dict::FromNatural{}), span(11))},
      {"identity conversions below the root stay", union_with_identity, union_with_identity},
      {"set(s) for an element s of a set of sets stays", identity_set(s_of_SS, nat(), span(12)),
       identity_set(s_of_SS, nat(), span(12))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<SetExpression, TypingError> r = SetExpression::from_typed(c.given);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->expr(), c.want);
    EXPECT_EQ(r->expr().inner.kind(), c.want.inner.kind());
    EXPECT_EQ(r->expr().src_span, c.want.src_span);
    EXPECT_EQ(display(r->element_type()), "natural");
  }
}

TEST(SetExpressionFromTyped, NonSetIsAMismatchAtTheGivenSpan) {
  struct Case {
    LExpr given;
    const char* actual;
  } cases[] = {
      {var("i", int_(), span(1)), "int"},
      {var("A", tup({nat(), flt()}), span(1)), "Tuple[natural, float]"},
      // A conversion node is judged by its own recorded type, not its operand's.
      {LExpr(Expr::make(node::ToSet{var("S", set(nat()), span(2)), WithType{nat(), {}}}), span(1)), "natural"},
  };
  for (const Case& c : cases) {
    Result<SetExpression, TypingError> r = SetExpression::from_typed(c.given);
    ASSERT_FALSE(r.ok());
    const TypingError& e = r.error();
    EXPECT_TRUE(e.call_stack.frames.empty());
    const auto* m = std::get_if<te::TypeMismatch>(&e.error.v);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->expected, "Set");
    EXPECT_EQ(m->actual, c.actual);
    EXPECT_EQ(m->loc, span(1));
  }
  Result<SetExpression, TypingError> r = SetExpression::from_typed(var("i", int_(), span(1)));
  EXPECT_EQ(r.error().error.message(), "Could not match actual type `int` with expected `Set`");
}

TEST(SetExpressionFromTyped, DebugFormAndCompilerPhase) {
  SetExpression s = SetExpression::from_typed(var("S", set(nat()))).value();
  EXPECT_EQ(ast::debug(s).rfind("SetExpression(Located { inner: FVar", 0), 0u) << ast::debug(s);
  EXPECT_EQ(ast::debug(s), "SetExpression(" + ast::debug(s.expr()) + ")");
  ast::CompilerExpr c = std::move(s).into_compiler_phase();
  EXPECT_EQ(display(type_of(*c)), "Set[natural]");
}

LExpr name(const char* n, SrcSpan s) { return LExpr(Expr::make(node::FVar{Symbol::intern(n), LaTeXMetadata{}}), s); }

TEST(SetExpressionInfer, TypesSetOfTheExpression) {
  TypingContext::FreeVarTypes declared;
  declared.emplace(Symbol::intern("S"), set(nat()));
  declared.emplace(Symbol::intern("N"), nat());
  declared.emplace(Symbol::intern("x"), flt());
  TypingContext ctx(std::move(declared), {});

  // A set comes back as itself, with its own span.
  Result<SetExpression, TypingError> s = SetExpression::infer(ctx, name("S", span(1)));
  ASSERT_TRUE(s.ok()) << s.error().error.message();
  EXPECT_TRUE(s->expr().inner.is<node::FVar>());
  EXPECT_EQ(s->expr().src_span, span(1));
  // A natural is converted: the conversion node has the span given.
  Result<SetExpression, TypingError> n = SetExpression::infer(ctx, name("N", span(2)));
  ASSERT_TRUE(n.ok()) << n.error().error.message();
  EXPECT_TRUE(n->expr().inner.is<node::ToSet>());
  EXPECT_EQ(n->expr().src_span, span(2));
  EXPECT_EQ(display(n->element_type()), "natural");
  // A float cannot be iterated: the conversion rule's error comes back with
  // the frames of inference, the outermost two for the conversion node.
  Result<SetExpression, TypingError> x = SetExpression::infer(ctx, name("x", span(3)));
  ASSERT_FALSE(x.ok());
  EXPECT_FALSE(std::holds_alternative<te::TypeMismatch>(x.error().error.v)) << x.error().error.message();
  const auto& frames = x.error().call_stack.frames;
  ASSERT_GE(frames.size(), 2u);
  for (std::size_t i = frames.size() - 2; i < frames.size(); ++i) {
    const auto* infer = std::get_if<frame::Infer>(&frames[i]);
    ASSERT_NE(infer, nullptr);
    EXPECT_TRUE(infer->expression.inner.is<node::ToSet>());
    EXPECT_EQ(infer->expression.src_span, span(3));
  }
}

}  // namespace checked_set_test
}  // namespace corvane::typing
