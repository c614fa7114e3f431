// The checked function wrappers: the comparison-function checks in their
// order over hand-built typed lambdas, and the function and lambda checks
// through the type checker.
#include "corvane_typing/checked_function.h"

#include <gtest/gtest.h>

#include "corvane_ast/printer.h"
#include "corvane_typing/typing_context.h"
#include "fixtures.h"

namespace corvane::typing {
namespace checked_function_test {

using namespace testing;

// A typed comparison `lhs op rhs` of the given type.
LExpr typed_comparison(ComparisonOp op, LExpr lhs, LExpr rhs, Type t, SrcSpan s) {
  // The type is taken as given and not derived from the operands, so the same helper can build a
  // comparison typed as a constraint or one typed as a truth value.
  return LExpr(Expr::make(node::OverloadedComparison{
                   Comparison{Located<ComparisonOp>(op), std::move(lhs), std::move(rhs), WithType{std::move(t), {}}}}),
               s);
}
// The binder gets an offset and a type but no name and no span, unlike the one in `user_lambda`,
// which carries the name a user wrote.
LPattern typed_bvar(std::uint64_t offset, Type t) {
  return LPattern(Pattern::bvar(offset, std::nullopt, WithType{std::move(t), {}}));
}
// A typed lambda over `pattern` whose type is domain -> (the body's type).
LExpr typed_lambda(LPattern pattern, Type domain, LExpr body, SrcSpan s) {
  // The type has to be computed before the node is built, because `type_of(body)` reads the body
  // that the next statement moves from.
  Type t = arr(std::move(domain), type_of(body));
  return LExpr(Expr::make(node::Lam{std::move(pattern), std::nullopt, std::move(body), WithType{std::move(t), {}}}),
               s);
}
// The first index is fixed at 0, so this suits only a body directly under one lambda. `offset`
// must match the one given to `typed_bvar` for the same variable; a pair pattern uses offsets 0
// and 1.
LExpr typed_bound(std::uint64_t offset, Type t) {
  return LExpr(Expr::make(node::BVar{BoundVar{0, offset}, WithType{std::move(t), {}}}));
}

// x -> y op x where y is a dynamic float: the family body of a constraint.
Type dyn_cmp() { return cmp(dyn(ScalarKind::Float), nat()); }
LExpr family(ComparisonOp op, SrcSpan s = span(1)) {
  // The comparison sits at span 2 while the lambda defaults to span 1, so an assertion on a span
  // can tell which of the two nodes it came from.
  LExpr body = typed_comparison(op, var("y", dyn(ScalarKind::Float)), typed_bound(0, nat()), dyn_cmp(), span(2));
  return typed_lambda(typed_bvar(0, nat()), nat(), std::move(body), s);
}

// The result points into `e`, so the error must outlive it. Callers pass the error of a named
// `Result`, which lasts to the end of the scope.
const te::TypeMismatch& mismatch(const TypingError& e) {
  const auto* m = std::get_if<te::TypeMismatch>(&e.error.v);
  // gtest's fatal assertions work only in functions returning void, so a wrong error kind is
  // raised as an exception, which fails the test and shows the real message.
  if (!m) throw std::runtime_error("not a TypeMismatch: " + e.error.message());
  return *m;
}

TEST(ComparisonFunctionExpression, ConstraintSensesPass) {
  for (ComparisonOp op : {ComparisonOp::Eql, ComparisonOp::Leq, ComparisonOp::Geq}) {
    const LExpr f = family(op);
    // `value()` on the inner result relies on the arrow type that `typed_lambda` records; without
    // an arrow, `FunctionExpression::from_typed` would return an error instead.
    Result<ComparisonFunctionExpression, TypingError> r =
        ComparisonFunctionExpression::from_typed(FunctionExpression::from_typed(f).value());
    ASSERT_TRUE(r.ok()) << r.error().error.message();
    // The wrapper hands back the very lambda it was given: equal as an expression here, and with
    // the arrow's two sides readable as domain and codomain below.
    EXPECT_EQ(r->function().expr(), f);
    EXPECT_EQ(r->comparison().op.inner, op);
    EXPECT_EQ(display(r->function().domain()), "natural");
    EXPECT_EQ(display(r->function().codomain()), display(dyn_cmp()));
    // Span 2 belongs to the comparison, so `body()` is the lambda's body and not the lambda
    // itself, which has span 1.
    EXPECT_EQ(r->body().src_span, span(2));
    EXPECT_FALSE(r->type_hint().has_value());
    EXPECT_EQ(ast::debug(*r), "ComparisonFunctionExpression(FunctionExpression(" + ast::debug(f) + "))");
  }
  // The pattern is not examined: a lambda over a pair passes too.
  LExpr body = typed_comparison(ComparisonOp::Leq, typed_bound(0, dyn(ScalarKind::Float)), typed_bound(1, nat()),
                                dyn_cmp(), span(2));
  // Offsets 0 and 1 follow the order of the tuple domain, a dynamic float and then a natural, and
  // the body uses both variables.
  LPattern pair(Pattern::tuple({typed_bvar(0, dyn(ScalarKind::Float)), typed_bvar(1, nat())}));
  LExpr f = typed_lambda(std::move(pair), tup({dyn(ScalarKind::Float), nat()}), std::move(body), span(1));
  EXPECT_TRUE(ComparisonFunctionExpression::from_typed(FunctionExpression::from_typed(f).value()).ok());
}

TEST(ComparisonFunctionExpression, StrictSensesAreInvalidConstraintSenses) {
  struct Case {
    ComparisonOp op;
    const char* message;
  } cases[] = {
      {ComparisonOp::Lt, "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `<`"},
      {ComparisonOp::Neq, "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `!=`"},
      {ComparisonOp::Gt, "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `>`"},
  };
  // These lambdas differ from the accepted ones only in the operator. Codomain, lambda form and
  // immediate body all pass, so the failure can come only from the check on the sense.
  for (const Case& c : cases) {
    Result<ComparisonFunctionExpression, TypingError> r =
        ComparisonFunctionExpression::from_typed(FunctionExpression::from_typed(family(c.op)).value());
    ASSERT_FALSE(r.ok());
    // `from_typed` looks at nodes that are already typed and does not enter the type checker, so
    // no inference or checking frame is recorded.
    EXPECT_TRUE(r.error().call_stack.frames.empty());
    const auto* conv = std::get_if<te::ConversionError>(&r.error().error.v);
    ASSERT_NE(conv, nullptr);
    // The sense error is nested inside a conversion error. Each pointer is asserted non-null
    // before use, since the following lines dereference it.
    const auto* sense = std::get_if<conv::InvalidConstraintSense>(&conv->error.v);
    ASSERT_NE(sense, nullptr);
    EXPECT_EQ(sense->op, c.op);
    EXPECT_EQ(r.error().error.message(), c.message);
  }
}

// Three steps are told apart: the codomain must be a comparison, the function must be a lambda,
// and the lambda's body must itself be the comparison node. Each row passes the steps before the
// one it names. The static comparison, for instance, is an immediate body but fails at step 1, so
// span 1 is reported and not the body's span 2.
TEST(ComparisonFunctionExpression, FirstFailingCheckDecides) {
  // A lambda whose body is a comparison under a type annotation: the
  // comparison is not immediate.
  LExpr wrapped_cmp = annotated(
      typed_comparison(ComparisonOp::Leq, var("y", dyn(ScalarKind::Float)), typed_bound(0, nat()), dyn_cmp(), span(3)),
      dyn_cmp());
  // The annotation node gets its own span, distinct from span 3 on the comparison inside it. The
  // step 3 row expects span 2, which shows that the error points at the body's root and not at the
  // nested comparison.
  wrapped_cmp.src_span = span(2);
  // A static comparison is a truth value, not a constraint.
  LExpr static_cmp = typed_comparison(ComparisonOp::Leq, typed_bound(0, nat()), int_lit(3), bool_(), span(2));
  struct Case {
    const char* name;
    LExpr function;
    const char* expected;
    // This is an owning string because some rows fill it from the temporary result of `display`,
    // while the other texts are literals.
    std::string actual;
    SrcSpan loc;
  } cases[] = {
      // Step 1, even for something that is not a lambda.
      {"a named function to numbers", var("h", arr(nat(), flt()), span(1)), "Expected comparison function", "float",
       span(1)},
      {"a lambda returning a number", typed_lambda(typed_bvar(0, nat()), nat(), float_lit(1.0), span(1)),
       "Expected comparison function", "float", span(1)},
      {"a lambda returning a static comparison", typed_lambda(typed_bvar(0, nat()), nat(), static_cmp, span(1)),
       "Expected comparison function", display(bool_()), span(1)},
      {"a tuple codomain", var("h", arr(nat(), tup({dyn_cmp(), dyn_cmp()})), span(1)), "Expected comparison function",
       display(tup({dyn_cmp(), dyn_cmp()})), span(1)},
      // Step 2: the actual text is the function's own arrow type.
      {"a named function to comparisons", var("g", arr(nat(), dyn_cmp()), span(1)),
       "Expected unary function that returns comparison expression immediately", display(arr(nat(), dyn_cmp())),
       span(1)},
      // Step 3: at the body's span, with the body's type.
      {"a comparison below the body's root", typed_lambda(typed_bvar(0, nat()), nat(), wrapped_cmp, span(1)),
       "Expected comparison function", display(dyn_cmp()), span(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<ComparisonFunctionExpression, TypingError> r =
        ComparisonFunctionExpression::from_typed(FunctionExpression::from_typed(c.function).value());
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().call_stack.frames.empty());
    EXPECT_EQ(mismatch(r.error()).expected, c.expected);
    EXPECT_EQ(mismatch(r.error()).actual, c.actual);
    EXPECT_EQ(mismatch(r.error()).loc, c.loc);
  }
}

// No domain or codomain is supplied to compare with, so the expected side is the bare word
// `Arrow`. The other tests call `value()` on this step only for expressions that have an arrow
// type.
TEST(FunctionExpression, FromTypedNeedsAnArrow) {
  Result<FunctionExpression, TypingError> r = FunctionExpression::from_typed(var("n", nat(), span(1)));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().error.message(), "Could not match actual type `natural` with expected `Arrow`");
  EXPECT_EQ(mismatch(r.error()).loc, span(1));
  EXPECT_TRUE(r.error().call_stack.frames.empty());
}

// --- Through the type checker ---------------------------------------------

LExpr name(const char* n, SrcSpan s) { return LExpr(Expr::make(node::FVar{Symbol::intern(n), LaTeXMetadata{}}), s); }
// The `user_` helpers attach `LaTeXMetadata` where the `typed_` ones attach a type, so the type
// checker has to work the type out.
LExpr user_float(double v, SrcSpan s) {
  return LExpr(Expr::make(node::Literal{Located<Literal>(Literal::floating(v)), LaTeXMetadata{}}), s);
}
// lambda x: body, written by the user.
LExpr user_lambda(LExpr body, SrcSpan s) {
  // No type is written on the binder, so `x` gets one only from the domain the lambda is checked
  // against. Its offset 0 is what `user_bound(0, ...)` refers to.
  LPattern x(Pattern::bvar(0, Located<IrrelevantName>(IrrelevantName{Symbol::intern("x")}), LaTeXMetadata{}));
  return LExpr(Expr::make(node::Lam{std::move(x), std::nullopt, std::move(body), LaTeXMetadata{}}), s);
}
LExpr user_bound(std::uint64_t offset, SrcSpan s) {
  return LExpr(Expr::make(node::BVar{BoundVar{0, offset}, LaTeXMetadata{}}), s);
}

// lhs op rhs, written by the user.
LExpr user_comparison(ComparisonOp op, LExpr lhs, LExpr rhs, SrcSpan s) {
  // Whether this is a constraint or a truth value is left open here; checking decides it from the
  // operand types.
  return LExpr(Expr::make(node::OverloadedComparison{
                   Comparison{Located<ComparisonOp>(op), std::move(lhs), std::move(rhs), LaTeXMetadata{}}}),
               s);
}

TypingContext model() {
  // `name` interns the same text, so `name("g", ...)` finds the entry declared here. `y` is
  // dynamic, which makes `y op x` a constraint, while a comparison of `x` with a literal is
  // static.
  TypingContext::FreeVarTypes declared;
  declared.emplace(Symbol::intern("f"), arr(nat(), flt()));
  declared.emplace(Symbol::intern("g"), arr(nat(), dyn_cmp()));
  declared.emplace(Symbol::intern("y"), dyn(ScalarKind::Float));
  return TypingContext(std::move(declared), {});
}

// The stack's order is kept, innermost frame first, so `back()` is the outermost one.
std::vector<std::string_view> frame_names(const TypingError& e) {
  std::vector<std::string_view> names;
  for (const auto& f : e.call_stack.frames) names.push_back(frame_name(f));
  return names;
}

TEST(FunctionArguments, AFunctionNeedNotBeALambda) {
  TypingContext ctx = model();
  const LExpr f = name("f", span(1));
  Result<FunctionExpression, TypingError> fe = FunctionExpression::check(ctx, f, L(nat()), L(flt()));
  ASSERT_TRUE(fe.ok()) << fe.error().error.message();
  EXPECT_EQ(display(fe->domain()), "natural");
  EXPECT_EQ(display(fe->codomain()), "float");
  // The expected text is built from `fe->expr()`, the checked expression, and not from `f`, which
  // carries only the user's metadata.
  EXPECT_EQ(ast::debug(*fe), "FunctionExpression(" + ast::debug(fe->expr()) + ")");
  EXPECT_TRUE(check_function_argument(ctx, f, L(nat()), L(flt())).ok());

  // `f` does fit the arrow, as the checks above show, so the refusal comes after checking has
  // succeeded. That is why the call stack is empty and the actual text is the full arrow type.
  Result<ast::LExpr, TypingError> arg = check_lambda_argument(ctx, f, L(nat()), L(flt()));
  ASSERT_FALSE(arg.ok());
  EXPECT_TRUE(arg.error().call_stack.frames.empty());
  EXPECT_EQ(mismatch(arg.error()).expected, "a lambda expression");
  EXPECT_EQ(mismatch(arg.error()).actual, "natural -> float");
  EXPECT_EQ(mismatch(arg.error()).loc, span(1));
  Result<LambdaExpression, TypingError> le = LambdaExpression::check(ctx, f, L(nat()), L(flt()));
  ASSERT_FALSE(le.ok());
  EXPECT_EQ(le.error().error.message(), "Could not match actual type `natural -> float` with expected `a lambda expression`");
}

TEST(FunctionArguments, LambdaIsCheckedAgainstTheArrow) {
  TypingContext ctx = model();
  // Checking a lambda must leave no trace of its variable in the context, so the names are
  // captured here and compared once the check is done.
  const auto keys_before = ctx.fvar_names();
  Result<LambdaExpression, TypingError> le =
      LambdaExpression::check(ctx, user_lambda(user_bound(0, span(2)), span(1)), L(nat()), L(flt()));
  ASSERT_TRUE(le.ok()) << le.error().error.message();
  EXPECT_EQ(display(type_of(le->function().expr())), "natural -> float");
  EXPECT_EQ(le->function().expr().src_span, span(1));
  EXPECT_TRUE(std::holds_alternative<pat::BVar>(le->pattern().inner.v));
  // The body is still a bound variable, with no conversion node around it, although a natural
  // stands where the codomain asks for a float. The opposite direction, a float body for a natural
  // codomain, is refused below.
  EXPECT_TRUE(le->body().inner.is<node::BVar>());
  EXPECT_FALSE(le->type_hint().has_value());
  EXPECT_EQ(ast::debug(*le), "LambdaExpression(FunctionExpression(" + ast::debug(le->function().expr()) + "))");
  EXPECT_EQ(ctx.fvar_names(), keys_before);

  // A body that does not fit the codomain fails inside checking; the arrow
  // in the outermost Check frame was built here and has no span.
  Result<LambdaExpression, TypingError> bad =
      LambdaExpression::check(ctx, user_lambda(user_float(1.5, span(2)), span(1)), L(nat()), L(nat()));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(mismatch(bad.error()).expected, "natural");
  EXPECT_EQ(mismatch(bad.error()).actual, "float");
  const std::vector<std::string_view> names = frame_names(bad.error());
  // `front()` and `back()` are undefined on an empty vector, so this has to stop the test first.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "Check");
  const auto* outer = std::get_if<frame::Check>(&bad.error().call_stack.frames.back());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(display(outer->type_), "natural -> natural");
  EXPECT_EQ(outer->type_.src_span, SrcSpan());
  EXPECT_EQ(outer->expression.src_span, span(1));
}

TEST(FunctionArguments, ComparisonFunctionCheck) {
  TypingContext ctx = model();
  // g checks against natural -> <reference comparison> and records that
  // type; it is no lambda.
  Result<ComparisonFunctionExpression, TypingError> named =
      ComparisonFunctionExpression::check(ctx, name("g", span(1)), L(nat()));
  ASSERT_FALSE(named.ok());
  EXPECT_EQ(mismatch(named.error()).expected,
            "Expected unary function that returns comparison expression immediately");
  // `g` is declared with a natural on the right of its comparison, yet the text shows dynamic
  // floats on both sides: the error reports the type `g` was checked against, not the declared
  // one.
  EXPECT_EQ(mismatch(named.error()).actual, display(arr(nat(), reference_comparison_type())));
  EXPECT_EQ(display(reference_comparison_type()), display(cmp(dyn(ScalarKind::Float), dyn(ScalarKind::Float))));
  // f returns numbers: checking itself refuses it.
  Result<ComparisonFunctionExpression, TypingError> numbers =
      ComparisonFunctionExpression::check(ctx, name("f", span(1)), L(nat()));
  ASSERT_FALSE(numbers.ok());
  EXPECT_EQ(frame_names(numbers.error()).back(), "Check");
}

TEST(FunctionArguments, ComparisonFamilyThroughTheComparisonRule) {
  TypingContext ctx = model();
  // A family body as the model writes it: lambda x: y op x.
  for (ComparisonOp op : {ComparisonOp::Eql, ComparisonOp::Leq, ComparisonOp::Geq, ComparisonOp::Lt}) {
    const LExpr body = user_comparison(op, name("y", span(3)), user_bound(0, span(4)), span(2));
    Result<ComparisonFunctionExpression, TypingError> r =
        ComparisonFunctionExpression::check(ctx, user_lambda(body, span(1)), L(nat()));
    // `<` passes type checking just like the accepted operators and is refused only by the later
    // sense check. The `continue` keeps the lines below from reading a result that holds an error.
    if (op == ComparisonOp::Lt) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().error.message(),
                "Invalid comparison for a constraint: expected one of `<=`, `>=`, or `==`, but got `<`");
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().error.message();
    EXPECT_EQ(r->comparison().op.inner, op);
    // The span written by the user survives checking, so later errors about the comparison can
    // still point at it.
    EXPECT_EQ(r->body().src_span, span(2));
    EXPECT_EQ(display(r->function().domain()), "natural");
  }
  // A static comparison is a truth value, refused at the codomain.
  Result<ComparisonFunctionExpression, TypingError> truth = ComparisonFunctionExpression::check(
      ctx, user_lambda(user_comparison(ComparisonOp::Leq, user_bound(0, span(4)), user_float(1.5, span(3)), span(2)),
                       span(1)),
      L(nat()));
  ASSERT_FALSE(truth.ok());
  // The outermost `Check` frame shows the failure arose inside the type checker. The hand-built
  // static comparison, which skips the checker, is refused by step 1 with an empty stack instead.
  EXPECT_EQ(frame_names(truth.error()).back(), "Check");
}

}  // namespace checked_function_test
}  // namespace corvane::typing
