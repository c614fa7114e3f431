// EGraph: one instance of the engine. It owns the rule bridge's e-graph
// (its database with the union-find table "$uf"), the parser and its fresh-name generator,
// the declared functions and rule sets, the registered sorts, primitives,
// schedulers and user commands, the overall run report, and the stack of
// states saved by push. It is the host the front end checks against.
// Used by one thread at a time.
#pragma once

#include <tsl/ordered_map.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sarvik/core-relations/database.h"
#include "sarvik/driver/command_output.h"
#include "sarvik/driver/declared_names.h"
#include "sarvik/driver/engine_error.h"
#include "sarvik/driver/ruleset.h"
#include "sarvik/driver/scheduler.h"
#include "sarvik/driver/spare_capacity.h"
#include "sarvik/front_end/front_end_host.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/proofs/proof_names.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/sarvik-bridge/backend_egraph.h"
#include "sarvik/sarvik-reports/run_report.h"

namespace sarvik {

class EGraph;
class GroundFacts;

// A command added by host code; its name parses as a user-defined command.
class UserCommand {
 public:
  virtual ~UserCommand() = default;
  // Receives the e-graph and the command's argument expressions as
  // written; returns no output, one output or an error.
  virtual EngineResult<std::optional<CommandOutput>> update(EGraph& egraph, const std::vector<Expr>& args) = 0;
};

// A command macro of the e-graph: rewrites each parsed command (after the
// parser's own macros) into the commands that are prepared in its place,
// possibly none. It is the parser's CommandMacro one level up, seeing
// whole commands and the declarations made so far.
class CommandRewriter {
 public:
  virtual ~CommandRewriter() = default;
  virtual EngineResult<std::vector<Command>> expand(Command command, Parser& parser, TypeInfo& type_info) const = 0;
};

// The cheapest term of one value and its cost.
struct CheapestTerm {
  TermDag termdag;
  TermId term;
  std::uint64_t cost;
};

// One application term per row of a function, and one output term per row
// when outputs were asked for, all in one store.
struct FunctionRowTerms {
  std::vector<TermId> terms;
  std::optional<std::vector<TermId>> outputs;
  TermDag termdag;
};

// What the proof term encoding keeps: its names, the per-sort function
// names that sort declarations carry, and the switches. The companion
// e-graph holds only the declarations of the un-encoded program (commands
// are type checked against it); its presence selects term-encoding
// preparation. A copy copies the companion deeply, so that a pop restores
// its declarations too.
// One command prepared: the commands to run, and in the term encoding the
// user's commands in proof normal form, which the e-graph records
// (empty otherwise).
struct PreparedCommands {
  std::vector<ResolvedCommand> to_run;
  std::vector<ResolvedCommand> proof_record;
};

struct ProofState {
  ProofNames names;
  tsl::ordered_map<std::string, std::string> uf_functions;
  tsl::ordered_map<std::string, std::string> proof_functions;
  std::unique_ptr<EGraph> unencoded_egraph;
  bool support_declared = false;
  // The encoding put off the rebuild after a run of facts.
  bool rebuild_owed = false;
  bool term_encoding = false;
  // Every encoded row and union-find edge also records its proof.
  bool proofs = false;
  bool desugar_for_proofs = false;

  ProofState();
  ProofState(const ProofState& other);
  ProofState& operator=(const ProofState& other);
  ProofState(ProofState&&) noexcept;
  ProofState& operator=(ProofState&&) noexcept;
  ~ProofState();
};

class EGraph final : public FrontEndHost {
  friend struct ProofState;

 public:
  // The record without sorts, presorts or primitives: the parser with the
  // proof names reserved ("@ProofList", "@Ast", ...), a database holding
  // the union-find table "$uf", and the rule set "".
  EGraph();
  // The engine's e-graph: the record above with the base sorts, the
  // container presorts and the five comparison primitives. A failing
  // built-in registration is an internal error.
  static EGraph make_default();
  // The default e-graph running every program in the term encoding: a
  // second default e-graph as its companion, and every row recording its
  // proof when `proofs` is set.
  static EGraph make_term_encoded(bool proofs);
  EGraph(EGraph&&) noexcept;
  EGraph& operator=(EGraph&&) noexcept;
  EGraph(const EGraph&) = delete;
  EGraph& operator=(const EGraph&) = delete;
  // Drops the saved states one level at a time, so a deep push history
  // cannot exhaust the stack.
  ~EGraph() override;

