// The decision variables one member of a detected hint names, as the
// mapping gathers them: a hint is advice to a solver, so a member whose
// variable terms are not each one decision variable, or that names one
// variable twice (x + x == 1 is no one-hot over {x}), is left out rather
// than failing a valid model.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_constraint_detection/mapping/variables_expr.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "corvane_zelqa_compiler/values/pattern_binding.h"
#include "support/result.h"

namespace corvane::detection {

struct VariableCollection {
  std::set<compiler::DecisionVarId> ids;
  // An id was met a second time.
  bool repeated = false;
  // A term was not exactly one decision variable (or a set term named no
  // decision variable).
  bool unfit = false;
  // Unfit terms are noted instead of failing.
  bool lenient = false;

  void insert(compiler::DecisionVarId id) {
    if (!ids.insert(id).second) repeated = true;
  }
  // Whether the member's record is kept.
  bool fit() const { return !repeated && !unfit; }
};

// The compiler-phase tree of one member evaluated leniently; other
// evaluation failures are returned.
Result<VariableCollection, compiler::CompileError> collect_member_variables(const compiler::Compiler& compiler,
                                                                            const VariablesExpr& tree);

// The expression evaluated (with its EvalExpr frame on failure) and taken
// as an instance function: its id when it is exactly one decision
// variable, nothing for any other function.
Result<std::optional<compiler::DecisionVarId>, compiler::CompileError> eval_as_decision_var(
    const compiler::Compiler& compiler, const ast::LExpr& expr);

// Each bound value as a span-less stored-value expression, in order.
std::vector<ast::LExpr> bound_value_terms(compiler::PatternBindings bindings);

}  // namespace corvane::detection
