// Evaluating expressions: a one-off rule without query computes them and
// hands each value to a sink registered for that run only. One expression
// (eval_expr) or many (eval_exprs) take the same road, so a host adding
// many terms pays one run, its merges and rebuild over every table, instead
// of one per term. Closed terms of constructors, what hosts add most (with
// the primitives that build their containers), skip the rule and write
// their rows directly, with the same ids, rows, names and failures.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "sarvik/driver/rule_translator.h"
#include "sarvik/front_end/action_lowering.h"
#include "sarvik/front_end/signature_sorts.h"
#include "sarvik/front_end/syntax_walks.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-bridge/bridge_error.h"
#include "sarvik/sarvik-bridge/rule_builder.h"
#include "sarvik/sarvik-bridge/table_action.h"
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

// One root of an evaluation rule: its sort, and the core actions that
// bind `result`, of that sort, to its value.
struct EvaluationRoot {
  SortPtr sort;
  std::function<EngineResult<std::vector<CoreAction>>(const ResolvedVar& result)> lower;
};

// Runs one one-off rule `rule_name` that computes every root and hands
// each value to a sink of its own: one run (its merges and the rebuild over
// every table) however many roots. Each root's result variable is drawn
// just before it is lowered, and its actions are released once translated,
// before the rule runs. `failure(text)` gives the message of a failed run.
template <class Failure>
EngineResult<std::vector<Value>> run_evaluation(EGraph& egraph, const char* rule_name,
                                                const std::vector<EvaluationRoot>& roots, Failure failure) {
  sarvik_bridge::BackendEGraph& backend = egraph.backend();
  const SortPtr unit = egraph.type_info().get_sort_by_name("Unit");
  if (!unit) throw corvane::InternalError("no entry found for key");
  std::vector<std::shared_ptr<ResultSlot>> slots;
  std::vector<ExternalFunctionId> sinks;
  sarvik_bridge::RuleBuilder builder = backend.new_rule(rule_name, false);
  EngineResult<corvane::Unit> translated = corvane::Unit{};
  {
    RuleTranslator translator(builder, backend, egraph.functions(), egraph.type_info());
    for (const EvaluationRoot& root : roots) {
      const ResolvedVar result{egraph.parser().symbol_gen().fresh("eval_resolved_expr"), root.sort, false};
      EngineResult<std::vector<CoreAction>> lowered = root.lower(result);
      if (!lowered.ok()) {
        translated = corvane::err(std::move(lowered).error());
        break;
      }
      translated = translator.add_actions(lowered.value());
      if (!translated.ok()) break;
      slots.push_back(std::make_shared<ResultSlot>());
      sinks.push_back(backend.register_external_func(std::make_unique<ResultSink>(slots.back())));
      const sarvik_bridge::QueryEntry value = translator.entry(AtomTerm::var(Span(), result));
      builder.call_external_func(sinks.back(), std::span<const sarvik_bridge::QueryEntry>(&value, 1),
                                 column_ty_of(*unit, backend), [] { return std::string("this function will never panic"); });
    }
  }
  // Built in every case, so that freeing it returns its id.
  const RuleId rule = std::move(builder).build();
  auto release = [&] {
    backend.free_rule(rule);
    for (ExternalFunctionId sink : sinks) backend.database().free_external_function(sink);
  };
  if (!translated.ok()) {
    release();
    return corvane::err(std::move(translated).error());
  }
  auto ran = backend.run_rules(std::span<const RuleId>(&rule, 1));
  release();
  if (!ran.ok()) return corvane::err(Error(Error::BackendError{failure(ran.error().display())}));
  std::vector<Value> values;
  values.reserve(slots.size());
  for (const std::shared_ptr<ResultSlot>& slot : slots) {
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (!slot->value) throw corvane::InternalError("the evaluation rule ran without handing over its value");
    values.push_back(*slot->value);
  }
  return values;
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
        ResolvedCall head = sorts.head_at(next++, heads);
        ResolvedVar var = fresh_from_display(symbol_gen, head);
        AtomTerm atom = AtomTerm::var(call.span, var);
        core.push_back(CoreAction(CoreAction::Let{call.span, std::move(var), std::move(head), std::move(args)}));
        return atom;
      });
  core.push_back(CoreAction(CoreAction::LetTerm{span, result, std::move(root)}));
  return core;
}

