// Evaluating an expression: a one-off rule without query computes it and
// hands its value to a sink registered for that run only.
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "sarvik/driver/egraph.h"
#include "sarvik/driver/rule_translator.h"
#include "sarvik/front_end/action_lowering.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-bridge/rule_builder.h"
#include "support/internal_error.h"

namespace sarvik {

namespace {

struct ResultSlot {
  std::mutex mutex;
  std::optional<Value> value;
};

// Stores its first argument; the run may call it on a worker thread, so
// the slot is shared and locked.
class ResultSink final : public ExternalFunction {
 public:
  explicit ResultSink(std::shared_ptr<ResultSlot> slot) : slot_(std::move(slot)) {}
  std::unique_ptr<ExternalFunction> clone() const override { return std::make_unique<ResultSink>(slot_); }
  std::optional<Value> invoke(ExecutionState&, std::span<const Value> args) override {
    if (args.empty()) throw corvane::InternalError("the evaluation sink was called without its value");
    std::lock_guard<std::mutex> lock(slot_->mutex);
    slot_->value = args[0];
    return Value(0);
  }

 private:
  std::shared_ptr<ResultSlot> slot_;
};

}  // namespace

EngineResult<Value> EGraph::eval_resolved_expr(const Span& span, const ResolvedExpr& expr) {
  const SortPtr unit = type_info_.get_sort_by_name("Unit");
  if (!unit) throw corvane::InternalError("no entry found for key");
  auto slot = std::make_shared<ResultSlot>();
  const ExternalFunctionId sink = backend_.register_external_func(std::make_unique<ResultSink>(slot));
  sarvik_bridge::RuleBuilder builder = backend_.new_rule("eval_resolved_expr", false);
  const ResolvedVar result{parser_.symbol_gen().fresh("eval_resolved_expr"), output_sort(type_info_, expr), false};

  ResolvedVarSet bound;
  LoweringContext<ResolvedCall, ResolvedVar> ctx{type_info_, bound, parser_.symbol_gen(), constructor_unions_as_sets()};
  const std::vector<ResolvedAction> actions{ResolvedAction(ResolvedAction::LetNode{span, result, expr})};
  auto lowered = to_core_actions(actions, ctx);
  EngineResult<corvane::Unit> translated = corvane::Unit{};
  if (lowered.ok()) {
    RuleTranslator translator(builder, backend_, functions_, type_info_);
    translated = translator.add_actions(lowered.value().core);
    if (translated.ok()) {
      const sarvik_bridge::QueryEntry value = translator.entry(AtomTerm::var(span, result));
      builder.call_external_func(sink, std::span<const sarvik_bridge::QueryEntry>(&value, 1),
                                 column_ty_of(*unit, backend_), [] { return std::string("this function will never panic"); });
    }
  }
  // Built in every case, so that freeing it returns its id.
  const RuleId rule = std::move(builder).build();
  if (!lowered.ok() || !translated.ok()) {
    backend_.free_rule(rule);
    backend_.database().free_external_function(sink);
    if (!lowered.ok()) return corvane::err(Error(std::move(lowered).error()));
    return corvane::err(std::move(translated).error());
  }
  auto ran = backend_.run_rules(std::span<const RuleId>(&rule, 1));
  backend_.free_rule(rule);
  backend_.database().free_external_function(sink);
  if (!ran.ok()) {
    return corvane::err(
        Error(Error::BackendError{"Failed to evaluate expression '" + expr.to_string() + "': " + ran.error().display()}));
  }
  std::lock_guard<std::mutex> lock(slot->mutex);
  if (!slot->value) throw corvane::InternalError("the evaluation rule ran without handing over its value");
  return *slot->value;
}

EngineResult<std::pair<SortPtr, Value>> EGraph::eval_expr(const Expr& expr) {
  const Span span = expr.span();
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
