// Term-encoding preparation: a user command is type checked against the
// companion e-graph (which holds only the un-encoded program's
// declarations), refused when the encoding cannot represent it, put into
// proof normal form (the record proofs are checked against), its globals
// turned into constructors, encoded, and the encoded program prepared
// against this e-graph like any program.
#include <fmt/format.h>

#include "sarvik/driver/egraph.h"
#include "sarvik/front_end/command_typecheck.h"
#include "sarvik/front_end/desugar.h"
#include "sarvik/front_end/remove_globals.h"
#include "sarvik/front_end/syntax_walks.h"
#include "sarvik/front_end/typed_visitors.h"
#include "sarvik/proofs/proof_encoding.h"
#include "sarvik/proofs/proof_normal_form.h"
#include "support/log.h"

namespace sarvik {
namespace {

using RC = ResolvedCommand;

// Checking against the companion: its registry, sorts and backend, with
// this e-graph's fresh names, so that the passes draw names in one order.
class CompanionHost final : public FrontEndHost {
 public:
  // Both arguments are held by reference, so the host must not outlive them; prepare_term_encoded
  // makes one on its stack for each command.
  CompanionHost(EGraph& companion, SymbolGen& symbol_gen) : companion_(companion), symbol_gen_(symbol_gen) {}
  TypeInfo& type_info() override { return companion_.type_info(); }
  SymbolGen& symbol_gen() override { return symbol_gen_; }
  corvane::Result<corvane::Unit, TypeError> add_arcsort(SortPtr sort, const Span& span) override {
    // The host passes itself, not the companion, so what the hooks ask for goes through these
    // overrides, and a fresh name still comes from the main e-graph's generator.
    return add_sort_with_hooks(*this, sort, span);
  }
  corvane::Result<corvane::Unit, TypeError> check_global_prefix(const Span& span, const std::string& name) override {
    return companion_.check_global_prefix(span, name);
  }
  corvane::Result<corvane::Unit, TypeError> check_non_global_prefix(const Span& span, const ResolvedVar& var) override {
    return companion_.check_non_global_prefix(span, var);
  }
  bool constructor_unions_as_sets() const override { return companion_.constructor_unions_as_sets(); }
  void add_primitive(std::shared_ptr<const Primitive> primitive,
                     std::optional<std::shared_ptr<const PrimitiveValidator>> validator) override {
    // The primitive is registered with the companion alone; checking a user command through this
    // host adds none to the main e-graph.
    companion_.add_primitive(std::move(primitive), std::move(validator));
  }
  Database* backend_database() override { return companion_.backend_database(); }
  std::optional<ContainerBackendIds> container_backend_ids() const override {
    return companion_.container_backend_ids();
  }
  std::optional<ExternalFunctionId> new_panic(const std::string& message) override {
    return companion_.new_panic(message);
  }

