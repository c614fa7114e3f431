// Evaluation of program pieces over a proof store's term DAG.
#include "sarvik/proofs/proof_eval.h"

#include <fmt/format.h>

#include <optional>

#include "sarvik/front_end/let_printer.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace sarvik {

namespace {

// The mode decides how two cases end. InRule throws on a Custom function and returns a check error
// for a primitive without a validator; Establishing builds the Custom call as a term and throws on
// the missing validator.
enum class EvalMode { InRule, Establishing };

// An unbound name comes back as a check error carrying the names that were bound; context only
// labels that error and plays no part in the lookup.
ProofCheckResult<TermId> lookup_variable(std::string_view context, const ResolvedVar& var,
                                         const Substitution& substitution) {
  const auto it = substitution.find(var.name);
  if (it != substitution.end()) return it->second;
  return proof_check_error(ProofCheckError::Kind::UnboundVariable,
                           {{"rule_name", std::string(context)},
                            {"variable", var.name},
                            {"available", substitution_names(substitution)}});
}

ProofCheckResult<TermId> apply_call(TermDag& dag, EvalMode mode, const ResolvedCall& head, std::vector<TermId> args) {
  if (head.is_func()) {
    const FuncType& func = head.as_func();
    if (mode == EvalMode::InRule && func.subtype == DeclSubtype::Custom) {
      throw corvane::InternalError(fmt::format(
          "Custom function {} should not appear in expression evaluation during proof checking. Functions should be "
          "in proof normal form: (= (function args...) output_var)",
          func.name));
    }
    // A function call is not computed: its value is the term that applies the function's name to
    // the argument terms.
    return dag.app(func.name, std::move(args));
  }
  const PrimitiveEntry& entry = head.as_primitive().prim_with_id;
  const std::string name = entry.primitive->name();
  if (!entry.validator) {
    if (mode == EvalMode::Establishing) {
      throw corvane::InternalError("Expected primitive to have validator since proof mode is enabled");
    }
    return proof_check_error(ProofCheckError::Kind::PrimitiveNoValidator, {{"function_name", name}});
  }
  // The validator computes the primitive's result from the argument terms, so a primitive call
  // yields that result and not a term naming the primitive. An empty result means it rejected the
  // arguments.
  const std::optional<std::size_t> result = (*entry.validator)->validate(dag, args);
  if (!result) return proof_check_error(ProofCheckError::Kind::PrimitiveValidatorFailed, {{"function_name", name}});
  return *result;
}

// Post-order on an explicit stack (expressions can nest a million levels):
// the arguments left to right, the first failure ending the walk, then the
// call. With a set, every produced term is established with its sub-terms.
ProofCheckResult<TermId> eval_expression(TermDag& dag, EvalMode mode, std::string_view context,
                                         const ResolvedExpr& root, const Substitution& substitution,
                                         Established* established) {
  // A call's frame is visited twice: first to queue its arguments, then, with expanded set, to
  // consume their values. Variables and literals finish on their first visit.
  struct Frame {
    const ResolvedExpr* expr;
    bool expanded;
  };
  std::vector<Frame> stack{{&root, false}};
  // Finished results wait here until their call takes them. For f(x, g(y)) the contents go [x],
  // [x, y], [x, g(y)], [f(x, g(y))].
  std::vector<TermId> values;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const ResolvedExpr& expr = *frame.expr;
    std::optional<TermId> produced;
    if (expr.is_var()) {
      produced = CORVANE_TRY(lookup_variable(context, expr.as_var().var, substitution));
    } else if (expr.is_lit()) {
      produced = dag.lit(expr.as_lit().lit);
    } else if (!frame.expanded) {
      // This must be set before the pushes below, which may reallocate the stack and leave frame
      // dangling. The expr reference stays valid because it points into the expression tree, not
      // into the stack.
      frame.expanded = true;
      const auto& args = expr.as_call().args;
      // Pushing in reverse puts the first argument on top, so it is evaluated first. A call
      // without arguments pushes nothing and is finished on the next turn.
      for (auto it = args.rbegin(); it != args.rend(); ++it) stack.push_back({&*it, false});
      continue;
    } else {
      const auto& call = expr.as_call();
      // The last args.size() values belong to this call, already in left-to-right order; earlier
      // ones belong to enclosing calls still waiting for the rest of their arguments.
      std::vector<TermId> args(values.end() - static_cast<std::ptrdiff_t>(call.args.size()), values.end());
      values.resize(values.size() - call.args.size());
      produced = CORVANE_TRY(apply_call(dag, mode, call.head, std::move(args)));
    }
    stack.pop_back();
    if (established != nullptr) establish_subterms(dag, *produced, *established);
    values.push_back(*produced);
  }
  // Each call replaces its argument values with one result, so exactly one value, the root's, is
  // left here.
  return values.back();
}

}  // namespace

// Adds the pair (t, t) for the term and everything below it. The explicit stack keeps deep terms
// from exhausting the call stack.
void establish_subterms(const TermDag& dag, TermId term, Established& established) {
  // A reflexive pair is only ever added together with its sub-terms, so a
  // term already established ends the walk below it.
  std::vector<TermId> pending{term};
  while (!pending.empty()) {
    const TermId t = pending.back();
    pending.pop_back();
    // A sub-term shared by several parents can be queued more than once; the failed insertion
    // makes the later visits stop here.
    if (!established.emplace(t, t).second) continue;
    for (TermId child : dag.get(t).children()) pending.push_back(child);
  }
}

// Passing no set means the terms built here are not recorded as established.
ProofCheckResult<TermId> eval_in_rule(TermDag& dag, std::string_view context, const ResolvedExpr& expr,
                                      const Substitution& substitution) {
  return eval_expression(dag, EvalMode::InRule, context, expr, substitution, nullptr);
}