// A checked expression as a root: its lowering, then the let of `result`.
EvaluationRoot resolved_root(EGraph& egraph, const Span& span, const ResolvedExpr& expr) {
  return EvaluationRoot{
      output_sort(egraph.type_info(), expr),
      [&egraph, span, &expr](const ResolvedVar& result) -> EngineResult<std::vector<CoreAction>> {
        ResolvedVarSet bound;
        LoweringContext<ResolvedCall, ResolvedVar> ctx{egraph.type_info(), bound, egraph.symbol_gen(),
                                                       egraph.constructor_unions_as_sets()};
        std::vector<CoreAction> core;
        auto lowered = lower_into<false>(expr, ctx, core);
        if (!lowered.ok()) return corvane::err(Error(std::move(lowered).error()));
        core.push_back(CoreAction(CoreAction::LetTerm{span, result, std::move(lowered).value()}));
        return core;
      }};
}

// An expression as eval_expr takes it: what the root's lowering reads.
struct PreparedRoot {
  Span span;
  const Expr* expr = nullptr;
  std::optional<SignatureSorts> sorts;
  std::optional<ResolvedExpr> checked;
};

// A closed expression of single-signature calls (what hosts add: terms of
// their own datatypes) goes from its sorts straight to core lets. Checking,
// global removal and the name check would change nothing in it but draw
// the names drawn here; the term encoding of proofs rewrites every command,
// so it keeps the general road: the expression prepared as a top-level
// action and its checked form lowered.
EngineResult<PreparedRoot> prepare_root(EGraph& egraph, const Expr& expr) {
  PreparedRoot root{expr.span(), &expr, std::nullopt, std::nullopt};
  if (expr.is_call() && !egraph.proof_state().unencoded_egraph && !egraph.proof_state().term_encoding) {
    root.sorts = signature_sorts(egraph.type_info(), expr, ContextBindings());
    if (root.sorts && !root.sorts->reads_variables) {
      draw_call_names(egraph.symbol_gen(), expr);
      return root;
    }
    root.sorts.reset();
  }
  PreparedCommands prepared_commands =
      CORVANE_TRY(egraph.prepare_command(Command(Command::Action{Action(Action::ExprNode{root.span, expr})})));
  egraph.record_proof_commands(std::move(prepared_commands.proof_record));
  std::vector<ResolvedCommand>& prepared = prepared_commands.to_run;
  if (prepared.size() != 1 || !prepared.front().is<ResolvedCommand::Action_>()) {
    throw corvane::InternalError("an expression prepared into another command than one expression action");
  }
  ResolvedAction& action = prepared.front().as<ResolvedCommand::Action_>().action;
  if (action.kind() != ResolvedAction::Kind::Expr) {
    throw corvane::InternalError("an expression prepared into another action than an expression");
  }
  root.checked = std::move(action.as<ResolvedAction::ExprNode>().expr);
  return root;
}

// The one root of eval_expr and eval_resolved_expr.
EngineResult<Value> run_one_evaluation(EGraph& egraph, EvaluationRoot root, const std::function<std::string()>& describe) {
  std::vector<Value> values = CORVANE_TRY(run_evaluation(
      egraph, "eval_resolved_expr", {std::move(root)},
      [&](const std::string& error) { return "Failed to evaluate expression '" + describe() + "': " + error; }));
  return values.front();
}

// The evaluation root of a prepared expression, which must outlive it.
EvaluationRoot evaluation_root(EGraph& egraph, const PreparedRoot& root) {
  if (root.checked) return resolved_root(egraph, root.span, *root.checked);
  return EvaluationRoot{root.sorts->heads.back()->output,
                        [&egraph, &root](const ResolvedVar& result) -> EngineResult<std::vector<CoreAction>> {
                          return signature_lets(egraph.symbol_gen(), root.span, *root.expr, *root.sorts, result);
                        }};
}

SortPtr root_sort(const EGraph& egraph, const PreparedRoot& root) {
  return root.checked ? output_sort(egraph.type_info(), *root.checked) : root.sorts->heads.back()->output;
}

