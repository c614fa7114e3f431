// StaticTotalDictExpression: inference as a static total dictionary, and
// the key type.
#include "corvane_typing/checked_total_dict.h"

#include <fmt/format.h>

#include "corvane_ast/printer.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/checked_mismatch.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/typing_context.h"

namespace corvane::typing {

// Wraps a typed expression once its type has been shown to be a total dictionary, by one of two
// routes. `infer` types the expression first and also demands a type without dynamic scalars,
// while `from_typed` takes an expression that is typed already and compares its key type. Both
// move the expression into the wrapper only after the test has passed.
Result<StaticTotalDictExpression, TypingError> StaticTotalDictExpression::infer(TypingContext& ctx,
                                                                                const ast::LExpr& expr) {
  ast::LExpr typed = CORVANE_TRY(ctx.infer(expr));
  const Type& t = type_of(typed);
  if (t.is<ast::ty::TotalDict>() && !is_dynamic(t)) return StaticTotalDictExpression(std::move(typed));
  return err(wrapper_mismatch("A total dictionary without decision variables", t, typed.src_span));
}

Result<StaticTotalDictExpression, TypingError> StaticTotalDictExpression::from_typed(ast::LExpr typed,
                                                                                    const ast::Type& key) {
  const Type& t = type_of(typed);
  const auto* dict = t.dyn<ast::ty::TotalDict>();
  // Another type here is a mistake of the calling code, so it throws; a key that differs is an
  // ordinary typing error and is returned.
  if (!dict) {
    throw InternalError(
        fmt::format("internal error: entered unreachable code: TotalDict expected, but got: {}", ast::display(t)));
  }
  // Written key types must agree as written: a range bounded by 2 is not
  // taken for binary here.
  if (dict->key.inner == key) return StaticTotalDictExpression(std::move(typed));
  return err(wrapper_mismatch("Matching dictionary placeholder", t, typed.src_span));
}

void write_debug(ast::DebugOut& o, const StaticTotalDictExpression& t) {
  o.tuple("StaticTotalDictExpression").field(t.expr()).finish();
}

}  // namespace corvane::typing