  // ---- The front end's host

  TypeInfo& type_info() override { return type_info_; }
  const TypeInfo& type_info() const { return type_info_; }
  SymbolGen& symbol_gen() override { return parser_.symbol_gen(); }
  corvane::Result<corvane::Unit, TypeError> add_arcsort(SortPtr sort, const Span& span) override;
  corvane::Result<corvane::Unit, TypeError> check_global_prefix(const Span& span, const std::string& name) override;
  corvane::Result<corvane::Unit, TypeError> check_non_global_prefix(const Span& span,
                                                                    const ResolvedVar& var) override;
  // Only the term encoding without proofs generates such unions (its
  // rebuild's writes of hidden terms); it encodes every user union as edges.
  bool constructor_unions_as_sets() const override { return proof_state_.term_encoding && !proof_state_.proofs; }
  // The backend copy first (its external-function id), then the registry
  // entry under that id.
  void add_primitive(std::shared_ptr<const Primitive> primitive,
                     std::optional<std::shared_ptr<const PrimitiveValidator>> validator) override;
  // The bridge's failure function for `message`, shared per text.
  std::optional<ExternalFunctionId> new_panic(const std::string& message) override {
    return backend_.new_panic(message);
  }
  Database* backend_database() override { return &backend_.database(); }
  std::optional<ContainerBackendIds> container_backend_ids() const override;

  // ---- Registration

  ExternalFunctionId register_external_func(std::unique_ptr<ExternalFunction> func);
  // Faults past 2^32 schedulers.
  SchedulerId add_scheduler(std::unique_ptr<Scheduler> scheduler);
  // Refuses (CommandAlreadyExists, nothing registered) a name that is a
  // user command, a function or a sort; a name the parser refuses (a
  // macro's) fails the same way with the command left registered.
  EngineResult<corvane::Unit> add_command(const std::string& name, std::shared_ptr<UserCommand> command);
  // Appends a command macro; every command passes the macros in the order
  // they were added.
  void add_command_macro(std::shared_ptr<const CommandRewriter> macro) { command_macros_.push_back(std::move(macro)); }

  // ---- Declarations

  // Adds the function's bridge table (a constructor: fresh ids for
  // missing rows, unions on conflict, subsumable rows; a function: missing
  // rows fail, its merge expression or equality on conflict) and enters it
  // last in `functions`. An unregistered sort (UndefinedSort) or a merge
  // reading a variable other than old and new (Unbound) fails with nothing
  // changed.
  EngineResult<corvane::Unit> declare_function(const ResolvedFunctionDecl& decl);
  // Runs the actions once, as a rule without query that is freed after;
  // a failure during the run is a BackendError with the failure's text.
  EngineResult<corvane::Unit> eval_actions(const std::vector<ResolvedAction>& actions);
  // The value of a typed expression, through a one-off rule that hands it
  // to a registered sink; a failed run is a BackendError "Failed to
  // evaluate expression '...': " with the run's text.
  EngineResult<Value> eval_resolved_expr(const Span& span, const ResolvedExpr& expr);
  // Prepares the expression as a top-level action and evaluates it: its
  // sort and value. Evaluating a constructor call inserts its row.
  EngineResult<std::pair<SortPtr, Value>> eval_expr(const Expr& expr);
  // Each expression's sort and value, as eval_expr on each in turn would
  // give them up to the ids drawn, in one run (one rule, one rebuild)
  // instead of one each. The first expression that does not check fails the
  // whole (nothing run); so does a failing run (BackendError).
  EngineResult<std::vector<std::pair<SortPtr, Value>>> eval_exprs(const std::vector<Expr>& exprs);
  // Lowers the rule onto the bridge and enters it last in its rule set
  // (NoSuchRuleset, CombinedRulesetError: nothing left in the bridge); a
  // name its set already holds keeps the first rule. The rule's name.
  EngineResult<std::string> add_resolved_rule(const ResolvedCommand::Rule& rule);

