// Problem assembly: the objective, every constraint definition, the hints
// of constraint detection, the stored named expressions and the decision
// variables, assembled into one instance through the instance builder.
#include "corvane_zelqa_compiler/assembly/problem_compilation.h"

#include <map>
#include <memory>
#include <utility>

#include "corvane_ast/phase.h"
#include "corvane_constraint_detection/detect_constraint_hints.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/compile_error_lifts.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "corvane_zelqa_compiler/functions/function_conversion.h"
#include "corvane_zelqa_compiler/namespaces/instance_decision_vars.h"
#include "corvane_zelqa_compiler/namespaces/named_function_registry.h"

namespace corvane::compiler {

namespace {

zelqa::Sense instance_sense(model::ProblemSense s) {
  return s == model::ProblemSense::Maximize ? zelqa::Sense::Maximize : zelqa::Sense::Minimize;
}

// The objective as an instance function, with the variables it uses.
Result<zelqa::Function, CompileError> objective_function(const Compiler& compiler, const ast::LExpr& typed) {
  // Re-tagging the objective for the compiler's phase is O(1): the frame
  // below shares its nodes, however deep the objective is.
  const ast::LExpr objective = ast::convert_phase(ast::TypedExpr(typed)).take();
  auto evaluated = eval_as_function(compiler, objective);
  if (!evaluated.ok()) {
    CompileError e = std::move(evaluated).error();
    e.push(compiler_frame::EvalObjective{objective});
    return err(std::move(e));
  }
  auto converted = into_zelqa_function(evaluated.value());
  if (!converted.ok()) return err(from_conversion_error(std::move(converted).error()));
  return std::move(converted).value();
}

// Detection's hints mapped onto the instance. The search finds no hints
// yet, and so there is no mapping of hints onto constraints and variables:
// its empty result gives present, empty hints.
Result<zelqa::ConstraintHints, CompileError> detected_hints(const ast::Located<model::Problem>& problem,
                                                            const detection::DetectionSettings& settings) {
  auto detected = detection::detect_constraint_hints(problem, settings);
  if (!detected.ok()) return err(from_detection_error_with_stack(std::move(detected).error()));
  const std::vector<detection::ConstraintHint>& hints = detected.value();
  if (!hints.empty()) {
    CompileError e = compile_error(CompilerError::impossible("constraint hint mapping is not available"));
    e.push(compiler_frame::EvalConstraintHints{hints.size(), ast::SrcSpan()});
    return err(std::move(e));
  }
  return zelqa::ConstraintHints{};
}

// Variables that occur only in named functions do not count as used, so
// pruning leaves them out; a named function over such a variable cannot be
// stored beside the instance's variables (the instance format refuses a
// function over an undefined variable), so it is left out of the instance
// too. The registry keeps it: lookups by name still answer.
void drop_functions_of_absent_variables(zelqa::NamedFunctionMap& functions, const zelqa::VariableMap& variables) {
  std::erase_if(functions, [&](const auto& entry) {
    bool absent = false;
    entry.second.function.for_each_variable_id([&](zelqa::VariableID id) {
      if (!variables.contains(id)) absent = true;
    });
    return absent;
  });
}

Result<zelqa::Instance, CompileError> assemble(Compiler& compiler, const ast::Located<model::Problem>& located,
                                               bool prune_unused_dec_vars,
                                               std::optional<detection::DetectionSettings> detection) {
  const model::Problem& problem = located.inner;

  zelqa::Function objective = CORVANE_TRY(objective_function(compiler, problem.objective));
  // Only pruning reads the used ids: without it, collecting them would be
  // one more sweep over every constraint's terms for nothing.
  UsedVariableIds used(prune_unused_dec_vars ? compiler.dvar_namespace.next_id().value : 0);
  if (prune_unused_dec_vars) used.insert_all(objective);

  // ConstraintMap orders names by their bytes; definitions of one name keep
  // their order. A later constraint with an id already present replaces it.
  // Ids need not ascend across names (a reused compiler numbered them in
  // its first compilation's order), so the records are sorted once.
  ConstraintRecords evaluated_constraints;
  std::size_t later_definitions = 0;
  for (const auto& entry : problem.constraint_map) later_definitions += entry.second.size();
  for (const auto& [name, definitions] : problem.constraint_map) {
    for (const ast::Located<model::Constraint>& definition : definitions) {
      const std::size_t before = evaluated_constraints.size();
      --later_definitions;
      evaluated_constraints = CORVANE_TRY(
          append_constraint_records(compiler, definition.inner, std::move(evaluated_constraints), later_definitions));
      if (!prune_unused_dec_vars) continue;
      for (std::size_t k = before; k < evaluated_constraints.size(); ++k)
        used.insert_all(evaluated_constraints[k].second.function);
    }
  }
  auto constraints = zelqa::ConstraintMap::from_entries(std::move(evaluated_constraints));

  std::optional<zelqa::ConstraintHints> hints;
  if (detection) hints = CORVANE_TRY(detected_hints(located, *detection));

  auto named = register_named_functions(compiler, problem);
  if (!named.ok()) return err(std::move(named).error());

  auto variables = prune_unused_dec_vars ? variables_for_ids(compiler.dvar_namespace, used)
                                         : all_variables(compiler.dvar_namespace);
  if (!variables.ok()) return err(from_dvar_namespace_error(std::move(variables).error()));

  zelqa::NamedFunctionMap named_functions = compiler.named_functions.to_instance_functions();
  if (prune_unused_dec_vars) drop_functions_of_absent_variables(named_functions, variables.value());

  auto built = zelqa::Instance::builder()
                   .sense(instance_sense(problem.sense))
                   .objective(std::move(objective))
                   .decision_variables(std::move(variables).value())
                   .constraints(std::move(constraints))
                   .named_functions(std::move(named_functions))
                   .build();
  if (!built.ok()) return err(compile_error(CompilerError::zelqa(built.error().message())));
  zelqa::Instance instance = std::move(built).value();

  if (problem.description) {
    zelqa::v1::InstanceDescription description;
    description.set_description(*problem.description);
    instance.description = std::move(description);
  }
  if (hints) {
    auto added = instance.add_constraint_hints(std::move(*hints));
    if (!added.ok()) return err(compile_error(CompilerError::zelqa_constraint_hint(added.error().message())));
  }
  return instance;
}

}  // namespace

Result<zelqa::Instance, CompileError> eval_problem(Compiler& compiler, const ast::Located<model::Problem>& problem,
                                                   bool prune_unused_dec_vars,
                                                   std::optional<detection::DetectionSettings> detection) {
  auto result = assemble(compiler, problem, prune_unused_dec_vars, std::move(detection));
  if (result.ok()) return result;
  CompileError e = std::move(result).error();
  e.push(compiler_frame::EvalProblem{std::make_shared<const ast::Located<model::Problem>>(problem)});
  return err(std::move(e));
}

}  // namespace corvane::compiler
