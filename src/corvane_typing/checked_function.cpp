// The checked function wrappers and the function/lambda argument checks.
#include "corvane_typing/checked_function.h"

#include "corvane_typing/builders.h"
#include "corvane_typing/checked_mismatch.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/typing_context.h"

namespace corvane::typing {

namespace ty = ast::ty;
namespace node = ast::node;

namespace {

// Shared by the lambda-based wrappers, whose factories admit only lambda nodes; a failure here is
// therefore an internal error. The reference points into the wrapper's expression and lives only
// as long as it does.
const node::Lam& lambda_of(const FunctionExpression& f, const char* wrapper) {
  const auto* lam = f.expr().inner.dyn<node::Lam>();
  if (!lam) {
    throw InternalError(std::string("internal error: entered unreachable code: ") + wrapper +
                        " must have a lambda abstraction expression");
  }
  return *lam;
}

// Any other operator makes ComparisonFunctionExpression::from_typed fail with
// InvalidConstraintSense.
bool is_constraint_sense(ast::ComparisonOp op) {
  return op == ast::ComparisonOp::Eql || op == ast::ComparisonOp::Leq || op == ast::ComparisonOp::Geq;
}

}  // namespace

Result<ast::LExpr, TypingError> check_function_argument(TypingContext& ctx, const ast::LExpr& expr,
                                                        const ast::LType& domain, const ast::LType& codomain) {
  const ast::LType expected(arrow(domain, codomain));
  return ctx.check(expr, expected);
}

Result<ast::LExpr, TypingError> check_lambda_argument(TypingContext& ctx, const ast::LExpr& expr,
                                                      const ast::LType& domain, const ast::LType& codomain) {
  ast::LExpr typed = CORVANE_TRY(check_function_argument(ctx, expr, domain, codomain));
  // Checking accepts any expression that fits the arrow, so a variable bound to a function gets
  // this far and is turned away here. The error then shows its arrow type as the actual side,
  // although it is the form of the node that was refused.
  if (typed.inner.is<node::Lam>()) return typed;
  return err(wrapper_mismatch("a lambda expression", type_of(typed), typed.src_span));
}

// Used both as the codomain that ComparisonFunctionExpression::check expects and as the upper
// bound that from_typed compares with, so a change here moves both together.
ast::Type reference_comparison_type() {
  return comparison(ast::LType(scalar(Stage::Dynamic, ScalarKind::Float)),
                    ast::LType(scalar(Stage::Dynamic, ScalarKind::Float)));
}

// FunctionExpression

Result<FunctionExpression, TypingError> FunctionExpression::check(TypingContext& ctx, const ast::LExpr& expr,
                                                                  const ast::LType& domain,
                                                                  const ast::LType& codomain) {
  // No test for Arrow follows, because a successful check records the expected type, and that is
  // the arrow built from `domain` and `codomain`.
  ast::LExpr typed = CORVANE_TRY(check_function_argument(ctx, expr, domain, codomain));
  return FunctionExpression(std::move(typed));
}

Result<FunctionExpression, TypingError> FunctionExpression::from_typed(ast::LExpr typed) {
  if (type_of(typed).is<ty::Arrow>()) return FunctionExpression(std::move(typed));
  return err(wrapper_mismatch("Arrow", type_of(typed), typed.src_span));
}

const ty::Arrow& FunctionExpression::arrow() const {
  // domain() and codomain() both come through here and return references into the held expression,
  // so neither may be kept after the wrapper is gone or into_expr has moved its content out.
  const auto* a = type_of(expr_).dyn<ty::Arrow>();
  if (!a) throw InternalError("internal error: entered unreachable code: FunctionExpression must have type Arrow");
  return *a;
}

const ast::LType& FunctionExpression::domain() const { return arrow().domain; }
const ast::Type& FunctionExpression::codomain() const { return arrow().codomain.inner; }

// LambdaExpression

Result<LambdaExpression, TypingError> LambdaExpression::check(TypingContext& ctx, const ast::LExpr& expr,
                                                              const ast::LType& domain, const ast::LType& codomain) {
  // Both conditions of the wrapper hold at this point: the check recorded an arrow type and
  // check_lambda_argument confirmed the lambda node. The private constructor is reachable through
  // friendship.
  ast::LExpr typed = CORVANE_TRY(check_lambda_argument(ctx, expr, domain, codomain));
  return LambdaExpression(FunctionExpression(std::move(typed)));
}

const node::Lam& LambdaExpression::lam() const { return lambda_of(function_, "LambdaExpression"); }
const ast::LPattern& LambdaExpression::pattern() const { return lam().pattern; }
const std::optional<ast::LType>& LambdaExpression::type_hint() const { return lam().type_hint; }
const ast::LExpr& LambdaExpression::body() const { return lam().body; }

// ComparisonFunctionExpression

Result<ComparisonFunctionExpression, TypingError> ComparisonFunctionExpression::from_typed(FunctionExpression f) {
  const ast::Type& codomain = f.codomain();
  const std::optional<Ordering> order = partial_cmp(codomain, reference_comparison_type());
  // partial_cmp returns an empty optional for types that have no order between them. An empty
  // optional differs from both Less and Equal, so unrelated codomains are refused together with
  // larger ones.
  if (order != Ordering::Less && order != Ordering::Equal) {
    return err(wrapper_mismatch("Expected comparison function", codomain, f.expr().src_span));
  }
  // A fitting codomain is not enough: a variable naming a comparison function has the right type
  // but offers no body for the accessors to open.
  const auto* lam = f.expr().inner.dyn<node::Lam>();
  if (!lam) {
    return err(wrapper_mismatch("Expected unary function that returns comparison expression immediately",
                                type_of(f.expr()), f.expr().src_span));
  }
  // The comparison has to be the body node itself. A body that merely evaluates to a comparison,
  // such as a call, has the right type and is still refused, at the span of the body.
  const auto* cmp = lam->body.inner.dyn<node::OverloadedComparison>();
  if (!cmp) {
    return err(wrapper_mismatch("Expected comparison function", type_of(lam->body), lam->body.src_span));
  }
  const ast::ComparisonOp op = cmp->comparison.op.inner;
  if (!is_constraint_sense(op)) return err(typing_error(TypeError(ConversionError{conv::InvalidConstraintSense{op}})));
  // `codomain`, `lam` and `cmp` all point into `f`, so the move has to stay after their last use.
  return ComparisonFunctionExpression(std::move(f));
}

Result<ComparisonFunctionExpression, TypingError> ComparisonFunctionExpression::check(TypingContext& ctx,
                                                                                      const ast::LExpr& expr,
                                                                                      const ast::LType& domain) {
  // The check records the reference comparison as the codomain, so in from_typed the order test
  // meets that same type and the tests on the node decide the outcome.
  FunctionExpression f =
      CORVANE_TRY(FunctionExpression::check(ctx, expr, domain, ast::LType(reference_comparison_type())));
  return from_typed(std::move(f));
}

const node::Lam& ComparisonFunctionExpression::lam() const {
  return lambda_of(function_, "LambdaExpression");
}
const ast::LPattern& ComparisonFunctionExpression::pattern() const { return lam().pattern; }
const std::optional<ast::LType>& ComparisonFunctionExpression::type_hint() const { return lam().type_hint; }
const ast::LExpr& ComparisonFunctionExpression::body() const { return lam().body; }

const ast::Comparison& ComparisonFunctionExpression::comparison() const {
  // from_typed has already established this node, so a miss means the invariant was broken after
  // construction.
  const auto* cmp = body().inner.dyn<node::OverloadedComparison>();
  if (!cmp) {
    throw InternalError(
        "internal error: entered unreachable code: ComparisonFunctionExpression must have a comparison as its body");
  }
  return cmp->comparison;
}

void write_debug(ast::DebugOut& o, const FunctionExpression& f) {
  o.tuple("FunctionExpression").field(f.expr()).finish();
}
void write_debug(ast::DebugOut& o, const LambdaExpression& f) {
  // The callback writes the inner wrapper in its own form, so the output nests as
  // LambdaExpression(FunctionExpression(...)).
  o.tuple("LambdaExpression").field_with([&](ast::DebugOut& out) { write_debug(out, f.function()); }).finish();
}
void write_debug(ast::DebugOut& o, const ComparisonFunctionExpression& f) {
  o.tuple("ComparisonFunctionExpression")
      .field_with([&](ast::DebugOut& out) { write_debug(out, f.function()); })
      .finish();
}

}  // namespace corvane::typing