 private:
  EGraph& companion_;
  SymbolGen& symbol_gen_;
};

bool calls_primitive_without_validator(const ResolvedExpr& expr) {
  bool found = false;
  // The flag is raised and never lowered, so a validated call visited later cannot hide an
  // unvalidated one. Calls of functions do not raise it.
  visit_expr(expr, [&](const ResolvedExpr& e) {
    if (e.is_call() && e.as_call().head.is_primitive() && !e.as_call().head.as_primitive().prim_with_id.validator) {
      found = true;
    }
  });
  return found;
}

bool facts_call_primitive_without_validator(const std::vector<ResolvedFact>& facts) {
  for (const ResolvedFact& fact : facts) {
    // An equality is refused for either of its sides; any other fact is a single expression.
    if (fact.is_eq() ? calls_primitive_without_validator(fact.as_eq().left) ||
                           calls_primitive_without_validator(fact.as_eq().right)
                     : calls_primitive_without_validator(fact.as_fact())) {
      return true;
    }
  }
  return false;
}

bool actions_call_primitive_without_validator(const std::vector<ResolvedAction>& actions) {
  bool found = false;
  for (const ResolvedAction& action : actions) {
    // The test looks only at the head of the expression it is handed, so it relies on
    // visit_action_exprs handing over nested calls too.
    visit_action_exprs(action, [&](const ResolvedExpr& e) {
      if (e.is_call() && e.as_call().head.is_primitive() && !e.as_call().head.as_primitive().prim_with_id.validator) {
        found = true;
      }
    });
  }
  return found;
}

bool schedule_calls_primitive_without_validator(const ResolvedSchedule& root) {
  // An explicit stack replaces recursion, so deeply nested schedules do not use up the call stack.
  // The order of visits is free to differ from the source, since one hit anywhere settles the
  // answer.
  std::vector<const ResolvedSchedule*> stack{&root};
  while (!stack.empty()) {
    const ResolvedSchedule* s = stack.back();
    stack.pop_back();
    switch (s->kind()) {
      case ResolvedSchedule::Kind::Saturate:
        stack.push_back(&*s->as<ResolvedSchedule::SaturateNode>().schedule);
        break;
      case ResolvedSchedule::Kind::Repeat:
        stack.push_back(&*s->as<ResolvedSchedule::RepeatNode>().schedule);
        break;
      case ResolvedSchedule::Kind::Sequence:
        for (const auto& part : s->as<ResolvedSchedule::SequenceNode>().schedules) stack.push_back(&part);
        break;
      case ResolvedSchedule::Kind::Run: {
        // The until condition is the one place where a schedule holds expressions; a run without
        // it has nothing to examine.
        const auto& until = s->as<ResolvedSchedule::RunNode>().config.until;
        if (until && facts_call_primitive_without_validator(*until)) return true;
        break;
      }
    }
  }
  return false;
}

// Whether any expression of the command calls a primitive that has no
// validator: such a call cannot be justified in a proof.
bool uses_primitive_without_validator(const RC& command) {
  // Wrappers are peeled until the inner command shows, so a check inside two nested fails is
  // judged as the check itself.
  const RC* c = &command;
  while (c->is<RC::Fail>()) c = &*c->as<RC::Fail>().command;
  if (c->is<RC::Rule>()) {
    return facts_call_primitive_without_validator(c->as<RC::Rule>().body) ||
           actions_call_primitive_without_validator(c->as<RC::Rule>().head);
  }
  if (c->is<RC::Action_>()) return actions_call_primitive_without_validator({c->as<RC::Action_>().action});
  if (c->is<RC::Function>()) {
    // A function declaration can call a primitive only in its merge expression; without a merge it
    // passes.
    const auto& merge = c->as<RC::Function>().decl.merge;
    return merge && calls_primitive_without_validator(*merge);
  }
  if (c->is<RC::Extract>()) {
    // An extract holds two expressions, the term and its number of variants, and either can make
    // the call.
    return calls_primitive_without_validator(c->as<RC::Extract>().expr) ||
           calls_primitive_without_validator(c->as<RC::Extract>().variants);
  }
  if (c->is<RC::Check>()) return facts_call_primitive_without_validator(c->as<RC::Check>().facts);
  if (c->is<RC::RunSchedule>()) return schedule_calls_primitive_without_validator(c->as<RC::RunSchedule>().schedule);
  if (c->is<RC::Output>()) {
    for (const ResolvedExpr& e : c->as<RC::Output>().exprs) {
      if (calls_primitive_without_validator(e)) return true;
    }
  }
  return false;
}

bool is_eq_sorted(const TypeInfo& type_info, const ResolvedExpr& expr) {
  return output_sort(type_info, expr)->is_eq_sort();
}

// The generated commands prepared against the main e-graph like any
// program's, appended to `to_run`.
EngineResult<corvane::Unit> prepare_encoded(EGraph& egraph, std::vector<Command> encoded,
                                            std::vector<ResolvedCommand>& to_run) {
  SymbolGen& symbol_gen = egraph.parser().symbol_gen();
  // Strict order matters here: type checking a declaration enters it in the e-graph, and the
  // commands generated after it may name it. On an error, to_run keeps what earlier commands
  // appended; both callers then drop it.
  for (Command& generated : encoded) {
    std::vector<DesugaredCommand> cores =
        CORVANE_TRY(desugar_command(std::move(generated), symbol_gen, egraph.proof_state().desugar_for_proofs));
    std::vector<ResolvedCommand> typed;
    typed.reserve(cores.size());
    for (const DesugaredCommand& core : cores) {
      corvane::log_lazy(corvane::LogLevel::Debug, "sarvik",
                        [&] { return "Desugared term encoding: " + to_command(core).to_string(); });
      // The encoding's rules read the proofs of what they matched in their
      // actions; the program's own rules were checked before encoding.
      typed.push_back(CORVANE_TRY(typecheck_command(egraph, core, RuleReads::Functions)));
    }
    // Globals are removed once all the cores of one generated command are typed, because the pass
    // works on resolved commands. It may return a different number of them than it was given.
    for (ResolvedCommand& ready : remove_globals(std::move(typed), symbol_gen, egraph.type_info())) {
      to_run.push_back(std::move(ready));
    }
  }
  return corvane::Unit{};
}

}  // namespace

// Gives the first reason that applies, so the order of the tests decides what the user is told: a
// sort with both a presort and a uf annotation is reported for its presort. An empty result means
// the command can be encoded.
std::optional<UnsupportedProofReason> unsupported_reason(const ResolvedCommand& command, const TypeInfo& type_info) {
  using R = UnsupportedProofReason;
  if (uses_primitive_without_validator(command)) return R::PrimitiveWithoutValidator;
  if (actions_read_custom_function(command, type_info)) return R::FunctionLookupInAction;
  if (command.is<RC::Sort>()) {
    const RC::Sort& sort = command.as<RC::Sort>();
    if (sort.presort) return R::SortWithPresort;
    if (sort.uf) return R::SortWithUfAnnotation;
    if (sort.proof_func) return R::SortWithProofFuncAnnotation;
    return std::nullopt;
  }
  if (command.is<RC::Function>()) {
    const ResolvedFunctionDecl& decl = command.as<RC::Function>().decl;
    // Only custom functions need a merge. A global's declaration may lack one, since
    // proof_remove_globals later turns globals into constructors.
    if (decl.subtype == DeclSubtype::Custom && !decl.merge && !type_info.is_global(decl.name)) {
      return R::NoMergeOnNonGlobalFunction;
    }
    return std::nullopt;
  }
  if (command.is<RC::Action_>()) {
    const ResolvedAction& action = command.as<RC::Action_>().action;
    // A binding must name a term of an eq sort: a top-level let of the integer 5 is refused, a let
    // of a constructor's term passes.
    if (action.kind() == ResolvedAction::Kind::Let &&
        !is_eq_sorted(type_info, action.as<ResolvedAction::LetNode>().expr)) {
      return R::LetBindingWithNonEqSort;
    }
    if (action.kind() == ResolvedAction::Kind::Set) {
      const auto& set = action.as<ResolvedAction::SetNode>();
      // Setting a global is the same binding in another form, hence the same reason. Setting an
      // ordinary function to an integer passes this test.
      if (type_info.is_global(set.head.display()) && !is_eq_sorted(type_info, set.value)) {
        return R::LetBindingWithNonEqSort;
      }
    }
    return std::nullopt;
  }
  if (command.is<RC::Extract>()) {
    const RC::Extract& extract = command.as<RC::Extract>();
    if (find_custom_lookup(extract.expr, type_info) || find_custom_lookup(extract.variants, type_info)) {
      return R::FunctionLookupInAction;
    }
    return std::nullopt;
  }
  if (command.is<RC::Input>()) return R::InputCommand;
  if (command.is<RC::UserDefined>()) return R::UserDefinedCommand;
  return std::nullopt;
}

EngineResult<PreparedCommands> EGraph::prepare_term_encoded(Command command) {
  // The companion must exist: the pointer is followed without a test, so this may be called only
  // on an e-graph set up for the term encoding.
  EGraph& companion = *proof_state_.unencoded_egraph;
  std::vector<DesugaredCommand> desugared =
      CORVANE_TRY(desugar_command(std::move(command), parser_.symbol_gen(), proof_state_.desugar_for_proofs));
  CompanionHost host(companion, parser_.symbol_gen());
  std::vector<ResolvedCommand> checked;
  checked.reserve(desugared.size());
  for (const DesugaredCommand& core : desugared) {
    // The shape is checked first, so a malformed declaration ends the command before type checking
    // can enter it in the companion. Each core is finished before the next, which may use what it
    // declares.
    CORVANE_TRY(check_declaration_shape(core));
    checked.push_back(CORVANE_TRY(typecheck_command(host, core)));
  }
  // A loop of its own, so that one unsupported part refuses the whole command before any part of
  // it is normalised or encoded.
  for (const ResolvedCommand& resolved : checked) {
    if (auto reason = unsupported_reason(resolved, type_info_)) {
      return corvane::err(Error(Error::UnsupportedProofCommand{to_command(resolved).to_string(), *reason}));
    }
  }
  PreparedCommands prepared;
  for (ResolvedCommand& resolved : checked) {
    // The elements of checked are moved from here and must not be read afterwards. The record
    // still contains the globals.
    prepared.proof_record.push_back(normalize_command(std::move(resolved), parser_.symbol_gen()));
  }
  // The record is read, not moved, because it is also returned to the caller; the encoding works
  // on this separate list.
  std::vector<ResolvedCommand> without_globals = proof_remove_globals(prepared.proof_record, companion.type_info());
  // Names are checked after the globals have become constructors, and before encode_program takes
  // the list and adds commands of its own.
  for (const ResolvedCommand& resolved : without_globals) CORVANE_TRY(declared_names_.check_command(resolved));
  // The encoder lives for one command. What must last between commands stays in proof_state_, from
  // which run_owed_rebuild builds its encoder in the same way.
  ProofEncoding encoding(ProofEncodingContext{proof_state_.names, parser_, type_info_, proof_state_.proofs,
                                              proof_state_.support_declared, proof_state_.rebuild_owed});
  CORVANE_TRY(prepare_encoded(*this, encoding.encode_program(std::move(without_globals)), prepared.to_run));
  return prepared;
}

// Does nothing when no rebuild is owed. Otherwise it prepares the settling commands and, unlike
// prepare_term_encoded, runs them itself.
EngineResult<corvane::Unit> EGraph::run_owed_rebuild() {
  if (!proof_state_.rebuild_owed) return corvane::Unit{};
  ProofEncoding encoding(ProofEncodingContext{proof_state_.names, parser_, type_info_, proof_state_.proofs,
                                              proof_state_.support_declared, proof_state_.rebuild_owed});
  std::vector<ResolvedCommand> to_run;
  CORVANE_TRY(prepare_encoded(*this, encoding.settle_owed_rebuild(), to_run));
  // All commands are prepared before the first one runs, so a preparation error runs none. An
  // error here stops the rest, while those already run keep their effect.
  for (ResolvedCommand& resolved : to_run) CORVANE_TRY(run_command(std::move(resolved)));
  return corvane::Unit{};
}

}  // namespace sarvik
