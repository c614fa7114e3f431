// Constraint records: debug forms, the comparison of a family body, the
// sense of any constraint and the comparison node of a single one.
#include "corvane_model/constraint.h"

#include <string>

#include "corvane_ast/printer.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/comparison_dict.h"
#include "corvane_typing/overload_comparison.h"
#include "support/internal_error.h"

namespace corvane::model {
namespace {

// Stored constraints are read back here: a family's lambda is taken apart to reach its comparison,
// and a single constraint is turned into a typed comparison node. Both rely on checks made when
// the constraint was built, so a body of the wrong form raises InternalError instead of returning
// an error. The sense of either kind comes from one operator, and the equality and debug functions
// follow the same split between simple and family.
[[noreturn]] void unreachable_mismatch(const std::string& actual, std::string_view expected) {
  throw InternalError("internal error: entered unreachable code: Could not match actual type `" + actual +
                      "` with expected `" + std::string(expected) + "`");
}

// Not every comparison operator has a sense, so the conversion can fail; for a stored constraint
// that is an internal error. The operator's span is carried over.
ast::Located<ConstraintSense> located_sense(const ast::Located<ast::ComparisonOp>& op) {
  auto sense = constraint_sense_from(op.inner);
  if (!sense.ok()) {
    throw InternalError("internal error: entered unreachable code: " + sense.error().message());
  }
  return ast::Located<ConstraintSense>(sense.value(), op.src_span);
}

}  // namespace

// The result holds references into the lambda of `f`, so it must not outlive that function. Only a
// comparison directly under the lambda is accepted; one wrapped in another expression fails.
FamilyComparisonParts Constraint::comparison(const typing::ComparisonFunctionExpression& f) {
  const ast::LExpr& e = f.function().expr();
  const auto* lam = e.inner.dyn<ast::node::Lam>();
  if (!lam) unreachable_mismatch(ast::display(typing::type_of(e)), "Expected unary function that returns comparison expression immediately");
  const auto* cmp = lam->body.inner.dyn<ast::node::OverloadedComparison>();
  if (!cmp) unreachable_mismatch(ast::display(typing::type_of(lam->body)), "Expected comparison expression");
  return FamilyComparisonParts{lam->pattern, cmp->comparison, lam->ext, lam->type_hint};
}

ast::Located<ConstraintSense> family_sense(const typing::ComparisonFunctionExpression& f) {
  return located_sense(Constraint::comparison(f).comparison.op);
}

ast::Located<ConstraintSense> Constraint::sense() const {
  // The body holds one of two alternatives, so when it is not simple the family pointer below is
  // set.
  if (const auto* s = body.simple()) return s->sense;
  return family_sense(body.family()->body);
}

std::size_t ComparisonFamily::subscript_count() const {
  const ast::LPattern& p = Constraint::comparison(body).pattern;
  // Only the outermost tuple is counted: the pattern ((i, j), k) gives 2, not 3.
  if (const auto* t = std::get_if<ast::pat::Tuple>(&p.inner.v)) return t->patterns.size();
  return 1;
}

ast::LExpr SimpleComparison::to_comparison() const {
  const ast::ComparisonOp op = comparison_op_of(sense.inner);
  const ast::Type& lt = typing::type_of(left);
  const ast::Type& rt = typing::type_of(right);
  // The record keeps no evidence for the comparison, so the overload is resolved again from the
  // two side types.
  auto resolved = typing::resolve_comparison_framed(lt, rt, op, sense.src_span);
  if (!resolved.ok()) {
    throw InternalError("internal error: a stored constraint's comparison no longer resolves: " +
                        resolved.error().error.message());
  }
  // `lt` and `rt` refer to types owned by the sides, so they are copied into the new type.
  ast::Type type = typing::comparison(ast::LType(lt), ast::LType(rt));
  ast::Evidence evidence =
      typing::make_evidence(typing::ComparisonStageDict{std::move(resolved).value().second});
  ast::Comparison c{ast::Located<ast::ComparisonOp>(op, sense.src_span), left, right,
                    ast::WithTypeAndDictionary{std::move(type), std::move(evidence), ast::LaTeXMetadata{}}};
  return ast::LExpr(ast::Expr::make(ast::node::OverloadedComparison{std::move(c)}), sense.src_span);
}

bool operator==(const SimpleComparison& a, const SimpleComparison& b) {
  return a.sense.inner == b.sense.inner && a.left == b.left && a.right == b.right && a.shape == b.shape;
}

bool operator==(const ComparisonFamily& a, const ComparisonFamily& b) {
  return a.domain == b.domain && a.body == b.body;
}

// Variant equality compares the alternative first, so a simple body never equals a family.
bool operator==(const ConstraintBody& a, const ConstraintBody& b) { return a.v == b.v; }

bool operator==(const Constraint& a, const Constraint& b) {
  return a.name == b.name && a.description == b.description && a.body == b.body;
}

void write_debug(ast::DebugOut& o, const SimpleComparison& s) {
  o.record("SimpleComparison")
      .field("sense", s.sense)
      .field("left", s.left)
      .field("right", s.right)
      .field("shape", s.shape)
      .finish();
}

void write_debug(ast::DebugOut& o, const ComparisonFamily& f) {
  o.record("ComparisonFamily").field("domain", f.domain).field("body", f.body).finish();
}

void write_debug(ast::DebugOut& o, const ConstraintBody& b) {
  if (const auto* s = b.simple()) {
    ast::write_tuple(o, "Simple", *s);
    return;
  }
  ast::write_tuple(o, "Family", *b.family());
}

void write_debug(ast::DebugOut& o, const Constraint& c) {
  o.record("Constraint").field("name", c.name).field("body", c.body).field("description", c.description).finish();
}

}  // namespace corvane::model
