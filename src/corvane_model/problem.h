// Problem: a model's name, sense, objective, namespace and named
// constraints, with the operations by which a user builds it up. Every
// refused operation leaves the problem exactly as it was.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_model/constraint.h"
#include "corvane_model/model_error.h"
#include "corvane_model/namespace.h"
#include "corvane_model/placeholder_decl.h"
#include "corvane_model/shape_entry.h"
#include "corvane_typing/call_stack.h"
#include "support/result.h"

namespace corvane::model {

enum class ProblemSense : std::uint8_t { Minimize, Maximize };

// Minimize, Maximize.
void write_debug(ast::DebugOut& o, ProblemSense s);

// The constraints registered under one name, in registration order, each
// with the span of the code that made it.
using ConstraintList = std::vector<ast::Located<Constraint>>;
// Keyed by name; std::string orders byte-wise, so `C10` < `C2` < `Z` < `a`.
using ConstraintMap = std::map<std::string, ConstraintList>;

// The arguments of a placeholder declaration as the Python layer converted
// them; the dictionary keys come resolved into their key description.
struct PlaceholderArgs {
  std::string name;
  std::optional<std::uint64_t> ndim;
  std::optional<std::vector<ShapeEntry>> shape;
  bool jagged = false;
  std::optional<PartialDictKeySpec> dict_keys;
  std::optional<bool> partial_dict;
  std::optional<std::string> latex;
  std::optional<std::string> description;
};

// The ConflictingPlaceholderParameters error of the parameters `args`
// combines (only which ones were given counts), or nothing. Declaring
// checks it first; a caller that must resolve the keys before declaring
// asks it before that.
std::optional<ModelErrorWithStack> placeholder_parameter_conflict(const PlaceholderArgs& args);

// The arguments of a decision-variable declaration; the shape is the list
// of its dimension expressions, the keys the `dict_keys` expression.
struct DecisionVarArgs {
  std::string name;
  DecisionVarKind kind = DecisionVarKind::Continuous;
  std::optional<std::vector<ast::LExpr>> shape;
  std::optional<ast::LExpr> dict_keys;
  ast::LExpr lower_bound;
  ast::LExpr upper_bound;
  std::optional<std::string> latex;
  std::optional<std::string> description;
};

struct Problem {
  std::string name;
  ProblemSense sense = ProblemSense::Minimize;
  ast::LExpr objective;  // typed, a subtype of float!
  Namespace namespace_;
  ConstraintMap constraint_map;
  std::optional<std::string> description;

  // An empty problem whose objective is the literal 0 without a span.
  static Problem create(std::string name, ProblemSense sense, std::optional<std::string> description);

  // A single constraint from a user-phase comparison, typed against this
  // problem's namespace. Not registered. Fails with
  // ConstraintMustBeComparison for anything but a comparison, the lifted
  // typing error of the comparison, NestedConstraintNotSupported,
  // JaggedArrayConstraintNotSupported or the ConversionError of its shape,
  // and InvalidConstraintSense for !=, < and >.
  Result<Constraint, ModelErrorWithStack> single_constraint(std::string name, const ast::LExpr& expression,
                                                            std::optional<std::string> description) const;
  // A family over `domain` (see Constraint::family), typed against this
  // problem's namespace. Not registered.
  Result<Constraint, typing::TypingError> constraint_family(std::string name, const ast::LExpr& domain,
                                                            const ast::LExpr& body,
                                                            std::optional<std::string> description) const;

  // Registers `constraint` (located where it was made) by the call at
  // `call_span`. A name already in use must hold the same single
  // constraint, or families of as many subscripts; otherwise
  // ConflictingConstraintDefinition or InconsistentConstraintDimension,
  // with one AddConstraint frame.
  Result<Unit, ModelErrorWithStack> add_constraint(ast::Located<Constraint> constraint, ast::SrcSpan call_span);

  // objective + term, objective - term: the term's names must all be
  // declared (UndefinedParameter names the smallest missing symbol), and it
  // must check against float!. A literally zero objective is replaced; a
  // literally zero subtracted term changes nothing.
  Result<Unit, ModelErrorWithStack> add_to_objective(const ast::LExpr& term);
  Result<Unit, ModelErrorWithStack> subtract_from_objective(const ast::LExpr& term);
  // Replaces the objective by `value` checked against float!.
  Result<Unit, typing::TypingError> set_objective(const ast::LExpr& value);

  // Declares a placeholder made at `span`. Checks, in this order: which
  // parameters were combined (ConflictingPlaceholderParameters), the keys
  // (bounded unless partial) or the shape (a single tuple-typed entry
  // expanded; InconsistentDimensionAndShape; entries checked as naturals),
  // the element type, and last the name (ConflictingName, lifted into the
  // model error's Namespace variant). Names are resolved against the items
  // declared before. A refusal leaves the namespace unchanged.
  Result<ast::Located<Placeholder>, ModelErrorWithStack> define_placeholder(PlaceholderArgs args,
                                                                           DtypeAnnotation dtype, ast::SrcSpan span);
  // As define_placeholder with the element type "natural below `less_than`",
  // or natural when no bound is given.
  Result<ast::Located<Placeholder>, ModelErrorWithStack> define_natural_placeholder(
      PlaceholderArgs args, std::optional<ast::LExpr> less_than, ast::SrcSpan span);
  // Declares a decision variable made at `span` through DecisionVar::build,
  // then enters it (ConflictingName, lifted, when the name is taken).
  Result<ast::Located<DecisionVariable>, ModelErrorWithStack> define_decision_var(DecisionVarArgs args,
                                                                                 ast::SrcSpan span);
};

// Whether an expression is the integer literal 0 or a float literal equal
// to 0.0 (-0.0 too, NaN not).
bool is_literally_zero(const ast::Expr& e);

// Problem { name, sense, objective, namespace, constraint_map, description }.
void write_debug(ast::DebugOut& o, const Problem& p);

// Problem(name="p", sense=MINIMIZE, objective=0, constraints=[]); with
// constraints: constraints={c: [Constraint(..),],}. Returns false when a
// write to the sink failed.
bool write_problem_text(ast::TextSink& sink, const Problem& p);
std::string problem_text(const Problem& p);

}  // namespace corvane::model