// The rows of closed expressions whose every call makes a constructor's
// fresh id or calls a primitive. The one-off rule has one match, and its
// lets look each call up or make its row, or call its primitive, in call
// order, innermost first; so does this, in one execution state, without
// the rule's program of one step a call and its columns of one variable a
// call, which for a long term cost far more than the rows. It draws the
// names the rule's lowering draws, and merges and rebuilds as its run does,
// so that what follows sees the same instance. A primitive without a
// result ends the match as the rule's does: its failure message is
// recorded, no later call of any root is made, the rows made so far are
// merged and nothing is rebuilt.
class ConstructorRows {
 public:
  // None when a call's function has no fresh-id default (its lookups may
  // fail or write a constant: the rule's road reports those), a primitive
  // takes a function as its argument (the rule's road resolves it), or
  // every row is traced for proofs.
  static std::optional<ConstructorRows> of(EGraph& egraph, std::span<const PreparedRoot> roots) {
    if (egraph.backend().tracing()) return std::nullopt;
    ConstructorRows rows;
    for (const PreparedRoot& root : roots) {
      if (!root.sorts) return std::nullopt;
      for (const auto& [place, head] : root.sorts->primitives) {
        if (head.as_primitive().prim_with_id.primitive->name() == "unstable-fn") return std::nullopt;
      }
      for (const FuncType* head : root.sorts->heads) {
        if (head == nullptr || rows.actions_.contains(head)) continue;
        const auto it = egraph.functions().find(head->name);
        if (it == egraph.functions().end()) throw corvane::InternalError("no entry found for key");
        const sarvik_bridge::FunctionId func = it->second.backend_id;
        if (egraph.backend().function_info(func).default_val.tag != sarvik_bridge::FunctionDefault::Tag::FreshId) {
          return std::nullopt;
        }
        rows.actions_.emplace(head, sarvik_bridge::TableAction(egraph.backend(), func));
      }
    }
    return rows;
  }

  // Every root's value, in order; `failure(text)` gives the message of a
  // failure recorded meanwhile.
  template <class Failure>
  EngineResult<std::vector<Value>> add(EGraph& egraph, std::span<const PreparedRoot> roots, Failure failure) const {
    sarvik_bridge::BackendEGraph& backend = egraph.backend();
    SymbolGen& symbol_gen = egraph.symbol_gen();
    std::vector<Value> values;
    values.reserve(roots.size());
    // Once a primitive has no result, calls only draw their names.
    bool failed = false;
    {
      ExecutionState state(backend.database());
      for (const PreparedRoot& root : roots) {
        // The rule's result variable and its lets' variables.
        symbol_gen.fresh("eval_resolved_expr");
        std::size_t next = 0;
        std::size_t next_primitive = 0;
        values.push_back(build_expr<Value>(
            *root.expr,
            [&](const Expr& leaf) {
              if (!leaf.is_lit()) throw corvane::InternalError("a variable reached the evaluation of a closed expression");
              return literal_value(backend.database().base_values(), leaf.as_lit().lit);
            },
            [&](const Expr::CallNode& call, std::vector<Value> args) {
              if (next >= root.sorts->heads.size()) {
                throw corvane::InternalError("the sort walk settled fewer calls than met");
              }
              const std::size_t place = next++;
              if (const FuncType* head = root.sorts->heads[place]) {
                symbol_gen.fresh(head->name);
                if (failed) return Value(0);
                const std::optional<Value> value = actions_.at(head).lookup_or_default(state, args);
                if (!value) throw corvane::InternalError("a constructor's lookup made no row");
                return *value;
              }
              const auto& primitives = root.sorts->primitives;
              if (next_primitive >= primitives.size() || primitives[next_primitive].first != place) {
                throw corvane::InternalError("a primitive call the sort walk met has no head");
              }
              const ResolvedCall& head = primitives[next_primitive++].second;
              symbol_gen.fresh(head.display());
              if (failed) return Value(0);
              const PrimitiveEntry& prim = head.as_primitive().prim_with_id;
              if (const std::optional<Value> value = state.call_external_func(prim.id, args)) return *value;
              failed = true;
              record_failure(backend, state, call.span, prim.primitive->name());
              return Value(0);
            }));
      }
    }
    const bool changed = backend.database().merge_all();
    if (std::optional<Error> error = panic_error(backend, failure)) return corvane::err(std::move(*error));
    if (!changed) return values;
    backend.rebuild();
    // A merge run by the rebuild may have failed too.
    if (std::optional<Error> error = panic_error(backend, failure)) return corvane::err(std::move(*error));
    return values;
  }

