// Problem assembly: a whole problem evaluated against a compiler's instance
// data becomes one instance of the instance format. Constraint definitions
// become instance constraints registered in the compiler's constraint
// namespace; the stored named expressions become named functions; the
// decision variables are those of the compiler's table, all of them or the
// used ones.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_zelqa_compiler/assembly/detection_settings.h"
#include "corvane_model/constraint.h"
#include "corvane_model/problem.h"
#include "corvane_zelqa_compiler/assembly/hint_detector.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "support/result.h"
#include "zelqa/instance.h"

namespace corvane::compiler {

class Compiler;

// The instance constraints one definition stands for, in element order,
// each registered under the definition's name in the compiler's constraint
// namespace (an equal definition registered again gets its ids back).
// Failures carry the evaluator's frames; no frame is added here.
Result<std::vector<zelqa::Constraint>, CompileError> eval_constraints(Compiler& compiler,
                                                                      const model::Constraint& constraint);

// The instance's constraint records keyed by id, as assembly collects them.
using ConstraintRecords = std::vector<std::pair<zelqa::ConstraintID, zelqa::Constraint>>;

// As eval_constraints, the records made in place after those of `records`
// (which the result holds in front, unchanged). `later_definitions` is how
// many definitions the caller appends after this one: when the records
// must grow, they grow by room for as many more of this one's size, so the
// usual run of families over one domain fills one buffer instead of
// moving every record made so far for each family.
Result<ConstraintRecords, CompileError> append_constraint_records(Compiler& compiler,
                                                                  const model::Constraint& constraint,
                                                                  ConstraintRecords records,
                                                                  std::size_t later_definitions = 0);

// The whole problem as an instance. `detection` absent: detection does not
// run and the instance has no hints record; present: `detector` runs it,
// and its hints (present even when empty) go into the instance. With `prune_unused_dec_vars`
// the instance holds only the variables of the objective and the
// constraints, and only the named functions over those. Every failure ends
// with the frame EvalProblem.
Result<zelqa::Instance, CompileError> eval_problem(Compiler& compiler, const ast::Located<model::Problem>& problem,
                                                   bool prune_unused_dec_vars,
                                                   std::optional<detection::DetectionSettings> detection,
                                                   const HintDetector& detector);

}  // namespace corvane::compiler
