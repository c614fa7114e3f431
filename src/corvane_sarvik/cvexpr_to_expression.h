// Analysis-universe expression nodes back into user-phase model
// expressions: the inverse road of expression_to_cvexpr. Every node built
// carries no span and the empty LaTeX metadata; a named variable becomes
// the free variable named by its text form (x_2_-7), and each binder then
// closes over the variables it binds; Call and Bin nodes become the
// model's overloaded operators; comprehensions and folds over conditions
// become a Map over a source chain of FlatMap and Filter nodes.
//
// What does not come back: spans, LaTeX metadata, the model's name hints
// (a binder's variables are hinted by their text forms), number kinds (an
// integral float within the signed 64-bit range comes back as an
// integer), fold shapes (a tensor fold without axes comes back as a
// numeric fold) and pipelines (a comprehension comes back as one Map).
//
// Failures are SarvikConversionError values, the first in conversion
// order: the children of a node left to right, except that LenAt checks
// its axis before its array, GenArray converts its shape before its
// function, and a comprehension its conditions before its term. The
// conversions recurse once per nesting level and stop with an internal
// error when the stack runs low; the _deep entries size the stack first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/natural_numbers.h"
#include "support/symbol.h"

namespace corvane::sarvik_conversion {

using AnalysisExpr = sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>;
using AnalysisCondition = sarvik_ast::Condition<sarvik_ast::AnalysisUniverse>;

ConversionResult<ast::Expr> cvexpr_to_expression(const AnalysisExpr& node);
// For callers outside a deep-stack run: measures the node's depth once and
// converts on a stack sized for it.
ConversionResult<ast::Expr> cvexpr_to_expression_deep(const AnalysisExpr& node);
// The same, located with no span, as the model holds a child.
ConversionResult<ast::LExpr> cvexpr_to_located_expression(const AnalysisExpr& node);

// The integer a Scalar of value `x` converts back to: an integral float
// within the signed 64-bit range, -2^63 <= x < 2^63 (-0.0 as 0); nothing
// for any other number, which comes back as a float literal. For callers
// that want the literal's value without building it.
std::optional<std::int64_t> number_as_integer(double x);

// The interned text form of a variable: the name its binder closes over.
Symbol variable_symbol(const sarvik_ast::Variable& v);

// The names a binder binds (binder_variables), as interned text forms.
std::vector<Symbol> binder_names(const AnalysisExpr& binder);

// A lambda pattern: a Var gives the free-variable leaf named by its text
// form, a Tuple a tuple of its items' patterns; anything else fails with
// UnexpectedTerm {"pattern (Var or Tuple)", debug form}.
ConversionResult<ast::Pattern> pattern_from_cvexpr(const AnalysisExpr& node);

// The state of folding a comprehension's conditions: the names bound so
// far, in binding order, and the source whose elements carry their values
// (one value for one name, else a tuple in that order).
struct ComprehensionFold {
  std::vector<Symbol> names;
  ast::LExpr source;
};

// Extends the source by each condition in order. A membership (or a let,
// over the one-element list of its value) flat-maps the source into
// pairs of the old and new names; a name the clause binds again leaves
// the list and joins it at the end. A SuchThat filters the source.
ConversionResult<ComprehensionFold> fold_comprehension_conditions(std::span<const AnalysisCondition> conditions,
                                                                  ComprehensionFold state);

// The generator of a comprehension: every name bound by its conditions,
// the pattern over them (one leaf for one name, else a flat tuple), closed
// so that each leaf's offset is the name's position, and the source. The
// first condition must be a membership: no condition is UnexpectedTerm
// {"at least one condition", "empty conditions"}, another first one
// UnexpectedTerm {"first condition to be BelongTo", its debug form}.
struct ComprehensionGenerator {
  std::vector<Symbol> names;
  ast::LPattern pattern;
  ast::LExpr source;
};
ConversionResult<ComprehensionGenerator> comprehension_split_conditions(
    std::span<const AnalysisCondition> conditions);

// Map(lambda <pattern>: term, source) over the generator of `conditions`.
ConversionResult<ast::LExpr> comprehension_to_expression(const AnalysisExpr& term,
                                                         std::span<const AnalysisCondition> conditions);

// Roll's axis: a Scalar that is a natural number; another node is a
// TypeMismatch {"natural number literal", debug form}.
ConversionResult<std::size_t> natural_literal_from_term(const AnalysisExpr& node);

}  // namespace corvane::sarvik_conversion
