// The left and right sides of a constraint; for a family, functions over
// the family's pattern that return one side of its comparison.
#include <string>

#include "corvane_ast/printer.h"
#include "corvane_model/constraint.h"
#include "corvane_typing/builders.h"
#include "support/internal_error.h"

namespace corvane::model {
namespace {

// Produces the expression for one side of a constraint. A simple body hands back the side it
// stores, while a family yields a new lambda with the same pattern and type hint whose body is
// only the chosen half of the comparison. Constraint::left and Constraint::right share this path
// and differ only in the Side they pass. The new lambda must also get a new type, since its result
// is no longer a comparison.
enum class Side { Left, Right };

[[noreturn]] void unreachable_mismatch(std::string_view expected, const ast::Type& actual) {
  throw InternalError("internal error: entered unreachable code: Could not match actual type `" +
                      ast::display(actual) + "` with expected `" + std::string(expected) + "`");
}

// Swaps only the type and carries the dictionary and inner extension over, so the rebuilt lambda
// loses nothing else. An extension of neither typed form throws.
ast::Extension with_type(const ast::Extension& ext, ast::Type t) {
  if (const auto* w = ast::get_if<ast::WithTypeAndDictionary>(&ext)) {
    return ast::WithTypeAndDictionary{std::move(t), w->dictionary, w->inner};
  }
  if (const auto* w = ast::get_if<ast::WithType>(&ext)) return ast::WithType{std::move(t), w->inner};
  throw InternalError("a typed lambda without a typed extension");
}

// For a family i -> a[i] <= b[i], Side::Left gives i -> a[i], typed from the same domain to the
// comparison's left type.
ast::LExpr family_side(const typing::ComparisonFunctionExpression& f, Side side) {
  const ast::LExpr& fe = f.function().expr();
  const ast::Type& codomain = f.function().codomain();
  const auto* cmp_type = codomain.dyn<ast::ty::Comparison>();
  if (!cmp_type) unreachable_mismatch("Expected comparison function", codomain);
  FamilyComparisonParts parts = Constraint::comparison(f);
  const ast::Type& lam_type = ast::extension_type(parts.ext);
  const auto* arrow = lam_type.dyn<ast::ty::Arrow>();
  if (!arrow) unreachable_mismatch("Expected arrow type", lam_type);
  const ast::LType& side_codomain = side == Side::Left ? cmp_type->lhs : cmp_type->rhs;
  ast::Type side_type = typing::arrow(arrow->domain, ast::LType(side_codomain.inner));
  const ast::LExpr& body = side == Side::Left ? parts.comparison.lhs : parts.comparison.rhs;
  return ast::LExpr(ast::Expr::make(ast::node::Lam{parts.pattern, parts.type_hint, body,
                                                   with_type(parts.ext, std::move(side_type))}),
                    fe.src_span);
}

ast::LExpr side_of(const Constraint& c, Side side) {
  // A body that is not simple must be a family, which is why the pointer is dereferenced unchecked
  // below.
  if (const auto* s = c.body.simple()) return side == Side::Left ? s->left : s->right;
  return family_side(c.body.family()->body, side);
}

}  // namespace

ast::LExpr Constraint::left() const { return side_of(*this, Side::Left); }
ast::LExpr Constraint::right() const { return side_of(*this, Side::Right); }

}  // namespace corvane::model
