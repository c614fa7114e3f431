// Evaluating an expression: a one-off rule without query computes it and
// hands its value to a sink registered for that run only.
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "sarvik/driver/egraph.h"
#include "sarvik/driver/result_sink.h"
#include "sarvik/driver/rule_translator.h"
#include "sarvik/front_end/action_lowering.h"
#include "sarvik/front_end/signature_sorts.h"
#include "sarvik/front_end/syntax_walks.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-bridge/rule_builder.h"
#include "support/internal_error.h"

namespace sarvik {

namespace {

// Runs the one-off rule of an evaluation: `lower(result)` gives the core
// actions that bind `result`, of sort `sort`, to the value; `describe()`
// names the expression when the run fails.
template <class Lower, class Describe>
EngineResult<Value> run_evaluation(EGraph& egraph, const SortPtr& sort, Lower lower, Describe describe) {
  sarvik_bridge::BackendEGraph& backend = egraph.backend();
  const SortPtr unit = egraph.type_info().get_sort_by_name("Unit");
  if (!unit) throw corvane::InternalError("no entry found for key");
  auto slot = std::make_shared<ResultSlot>();
  const ExternalFunctionId sink = backend.register_external_func(std::make_unique<ResultSink>(slot));
  sarvik_bridge::RuleBuilder builder = backend.new_rule("eval_resolved_expr", false);
  const ResolvedVar result{egraph.parser().symbol_gen().fresh("eval_resolved_expr"), sort, false};

  EngineResult<std::vector<CoreAction>> lowered = lower(result);
  EngineResult<corvane::Unit> translated = corvane::Unit{};
  if (lowered.ok()) {
    RuleTranslator translator(builder, backend, egraph.functions(), egraph.type_info());
    translated = translator.add_actions(lowered.value());
    if (translated.ok()) {
      const sarvik_bridge::QueryEntry value = translator.entry(AtomTerm::var(Span(), result));
      builder.call_external_func(sink, std::span<const sarvik_bridge::QueryEntry>(&value, 1),
                                 column_ty_of(*unit, backend), [] { return std::string("this function will never panic"); });
    }
    // The actions are the largest thing the rule outlives: release them
    // before it runs.
    std::vector<CoreAction>().swap(lowered.value());
  }
  // Built in every case, so that freeing it returns its id.
  const RuleId rule = std::move(builder).build();
  if (!lowered.ok() || !translated.ok()) {
    backend.free_rule(rule);
    backend.database().free_external_function(sink);
    if (!lowered.ok()) return corvane::err(std::move(lowered).error());
    return corvane::err(std::move(translated).error());
  }
  auto ran = backend.run_rules(std::span<const RuleId>(&rule, 1));
  backend.free_rule(rule);
  backend.database().free_external_function(sink);
  if (!ran.ok()) {
    return corvane::err(
        Error(Error::BackendError{"Failed to evaluate expression '" + describe() + "': " + ran.error().display()}));
  }
  std::lock_guard<std::mutex> lock(slot->mutex);
  if (!slot->value) throw corvane::InternalError("the evaluation rule ran without handing over its value");
  return *slot->value;
}

// The core lets of an expression the sort walk settled, calls innermost
// first, then the let of `result` to the root: what checking, lowering the
// resolved expression and lowering its let give, without building either.
std::vector<CoreAction> signature_lets(SymbolGen& symbol_gen, const Span& span, const Expr& expr,
                                       const SignatureSorts& sorts, const ResolvedVar& result) {
  std::vector<CoreAction> core;
  core.reserve(sorts.heads.size() + 1);
  std::size_t next = 0;
  SharedHeads heads;
  AtomTerm root = build_expr<AtomTerm>(
      expr,
      [&](const Expr& leaf) {
        if (!leaf.is_lit()) throw corvane::InternalError("a variable reached the evaluation of a closed expression");
        return AtomTerm::literal(leaf.span(), leaf.as_lit().lit);
      },
      [&](const Expr::CallNode& call, std::vector<AtomTerm> args) {
        if (next >= sorts.heads.size()) throw corvane::InternalError("the sort walk settled fewer calls than met");
        ResolvedCall head = heads.head(*sorts.heads[next++]);
        ResolvedVar var = fresh_from_display(symbol_gen, head);
        AtomTerm atom = AtomTerm::var(call.span, var);
        core.push_back(CoreAction(CoreAction::Let{call.span, std::move(var), std::move(head), std::move(args)}));
        return atom;
      });
  core.push_back(CoreAction(CoreAction::LetTerm{span, result, std::move(root)}));
  return core;
}

}  // namespace

EngineResult<Value> EGraph::eval_resolved_expr(const Span& span, const ResolvedExpr& expr) {
  return run_evaluation(
      *this, output_sort(type_info_, expr),
      [&](const ResolvedVar& result) -> EngineResult<std::vector<CoreAction>> {
        ResolvedVarSet bound;
        LoweringContext<ResolvedCall, ResolvedVar> ctx{type_info_, bound, parser_.symbol_gen(),
                                                       constructor_unions_as_sets()};
        std::vector<CoreAction> core;
        auto lowered = lower_into<false>(expr, ctx, core);
        if (!lowered.ok()) return corvane::err(Error(std::move(lowered).error()));
        core.push_back(CoreAction(CoreAction::LetTerm{span, result, std::move(lowered).value()}));
        return core;
      },
      [&] { return expr.to_string(); });
}

EngineResult<std::pair<SortPtr, Value>> EGraph::eval_expr(const Expr& expr) {
  const Span span = expr.span();
  // A closed expression of single-signature calls (what hosts add: terms
  // of their own datatypes) goes from its sorts straight to core lets.
  // Checking, global removal and the name check would change nothing in it
  // but draw the names drawn here; the term encoding of proofs rewrites
  // every command, so it keeps the general road.
  if (expr.is_call() && !proof_state_.unencoded_egraph && !proof_state_.term_encoding) {
    std::optional<SignatureSorts> sorts = signature_sorts(type_info_, expr, ContextBindings());
    if (sorts && !sorts->reads_variables) {
      draw_call_names(parser_.symbol_gen(), expr);
      SortPtr sort = sorts->heads.back()->output;
      const Value value = CORVANE_TRY(run_evaluation(
          *this, sort,
          [&](const ResolvedVar& result) -> EngineResult<std::vector<CoreAction>> {
            return signature_lets(parser_.symbol_gen(), span, expr, *sorts, result);
          },
          [&] { return expr.to_string(); }));
      return std::pair<SortPtr, Value>{std::move(sort), value};
    }
  }
  PreparedCommands prepared_commands =
      CORVANE_TRY(prepare_command(Command(Command::Action{Action(Action::ExprNode{span, expr})})));
  record_proof_commands(std::move(prepared_commands.proof_record));
  const std::vector<ResolvedCommand>& prepared = prepared_commands.to_run;
  if (prepared.size() != 1 || !prepared.front().is<ResolvedCommand::Action_>()) {
    throw corvane::InternalError("an expression prepared into another command than one expression action");
  }
  const ResolvedAction& action = prepared.front().as<ResolvedCommand::Action_>().action;
  if (action.kind() != ResolvedAction::Kind::Expr) {
    throw corvane::InternalError("an expression prepared into another action than an expression");
  }
  const ResolvedExpr& typed = action.as<ResolvedAction::ExprNode>().expr;
  SortPtr sort = output_sort(type_info_, typed);
  const Value value = CORVANE_TRY(eval_resolved_expr(span, typed));
  return std::pair<SortPtr, Value>{std::move(sort), value};
}

}  // namespace sarvik