 private:
  // What the rule's fallback for a failed primitive call records.
  static void record_failure(sarvik_bridge::BackendEGraph& backend, ExecutionState& state, const Span& span,
                             std::string name) {
    const ExternalFunctionId fallback = backend.register_failure_func(
        [span, name = std::move(name)] { return span.to_string() + ": call of primitive " + name + " failed"; });
    (void)state.call_external_func(fallback, {});
    backend.database().free_external_function(fallback);
  }

  template <class Failure>
  static std::optional<Error> panic_error(sarvik_bridge::BackendEGraph& backend, Failure& failure) {
    std::optional<std::string> message = backend.take_panic_message();
    if (!message) return std::nullopt;
    return Error(Error::BackendError{
        failure(sarvik_bridge::BridgeError(sarvik_bridge::PanicError{std::move(*message)}).display())});
  }

  // Looked up only, never iterated.
  std::unordered_map<const FuncType*, sarvik_bridge::TableAction> actions_;
};

// The values of prepared expressions, by their rows when they are closed
// terms of constructors, else through one evaluation rule `rule_name`.
template <class Failure>
EngineResult<std::vector<Value>> evaluate_prepared(EGraph& egraph, const char* rule_name,
                                                   std::span<const PreparedRoot> prepared, Failure failure) {
  if (std::optional<ConstructorRows> rows = ConstructorRows::of(egraph, prepared)) {
    return rows->add(egraph, prepared, failure);
  }
  std::vector<EvaluationRoot> roots;
  roots.reserve(prepared.size());
  for (const PreparedRoot& root : prepared) roots.push_back(evaluation_root(egraph, root));
  return run_evaluation(egraph, rule_name, roots, failure);
}

}  // namespace

EngineResult<Value> EGraph::eval_resolved_expr(const Span& span, const ResolvedExpr& expr) {
  return run_one_evaluation(*this, resolved_root(*this, span, expr), [&] { return expr.to_string(); });
}

EngineResult<std::pair<SortPtr, Value>> EGraph::eval_expr(const Expr& expr) {
  const PreparedRoot prepared = CORVANE_TRY(prepare_root(*this, expr));
  const std::vector<Value> values = CORVANE_TRY(evaluate_prepared(
      *this, "eval_resolved_expr", std::span<const PreparedRoot>(&prepared, 1), [&](const std::string& error) {
        return "Failed to evaluate expression '" + (prepared.checked ? prepared.checked->to_string() : expr.to_string()) +
               "': " + error;
      }));
  return std::pair<SortPtr, Value>{root_sort(*this, prepared), values.front()};
}

EngineResult<std::vector<std::pair<SortPtr, Value>>> EGraph::eval_exprs(const std::vector<Expr>& exprs) {
  std::vector<std::pair<SortPtr, Value>> out;
  // The term encoding rewrites and records every command it prepares: its
  // expressions take the road of one evaluation each.
  if (proof_state_.unencoded_egraph || proof_state_.term_encoding) {
    for (const Expr& expr : exprs) out.push_back(CORVANE_TRY(eval_expr(expr)));
    return out;
  }
  // Every expression prepared, in order, drawing the names eval_expr
  // draws, before any is lowered; the roots read the prepared forms.
  std::vector<PreparedRoot> prepared;
  prepared.reserve(exprs.size());
  for (const Expr& expr : exprs) prepared.push_back(CORVANE_TRY(prepare_root(*this, expr)));
  const std::vector<Value> values = CORVANE_TRY(evaluate_prepared(
      *this, "eval_exprs", prepared, [](const std::string& error) { return "Failed to evaluate expressions: " + error; }));
  out.reserve(prepared.size());
  for (std::size_t k = 0; k < prepared.size(); ++k) out.emplace_back(root_sort(*this, prepared[k]), values[k]);
  return out;
}

}  // namespace sarvik