// If evaluation fails part way, established keeps the pairs of the sub-terms produced before the
// failure.
ProofCheckResult<TermId> eval_establishing(std::string_view context, const ResolvedExpr& expr, TermDag& dag,
                                           const Substitution& substitution, Established& established) {
  return eval_expression(dag, EvalMode::Establishing, context, expr, substitution, &established);
}

// Runs the actions in order, each seeing the bindings of earlier lets. The substitution is taken
// by value, so the caller gets the extended bindings only through the result, and a failing action
// returns an error instead of partial results.
ProofCheckResult<EvaluatedActions> eval_actions(std::string_view context, Substitution substitution,
                                                const std::vector<ResolvedAction>& actions, TermDag& dag) {
  using Action = ResolvedAction;
  Established established;
  auto eval = [&](const ResolvedExpr& e) {
    return eval_establishing(context, e, dag, substitution, established);
  };
  for (const ResolvedAction& action : actions) {
    switch (action.kind()) {
      case Action::Kind::Let: {
        const auto& let = action.as<Action::LetNode>();
        const TermId value = CORVANE_TRY(eval(let.expr));
        // A let on a name already bound replaces the binding for later actions; pairs established
        // from the old value remain.
        substitution.insert_or_assign(let.var.name, value);
        break;
      }
      case Action::Kind::Set: {
        const auto& set = action.as<Action::SetNode>();
        std::vector<TermId> args;
        args.reserve(set.args.size() + 1);
        for (const ResolvedExpr& arg : set.args) {
          const TermId value = CORVANE_TRY(eval(arg));
          args.push_back(value);
        }
        const TermId output = CORVANE_TRY(eval(set.value));
        args.push_back(output);
        // A set's head is a table function: its call with the output as one
        // more argument is the view-shaped row term.
        const TermId row = CORVANE_TRY(apply_call(dag, EvalMode::Establishing, set.head, std::move(args)));
        // The arguments and output were established when evaluated, so this normally adds just the
        // row's own pair. Setting f(a) to b establishes f(a, b).
        establish_subterms(dag, row, established);
        break;
      }
      case Action::Kind::Union: {
        const auto& u = action.as<Action::UnionNode>();
        const TermId a = CORVANE_TRY(eval(u.left));
        const TermId b = CORVANE_TRY(eval(u.right));
        // Both directions are stored, so a lookup need not care about order. No transitive pairs
        // are derived: joining a with b and b with c does not add (a, c).
        established.emplace(a, b);
        established.emplace(b, a);
        break;
      }
      case Action::Kind::Expr: {
        // The value is dropped, but evaluating it establishes its terms and can still fail the
        // whole run.
        const TermId ignored = CORVANE_TRY(eval(action.as<Action::ExprNode>().expr));
        (void)ignored;
        break;
      }
      // These establish nothing, and their expressions are not evaluated.
      case Action::Kind::Change:
      case Action::Kind::Panic:
        break;
    }
  }
  return EvaluatedActions{std::move(substitution), std::move(established)};
}

// Keeps program order, which matters because a later action may use a name bound by an earlier
// let.
std::vector<ResolvedAction> global_actions(const ProofProgram& program) {
  std::vector<ResolvedAction> actions;
  for (const ResolvedCommand& command : program) {
    if (command.is<ResolvedCommand::Action_>()) actions.push_back(command.as<ResolvedCommand::Action_>().action);
  }
  return actions;
}

// Starts from no bindings, so a global action can refer only to names bound by earlier global
// lets. The established pairs are discarded and just the final bindings returned.
ProofCheckResult<Substitution> check_global_actions(const ProofProgram& program, TermDag& dag) {
  EvaluatedActions evaluated = CORVANE_TRY(eval_actions("global_action", {}, global_actions(program), dag));
  return std::move(evaluated.substitution);
}

// The merge expression sees only the names old and new. Neither output is established up front;
// each becomes so only if the expression mentions it.
ProofCheckResult<TermId> eval_merge_function(TermDag& dag, std::string_view function, const ProofProgram& program,
                                             TermId old_output, TermId new_output, Established& established) {
  Substitution substitution;
  substitution.emplace("old", old_output);
  substitution.emplace("new", new_output);
  for (const ResolvedCommand& command : program) {
    if (!command.is<ResolvedCommand::Function>()) continue;
    const auto& decl = command.as<ResolvedCommand::Function>().decl;
    if (decl.name != function) continue;
    // A function declared without a merge expression ends in the same FunctionNotFound error as
    // one that is not declared.
    if (!decl.merge) break;
    return eval_establishing("merge_function", *decl.merge, dag, substitution, established);
  }
  return proof_check_error(ProofCheckError::Kind::FunctionNotFound, {{"function_name", std::string(function)}});
}

std::string term_text(const TermDag& dag, TermId term) {
  // A new name generator for each call keeps names used in printing one term from affecting the
  // next.
  SymbolGen names("", true);
  return to_string_with_lets(dag, names, term, "t");
}

std::string substitution_text(const TermDag& dag, const Substitution& substitution) {
  std::string out;
  for (const auto& [name, term] : substitution) {
    // Testing for emptiness is enough here because every entry adds at least the arrow.
    if (!out.empty()) out += ", ";
    out += name + " -> " + term_text(dag, term);
  }
  return out;
}

std::string substitution_names(const Substitution& substitution) {
  std::string out;
  // A flag is used because a bound name could be empty and leave out empty after the first entry.
  bool first = true;
  for (const auto& [name, term] : substitution) {
    if (!first) out += ", ";
    first = false;
    out += name;
  }
  return out;
}

}  // namespace sarvik
