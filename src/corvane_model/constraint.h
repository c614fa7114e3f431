// Constraint: a named comparison of a model, either single or a family of
// comparisons over the elements of a set, with the accessors by which
// later stages read its sense, its comparison and its sides.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_model/constraint_sense.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/checked_function.h"
#include "corvane_typing/checked_set.h"
#include "corvane_typing/constraint_shape.h"
#include "support/result.h"

namespace corvane::typing {
class TypingContext;
}

namespace corvane::model {

// One comparison between two typed sides. `shape` says how the sides'
// shapes meet element by element.
struct SimpleComparison {
  ast::Located<ConstraintSense> sense;  // at the span of the comparison's operator
  ast::LExpr left;
  ast::LExpr right;
  typing::StaticBinaryNumericDict shape;

  // The typed comparison node this stands for: the operator keeps the
  // sense's span, the type is the comparison of the two sides' types and
  // the evidence is resolved again for them.
  ast::LExpr to_comparison() const;
};

// One comparison for every element of `domain`: `body` maps an element to it.
struct ComparisonFamily {
  typing::SetExpression domain;
  typing::ComparisonFunctionExpression body;

  // The number of index variables: the components of a tuple pattern, else 1.
  std::size_t subscript_count() const;
};

struct ConstraintBody {
  std::variant<SimpleComparison, ComparisonFamily> v;

  const SimpleComparison* simple() const { return std::get_if<SimpleComparison>(&v); }
  const ComparisonFamily* family() const { return std::get_if<ComparisonFamily>(&v); }
};

// The parts of a family body's lambda.
struct FamilyComparisonParts {
  const ast::LPattern& pattern;
  const ast::Comparison& comparison;
  const ast::Extension& ext;
  const std::optional<ast::LType>& type_hint;
};

struct NormalizedConstraint;  // constraint_normalize.h

struct Constraint {
  std::string name;
  ConstraintBody body;
  std::optional<std::string> description;

  // A family over `domain` whose body maps each element to a comparison.
  // Fails with the typing error of the domain or the body, or with
  // InstanceNotFound "Constraint subscript" (no frames) when the domain's
  // elements cannot index constraints.
  static Result<Constraint, typing::TypingError> family(typing::TypingContext& ctx, std::string name,
                                                        const ast::LExpr& domain, const ast::LExpr& body,
                                                        std::optional<std::string> description);

  // Takes a family body apart; an internal error if it is not a lambda
  // whose body is immediately a comparison.
  static FamilyComparisonParts comparison(const typing::ComparisonFunctionExpression& f);

  // The body as one scalar comparison or an explicit family
  // (constraint_normalize.h).
  static NormalizedConstraint normalize(const ConstraintBody& body);

  // The sense with the span of its operator.
  ast::Located<ConstraintSense> sense() const;

  // The left (right) side: for a single comparison a copy of it, for a
  // family a lambda over the family's pattern that returns that side.
  ast::LExpr left() const;
  ast::LExpr right() const;

  bool is_family() const { return body.family() != nullptr; }
};

// The sense of a family body's comparison, at its operator's span.
ast::Located<ConstraintSense> family_sense(const typing::ComparisonFunctionExpression& f);

// Whether values of `t` may be used as constraint subscripts.
bool is_constraint_subscript_type(const ast::Type& t);

// Structural equality: senses, sides and bodies compare as trees (spans
// aside), texts exactly.
bool operator==(const SimpleComparison& a, const SimpleComparison& b);
bool operator==(const ComparisonFamily& a, const ComparisonFamily& b);
bool operator==(const ConstraintBody& a, const ConstraintBody& b);
bool operator==(const Constraint& a, const Constraint& b);

// Debug forms: Constraint { name, body, description }, Simple(..)/Family(..),
// SimpleComparison { sense, left, right, shape }, ComparisonFamily { domain, body }.
void write_debug(ast::DebugOut& o, const SimpleComparison& s);
void write_debug(ast::DebugOut& o, const ComparisonFamily& f);
void write_debug(ast::DebugOut& o, const ConstraintBody& b);
void write_debug(ast::DebugOut& o, const Constraint& c);

// Constraint(name="c1", sense=LESS_THAN_EQUAL, left=x, right=1); a family
// writes its lambda and ", domain=" with the set instead of the sense and
// sides. Returns false when a write to the sink failed.
bool write_constraint_text(ast::TextSink& sink, const Constraint& c);
std::string constraint_text(const Constraint& c);

}  // namespace corvane::model