  // ---- Programs

  // Runs each command in turn: its command-macro expansion is prepared
  // and run before the next command is expanded (an include reads, parses
  // and runs its file in place, at most 64 files deep); the outputs in
  // order, or the first error, the effects of the commands before it kept.
  EngineResult<std::vector<CommandOutput>> run_program(std::vector<Command> program);
  // Ground actions entered straight into the tables: lets of calls and
  // sets whose arguments are literals, variables of earlier lets of the
  // list, or such calls, of declared constructors and of primitives whose
  // sort the place of the call fixes. Each call is looked up (a missing
  // row of a constructor gets a fresh id) or applied and each set staged,
  // in the order a query-less rule over the same actions runs them, then
  // everything is merged and rebuilt as that rule's run does, so the ids
  // and rows are the same. False, with nothing changed, when an action is
  // of another form or does not type (the caller then takes the rule);
  // a failing primitive is a BackendError.
  EngineResult<bool> enter_ground_actions(const std::vector<Action>& actions);
  // The same for facts written as steps (ground_facts.h); false when they
  // did not resolve.
  EngineResult<bool> enter_ground_facts(GroundFacts& facts);
  // Whether ground actions and facts can go straight into the tables: not
  // under the term encoding, proofs or a backend trace.
  bool takes_ground_facts() const;
  // Parses the text (spans naming `file_name` when given) and runs it.
  EngineResult<std::vector<CommandOutput>> parse_and_run_program(std::optional<std::string> file_name,
                                                                 std::string_view text);
  // One command desugared, type checked, with its globals turned into
  // tables and its new names checked against the declared ones: the
  // commands to run, in order. Runs nothing; a refused name (Shadowing)
  // drops the whole list, the names of the commands before it staying
  // declared.
  EngineResult<PreparedCommands> prepare_command(Command command);
  // prepare_command with a companion: the user's command checked against
  // it, refused when the term encoding cannot represent it, recorded in
  // proof normal form, encoded, and the encoding prepared here.
  EngineResult<PreparedCommands> prepare_term_encoded(Command command);
  // Runs the rebuild the term encoding still owes at the end of a program.
  EngineResult<corvane::Unit> run_owed_rebuild();
  // A sort declaration of a malformed shape (a Vec or UnstableFn given
  // something else than sort names) as a parse error at the command.
  EngineResult<corvane::Unit> check_declaration_shape(const DesugaredCommand& command) const;
  // The command through each macro in turn, every command of the list so
  // far through the next one, concatenated in order; the first error ends
  // the expansion.
  static EngineResult<std::vector<Command>> expand_command_macros(
      const std::vector<std::shared_ptr<const CommandRewriter>>& macros, Command command, Parser& parser,
      TypeInfo& type_info);
  // Executes one prepared command: no output, one output, or an error.
  EngineResult<std::optional<CommandOutput>> run_command(ResolvedCommand command);
  // The row count of the named function (by term constructor first, then
  // by name), or of every visible function sorted by display name.
  EngineResult<CommandOutput> print_size(const std::optional<std::string>& name);

  // The rows of a function as terms: print-function's view.
  // `print_function` returns PrintFunction without a file and writes its
  // printed form to the file otherwise (IoError with the system's text).
  EngineResult<std::optional<CommandOutput>> print_function(const Span& span, const std::string& name,
                                                            std::optional<std::uint64_t> rows,
                                                            const std::optional<std::string>& file,
                                                            PrintFunctionMode mode);
  // Reads a tab-separated file into the function; a malformed line
  // inserts nothing.
  EngineResult<corvane::Unit> input_file(const Span& span, const std::string& name, const std::string& file);
  // Appends the best term of each expression to the file, one per line.
  EngineResult<corvane::Unit> output_terms(const Span& span, const std::string& file,
                                           const std::vector<ResolvedExpr>& exprs);

