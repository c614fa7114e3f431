// Execution of one prepared command: declarations reach the bridge, rule
// sets the rule-set table, the table and state commands run here, and the
// rest hand over to the operation that owns them.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "sarvik/driver/egraph.h"
#include "support/internal_error.h"
#include "support/log.h"

namespace sarvik {

namespace {

// Runs one command by testing its kind in turn and calling the engine operation for it. An empty
// output means success with nothing to show, an error result means the command was refused, and a
// thrown InternalError means an earlier stage broke its promise. Branches log only after their
// operation has succeeded, and a failing step returns before its log line. State that outlives a
// command, such as the rule-set table, the proof names and the running report, sits in the EGraph
// and is updated here for later commands to read.
constexpr const char* kCommandLogTarget = "sarvik";

// Callers test this before building a message, since the arguments of a format call are evaluated
// even when the log would drop the result.
bool info_enabled() { return corvane::log_enabled(corvane::LogLevel::Info, kCommandLogTarget); }

void log_info(const std::string& message) { corvane::log(corvane::LogLevel::Info, kCommandLogTarget, message); }

// A name that print-size does not see.
bool hidden(const Function& function) { return function.decl.internal_hidden || function.decl.internal_let; }

// Returns a reference into the function's own declaration, so it is good only as long as that
// function stays in the table.
const std::string& display_name(const Function& function) {
  return function.decl.term_constructor ? *function.decl.term_constructor : function.decl.name;
}

// An undeclared function's name is reported at the command that named it.
Error with_command_span(Error error, const Span& span) {
  const auto* type = error.get_if<Error::TypeError>();
  // Other errors pass through with the span they already carry. Only the unbound-function error is
  // rebuilt, because print_size creates it with a placeholder code span.
  if (type == nullptr || type->error.kind() != TypeError::Kind::UnboundFunction) return error;
  return Error(TypeError::named(TypeError::Kind::UnboundFunction, type->error.name(), span));
}

// The declared names refuse a second declaration, but a rule set declared
// by the command inside a successful fail was checked on scratch tables
// only; the table itself refuses it again here.
EngineResult<corvane::Unit> insert_ruleset(RulesetTable& rulesets, const std::string& name, Ruleset ruleset) {
  const auto it = rulesets.find(name);
  // The refusal carries both places, the earlier declaration's span and the new one's, and leaves
  // the table as it was.
  if (it != rulesets.end()) return corvane::err(Error(Error::Shadowing{name, it->second.span(), ruleset.span()}));
  rulesets.insert({name, std::move(ruleset)});
  return corvane::Unit{};
}

}  // namespace

// With a name, gives the row count of one table; without one, lists every table that is not
// hidden, sorted by display name.
EngineResult<CommandOutput> EGraph::print_size(const std::optional<std::string>& name) {
  if (name) {
    const Function* found = nullptr;
    for (const auto& [key, function] : functions_) {
      // Tables standing for a constructor are matched first, and a table's own name is tried only
      // if none matches. A table V whose term_constructor is Add answers to Add here, the same
      // name the full listing shows for it. An unset term_constructor equals no name.
      if (function.decl.term_constructor == *name) {
        found = &function;
        break;
      }
    }
    if (found == nullptr) {
      const auto it = functions_.find(*name);
      if (it != functions_.end()) found = &it->second;
    }
    // A hidden table gives the same error as an unknown name, so its existence is not revealed.
    if (found == nullptr || hidden(*found)) {
      return corvane::err(Error(TypeError::named(TypeError::Kind::UnboundFunction, *name, Span::code())));
    }
    const std::size_t rows = backend_.table_size(found->backend_id);
    if (info_enabled()) log_info(fmt::format("Function {} has size {}", *name, rows));
    return CommandOutput(CommandOutput::PrintFunctionSize{rows});
  }
  std::vector<std::pair<std::string, std::size_t>> sizes;
  for (const auto& [key, function] : functions_) {
    if (hidden(function)) continue;
    sizes.emplace_back(display_name(function), backend_.table_size(function.backend_id));
  }
  // Two tables may show the same display name; the stable sort leaves such a pair in
  // declaration-table order, which keeps the output repeatable.
  std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (info_enabled()) {
    for (const auto& [fname, rows] : sizes) log_info(fmt::format("Function {} has size {}", fname, rows));
  }
  return CommandOutput(CommandOutput::PrintAllFunctionsSize{std::move(sizes)});
}

// The command is taken by value, so branches may move parts out of it, and references into it stay
// good until the return.
EngineResult<std::optional<CommandOutput>> EGraph::run_command(ResolvedCommand command) {
  using C = ResolvedCommand;
  using Output = std::optional<CommandOutput>;
  if (command.is<C::Sort>()) {
    const C::Sort& sort = command.as<C::Sort>();
    // A later command for the same sort name replaces the recorded entry instead of being refused.
    if (sort.uf) proof_state_.uf_functions.insert_or_assign(sort.name, *sort.uf);
    if (sort.proof_func) proof_state_.proof_functions.insert_or_assign(sort.name, *sort.proof_func);
    if (info_enabled()) log_info(fmt::format("Declared sort {}.", sort.name));
    return Output();
  }
  if (command.is<C::Function>()) {
    const ResolvedFunctionDecl& decl = command.as<C::Function>().decl;
    CORVANE_TRY(declare_function(decl));
    if (info_enabled()) {
      log_info(fmt::format("Declared {} {}.", decl.subtype == DeclSubtype::Constructor ? "constructor" : "function",
                           decl.name));
    }
    return Output();
  }
  if (command.is<C::AddRuleset>()) {
    const C::AddRuleset& add = command.as<C::AddRuleset>();
    CORVANE_TRY(insert_ruleset(rulesets_, add.name, Ruleset::plain(add.span)));
    if (info_enabled()) log_info(fmt::format("Declared ruleset {}.", add.name));
    return Output();
  }
  if (command.is<C::UnstableCombinedRuleset>()) {
    C::UnstableCombinedRuleset& add = command.as<C::UnstableCombinedRuleset>();
    // Members are stored as names without a lookup here; a missing one surfaces as NoSuchRuleset
    // when the set's rules are collected.
    CORVANE_TRY(insert_ruleset(rulesets_, add.name, Ruleset::combined(std::move(add.members), add.span)));
    if (info_enabled()) log_info(fmt::format("Declared ruleset {}.", add.name));
    return Output();
  }
  if (command.is<C::Rule>()) {
    const std::string name = CORVANE_TRY(add_resolved_rule(command.as<C::Rule>()));
    if (info_enabled()) log_info(fmt::format("Declared rule {}.", name));
    return Output();
  }
  if (command.is<C::Action_>()) {
    const ResolvedAction& action = command.as<C::Action_>().action;
    if (action.kind() == ResolvedAction::Kind::Let) {
      // A let reaching this point is a fault of the preparation steps, not of the user's program,
      // hence a throw and not an error result.
      throw corvane::InternalError("Globals should have been desugared away: " + action.to_string());
    }
    CORVANE_TRY(eval_actions(std::vector<ResolvedAction>{action}));
    return Output();
  }
  if (command.is<C::Extract>()) return run_extract(command.as<C::Extract>());
  if (command.is<C::RunSchedule>()) {
    const ResolvedSchedule& schedule = command.as<C::RunSchedule>().schedule;
    report::RunReport report = CORVANE_TRY(run_schedule(schedule));
    // Merged before the report is moved into the output below. A schedule that fails has already
    // returned, so it adds nothing to the overall report.
    overall_report_.union_with(report);
    if (info_enabled()) {
      std::string shown;
      schedule.append_to(shown);
      log_info(fmt::format("Ran schedule {}.", shown));
      log_info(fmt::format("Report: {}", report.to_text()));
    }
    return Output(CommandOutput::RunSchedule{std::move(report)});
  }
  if (command.is<C::Check>()) {
    const C::Check& check = command.as<C::Check>();
    CORVANE_TRY(check_facts(check.span, check.facts));
    if (info_enabled()) {
      // Two facts a and b are shown as [a, b], and an empty list as [].
      std::string shown = "[";
      for (std::size_t i = 0; i < check.facts.size(); ++i) {
        if (i > 0) shown += ", ";
        shown += check.facts[i].debug_string();
      }
      log_info(fmt::format("Checked fact {}.", shown + "]"));
    }
    return Output();
  }
  if (command.is<C::PrintOverallStatistics>()) {
    const C::PrintOverallStatistics& print = command.as<C::PrintOverallStatistics>();
    if (!print.file) {
      if (info_enabled()) log_info("Printed overall statistics");
      return Output(CommandOutput::OverallStatistics{overall_report_});
    }
    // This mode empties an existing file and writes bytes without newline translation.
    std::FILE* file = std::fopen(print.file->c_str(), "wb");
    if (file == nullptr) {
      return corvane::err(Error(
          Error::IoError::from_code(*print.file, std::error_code(errno, std::generic_category()), print.span)));
    }
    if (info_enabled()) log_info(fmt::format("Printed overall statistics to json file {}", *print.file));
    auto written = overall_report_.to_json(file);
    // Closed before either result is examined, so a failed write does not leave the file open.
    // Closing can fail too, when buffered data is flushed; a write error is reported in preference
    // to it.
    const bool closed = std::fclose(file) == 0;
    if (!written.ok()) return corvane::err(Error(Error::IoError::from_code(*print.file, written.error(), print.span)));
    if (!closed) {
      return corvane::err(Error(
          Error::IoError::from_code(*print.file, std::error_code(errno, std::generic_category()), print.span)));
    }
    return Output();
  }
  if (command.is<C::PrintSize>()) {
    const C::PrintSize& print = command.as<C::PrintSize>();
    auto size = print_size(print.table);
    if (!size.ok()) return corvane::err(with_command_span(std::move(size).error(), print.span));
    return Output(std::move(size).value());
  }
  if (command.is<C::PrintFunction>()) {
    const C::PrintFunction& print = command.as<C::PrintFunction>();
    auto printed = print_function(print.span, print.table, print.rows, print.file, print.mode);
    if (!printed.ok()) return corvane::err(with_command_span(std::move(printed).error(), print.span));
    return printed;
  }
  if (command.is<C::Input>()) {
    const C::Input& input = command.as<C::Input>();
    CORVANE_TRY(input_file(input.span, input.table, input.file));
    return Output();
  }
  if (command.is<C::Output>()) {
    const C::Output& output = command.as<C::Output>();
    CORVANE_TRY(output_terms(output.span, output.file, output.exprs));
    return Output();
  }
  if (command.is<C::Push>()) {
    const std::uint64_t count = command.as<C::Push>().count;
    for (std::uint64_t i = 0; i < count; ++i) push();
    if (info_enabled()) log_info(fmt::format("Pushed {} levels.", count));
    return Output();
  }
  if (command.is<C::Pop>()) {
    const C::Pop& pop_command = command.as<C::Pop>();
    const Span span = pop_command.span;
    const std::uint64_t count = pop_command.count;
    for (std::uint64_t i = 0; i < count; ++i) {
      // Levels already popped stay popped: with a count of 3 and a failure on the third, two
      // levels are gone when the error returns.
      if (!pop().ok()) return corvane::err(Error(Error::Pop{span}));
    }
    if (info_enabled()) log_info(fmt::format("Popped {} levels.", count));
    return Output();
  }
  if (command.is<C::Fail>()) {
    C::Fail& fail = command.as<C::Fail>();
    const Span span = fail.span;
    std::unique_ptr<ResolvedCommand> inner = fail.command.release();
    // Only an error result counts as the expected failure; a thrown InternalError passes straight
    // through. Nothing is rolled back in this branch. Nested fails invert each other: if X
    // succeeds, the inner fail returns ExpectFail and the outer one succeeds.
    auto result = run_command(std::move(*inner));
    if (result.ok()) return corvane::err(Error(Error::ExpectFail{span}));
    if (info_enabled()) log_info(fmt::format("Command failed as expected: {}", result.error().to_string()));
    return Output();
  }
  if (command.is<C::ProveExists>()) {
    // Only the term encoding with proofs on records the proofs to search.
    if (!proof_state_.term_encoding || !proof_state_.proofs) {
      return corvane::err(Error(Error::NotFoundError{{"proofs (this e-graph does not record them)"}}));
    }
    const C::ProveExists& prove = command.as<C::ProveExists>();
    auto proved = prove_exists(prove.constructor);
    if (!proved.ok()) return corvane::err(Error(Error::ProofError{prove.span, std::move(proved.error())}));
    return Output(std::move(proved.value()));
  }
  if (command.is<C::UserDefined>()) {
    const C::UserDefined& user = command.as<C::UserDefined>();
    const auto it = user_commands_.find(user.name);
    if (it == user_commands_.end()) {
      throw corvane::InternalError(fmt::format("Unrecognized user-defined command: {}", user.name));
    }
    // This copy of the pointer keeps the handler alive once its table entry is erased.
    std::shared_ptr<UserCommand> handler = it->second;
    // While it runs, the command's own name is absent; it comes back last.
    user_commands_.unordered_erase(it);
    // The result is held, not returned at once, so the name is put back after an error as well. If
    // the handler runs its own command name again meanwhile, the lookup above throws.
    auto result = handler->update(*this, user.args);
    user_commands_.insert({user.name, std::move(handler)});
    return result;
  }
  // Reached only by a kind that none of the branches above accepts, so a new command kind needs
  // its own branch.
  throw corvane::InternalError(fmt::format("not yet implemented: command kind {}", command.index()));
}

}  // namespace sarvik
