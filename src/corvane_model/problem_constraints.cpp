// Making constraints against a problem's namespace and registering them
// under their names.
#include <memory>

#include "corvane_ast/printer.h"
#include "corvane_model/problem.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/overload_comparison.h"
#include "corvane_typing/typing_context.h"

namespace corvane::model {
namespace {

// Two kinds map straight to a model error and use nothing but the kind; a conversion error carries
// a payload, which is moved out of `e` at the end.
ModelErrorWithStack lift_shape_error(typing::ConstraintShapeError e) {
  switch (e.kind) {
    case typing::ConstraintShapeError::Kind::NestedConstraintNotSupported:
      return model_error(me::NestedConstraintNotSupported{});
    case typing::ConstraintShapeError::Kind::JaggedArrayConstraintNotSupported:
      return model_error(me::JaggedArrayConstraintNotSupported{});
    case typing::ConstraintShapeError::Kind::ConversionError:
      break;
  }
  // A conversion error without its payload is a broken promise by the code that built it, not a
  // mistake in the user's model, so it is thrown rather than returned. The test has to stay ahead
  // of the dereference on the next line.
  if (!e.conversion) throw InternalError("a constraint shape conversion error without its conversion error");
  return from_conversion_error(std::move(*e.conversion));
}

// Two single constraints may share a name only when they state the same
// comparison; spans and the recorded shapes play no part.
bool same_single(const SimpleComparison& a, const SimpleComparison& b) {
  // Operands are compared in place, with no normalisation: `x <= y` and `y >= x` differ in sense
  // and count as different constraints. Names and descriptions are not compared either.
  return a.sense.inner == b.sense.inner && a.left == b.left && a.right == b.right;
}

// The error gets its own copies of both constraints, so it stays valid after the stored list
// changes or `added` is destroyed.
ModelErrorWithStack conflicting(const std::string& name, const ast::Located<Constraint>& existing,
                                const ast::Located<Constraint>& added) {
  return model_error(me::ConflictingConstraintDefinition{name, std::make_shared<const Constraint>(existing.inner),
                                                         existing.src_span,
                                                         std::make_shared<const Constraint>(added.inner),
                                                         added.src_span});
}

// Why `added` may not join the constraints stored under its name, given
// the first of them.
std::optional<ModelErrorWithStack> registration_conflict(const std::string& name,
                                                         const ast::Located<Constraint>& first,
                                                         const ast::Located<Constraint>& added) {
  // `family()` is null for a single constraint, and the pair of pointers picks the rule: two
  // families compare subscript counts, two single constraints compare contents, and a mixed pair
  // conflicts.
  const ComparisonFamily* old_family = first.inner.body.family();
  const ComparisonFamily* new_family = added.inner.body.family();
  if (old_family && new_family) {
    // For families only the number of subscripts matters, not their bodies. With a stored family
    // of 2 subscripts, another with 2 may join, while one with 3 gives
    // InconsistentConstraintDimension{name, 2, 3}.
    const std::size_t expected = old_family->subscript_count();
    const std::size_t actual = new_family->subscript_count();
    if (expected == actual) return std::nullopt;
    return model_error(me::InconsistentConstraintDimension{name, expected, actual});
  }
  // Beyond this line neither body is a family, and the unguarded dereferences of `simple()` below
  // rely on that.
  if (old_family || new_family) return conflicting(name, first, added);
  if (same_single(*first.inner.body.simple(), *added.inner.body.simple())) return std::nullopt;
  return conflicting(name, first, added);
}

}  // namespace

Result<Constraint, ModelErrorWithStack> Problem::single_constraint(std::string name, const ast::LExpr& expression,
                                                                   std::optional<std::string> description) const {
  // Any other kind of expression leaves `node` null and is refused, with its printed text in the
  // error.
  const auto* node = expression.inner.dyn<ast::node::OverloadedComparison>();
  if (!node) return err(model_error(me::ConstraintMustBeComparison{ast::display(expression)}));
  const ast::Comparison& written = node->comparison;
  // Both sides are inferred in one context over the declared names, left before right, so when
  // both are wrong the left side's error is returned.
  typing::TypingContext ctx = typing_context_from_namespace(namespace_);
  auto lhs = ctx.infer(written.lhs);
  if (!lhs.ok()) return err(from_typing_error(std::move(lhs).error()));
  auto rhs = ctx.infer(written.rhs);
  if (!rhs.ok()) return err(from_typing_error(std::move(rhs).error()));
  // A side that is itself a comparison (x <= 1 <= 2 written as nested
  // comparisons) is the nesting constraints do not support, rather than a
  // missing comparison instance.
  if (typing::type_of(lhs.value()).is<ast::ty::Comparison>() || typing::type_of(rhs.value()).is<ast::ty::Comparison>()) {
    return err(model_error(me::NestedConstraintNotSupported{}));
  }
  auto staged = typing::resolve_comparison_staged(typing::type_of(lhs.value()), typing::type_of(rhs.value()),
                                                  written.op.inner, written.op.src_span);
  if (!staged.ok()) return err(from_typing_error(std::move(staged).error()));
  // Uses the second part of the staged resolution to derive the shape. This can still fail after
  // the comparison itself has resolved, and `lift_shape_error` turns the reason into a model
  // error.
  auto shape = typing::StaticBinaryNumericDict::from_staged(staged.value().second);
  if (!shape.ok()) return err(lift_shape_error(std::move(shape).error()));
  auto sense = constraint_sense_from(written.op.inner);
  if (!sense.ok()) return err(from_conversion_error(std::move(sense).error()));
  // The typed sides are moved here, so everything that reads their types, resolution and nesting
  // test included, has to come earlier.
  SimpleComparison simple{ast::Located<ConstraintSense>(sense.value(), written.op.src_span), std::move(lhs).value(),
                          std::move(rhs).value(), std::move(shape).value()};
  // The constraint is only returned; the problem is unchanged until `add_constraint` is called
  // with it.
  return Constraint{std::move(name), ConstraintBody{std::move(simple)}, std::move(description)};
}

Result<Constraint, typing::TypingError> Problem::constraint_family(std::string name, const ast::LExpr& domain,
                                                                   const ast::LExpr& body,
                                                                   std::optional<std::string> description) const {
  // Errors pass through as typing errors, without the lifting to a model error that
  // `single_constraint` does.
  typing::TypingContext ctx = typing_context_from_namespace(namespace_);
  return Constraint::family(ctx, std::move(name), domain, body, std::move(description));
}

Result<Unit, ModelErrorWithStack> Problem::add_constraint(ast::Located<Constraint> constraint, ast::SrcSpan call_span) {
  // Refers into `constraint`, so it must not be read once `constraint` has been moved into the
  // map.
  const std::string& name = constraint.inner.name;
  auto it = constraint_map.find(name);
  // An empty list under the name is treated like a missing one, because `front()` below needs at
  // least one element.
  if (it == constraint_map.end() || it->second.empty()) {
    constraint_map[name].push_back(std::move(constraint));
    return Unit{};
  }
  // Comparing with the first entry is enough: each later one was let in by agreeing with it, on
  // subscript count or on contents. On conflict the list stays as it was, and the error gains a
  // frame with the name and call site.
  if (auto conflict = registration_conflict(name, it->second.front(), constraint)) {
    return err(std::move(*conflict).push(model_frame::AddConstraint{name, call_span}));
  }
  // A single constraint that repeats a stored comparison is no conflict, so it is appended as a
  // further entry.
  it->second.push_back(std::move(constraint));
  return Unit{};
}

}  // namespace corvane::model