  // ---- Extraction (extract.h)

  // The representative of a value of a sort that keeps its own union-find
  // function (proof encoding); the value itself otherwise.
  Value canonical_root(Value value, const Sort& sort);
  // The representative of an e-class as the union-find table "$uf" holds
  // it now: after a run, what evaluating the class's term again gives,
  // without preparing the term again. An id never united is its own.
  Value class_representative(Value value) const;
  // The cheapest term under the cost-table model; ExtractError "Unable to
  // find any valid extraction (likely due to subsume or delete)" when
  // there is none.
  EngineResult<CheapestTerm> extract_cheapest_term(const SortPtr& sort, Value value);
  // The first `rows` live rows (subsumed ones too) of the function as
  // terms; an input without a term is the variable "Unextractable".
  EngineResult<FunctionRowTerms> function_rows_as_terms(const std::string& name, std::size_t rows, bool outputs);
  // The value stored under the keys, if any; faults ("Could not find
  // function f") for an undeclared name.
  std::optional<Value> lookup_function(const std::string& name, std::span<const Value> key) const;

  // Whether the facts match (subsumed rows too), through a one-off rule
  // that changes nothing; CheckError with the facts when they do not.
  EngineResult<corvane::Unit> check_facts(const Span& span, const std::vector<ResolvedFact>& facts);

  // ---- Proofs (prove_exists.cpp)

  // The checked proof that a row of the constructor exists, read out of the
  // proof tables of the term encoding with proofs on: PrimitivesUnsupported
  // or RequiresConstructor for another head, QueryDidNotMatch when the
  // constructor has no row. The e-graph is only read; a broken invariant
  // of the encoding, reader or checker is an internal error.
  corvane::Result<CommandOutput, ProveExistsError> prove_exists(const ResolvedCall& head);
  // The output of the first live row of the function's table, if any.
  std::optional<Value> first_row_output(sarvik_bridge::FunctionId function) const;

  // ---- Schedules

  // Runs the schedule, each node's reports merged in run order; the first
  // error ends it (effects stay, the report is dropped).
  EngineResult<report::RunReport> run_schedule(const ResolvedSchedule& schedule);
  // One iteration of the rule set's rules (members of a combined set in
  // order); a failing run is a BackendError with the bridge's text.
  EngineResult<report::RunReport> step_rules(const std::string& ruleset, const Span& span);
  // One iteration of the rule set under the scheduler: the seeking rules'
  // queries collect their tuples, the scheduler chooses per rule what to
  // apply, the chosen tuples fire the rules' actions and the rest stay
  // buffered for later steps. Two iterations in the report (collection,
  // then actions), match counts those of the actions; with nothing
  // changed, `updated` says the scheduler would not stop. An id not from
  // add_scheduler is an internal error.
  EngineResult<report::RunReport> step_rules_with_scheduler(SchedulerId scheduler, const std::string& ruleset,
                                                            const Span& span = Span::code());
  // Makes the scheduled form of each rule of the rule set now, ahead of
  // any scheduler, so that a state saved afterwards holds them: every run
  // restored from it takes them, with the plans its first run built,
  // where it would make and plan them again at its first step. A
  // scheduler's first step over a rule takes the prepared form if no
  // other scheduler of this state has; its query's plan may come from an
  // earlier run on other tables, which only the time of its joins can
  // tell, since its tuples are put in order. A rule set that does not
  // exist is NoSuchRuleset.
  EngineResult<corvane::Unit> prepare_scheduled_rules(const std::string& ruleset);

  // Appends the prepared proof record to proof_commands when the term
  // encoding is on.
  void record_proof_commands(std::vector<ResolvedCommand> proof_record);

  // ---- Saved states

  // Saves a complete copy of the state (tables included).
  void push();
  // Restores the latest saved state, keeping the fresh-name counts and the
  // overall report of the current one; Pop (internal span) when nothing
  // is saved, with nothing changed.
  EngineResult<corvane::Unit> pop();

  // ---- State

  Parser& parser() { return parser_; }
  Database& database() { return backend_.database(); }
  sarvik_bridge::BackendEGraph& backend() { return backend_; }
  const sarvik_bridge::BackendEGraph& backend() const { return backend_; }
  TableId uf_table() const { return backend_.uf_table(); }
  tsl::ordered_map<std::string, Function>& functions() { return functions_; }
  const tsl::ordered_map<std::string, Function>& functions() const { return functions_; }
  RulesetTable& rulesets() { return rulesets_; }
  // The capacity runs on this instance keep for the next (spare_capacity.h);
  // it stays with the live instance through push and pop.
  SpareCapacity& spare_capacity() { return spare_capacity_; }
  const RulesetTable& rulesets() const { return rulesets_; }
  report::RunReport& overall_report() { return overall_report_; }
  const report::RunReport& overall_report() const { return overall_report_; }
  std::vector<std::optional<SchedulerRecord>>& schedulers() { return schedulers_; }
  const tsl::ordered_map<std::string, std::shared_ptr<UserCommand>>& user_commands() const { return user_commands_; }
  tsl::ordered_map<std::string, std::shared_ptr<UserCommand>>& user_commands() { return user_commands_; }
  const ProofState& proof_state() const { return proof_state_; }
  // The user's commands as the term encoding recorded them, in proof
  // normal form: what proofs are checked against.
  const std::vector<ResolvedCommand>& proof_commands() const { return proof_commands_; }
  const DeclaredNames& declared_names() const { return declared_names_; }
  const std::vector<std::shared_ptr<const CommandRewriter>>& command_macros() const { return command_macros_; }
  bool seminaive() const { return seminaive_; }
  bool strict_mode() const { return prefix_rule_.strict(); }
  void set_strict_mode(bool strict) { prefix_rule_.set_strict(strict); }
  // The depth of the saved-state stack.
  std::size_t saved_depth() const;

 private:
  // The copy push saves: everything but the saved states.
  struct CopyTag {};
  EGraph(const EGraph& other, CopyTag);

  EngineResult<std::optional<CommandOutput>> run_extract(const ResolvedCommand::Extract& extract);
  EngineResult<corvane::Unit> process_commands(std::vector<Command> program, std::vector<CommandOutput>& outputs,
                                               std::size_t include_depth);
  EngineResult<corvane::Unit> run_include(const Command::Include& include, std::vector<CommandOutput>& outputs,
                                          std::size_t include_depth);
  void log_prefix_warning(const std::optional<std::string>& warning) const;
  // The tuple variables, buffer, collector, decided table and the query
  // and action rules of a rule's first step under a scheduler.
  SchedulerRuleInfo build_scheduler_rule_info(const std::string& name, const CanonicalCoreRule& rule);
  // The prepared form of the rule for a scheduler's first step, once.
  std::optional<SchedulerRuleInfo> take_prepared_scheduled_rule(const CollectedRule& rule);

  struct PreparedScheduledRule {
    std::string name;
    SchedulerRuleInfo info;
    bool taken = false;
  };

  Parser parser_;
  sarvik_bridge::BackendEGraph backend_;
  tsl::ordered_map<std::string, Function> functions_;
  RulesetTable rulesets_;
  report::RunReport overall_report_;
  std::vector<std::optional<SchedulerRecord>> schedulers_;
  // By the index of the rule-set rule's id; looked up, and iterated only
  // to give a copy its own buffers.
  std::map<std::size_t, PreparedScheduledRule> prepared_scheduled_;
  tsl::ordered_map<std::string, std::shared_ptr<UserCommand>> user_commands_;
  std::vector<std::shared_ptr<const CommandRewriter>> command_macros_;
  TypeInfo type_info_;
  ProofState proof_state_;
  std::vector<ResolvedCommand> proof_commands_;
  DeclaredNames declared_names_;
  bool seminaive_ = true;
  PrefixRule prefix_rule_;
  SpareCapacity spare_capacity_;
  std::unique_ptr<EGraph> saved_state_;
};

}  // namespace sarvik
