// The command loop: each command is expanded (the e-graph's command
// macros, then include), prepared (desugared, type checked, globals
// removed, names checked) and run before the next one is expanded, so a
// command sees every declaration of those before it. The
// outputs come back only when every command succeeded; effects of the
// commands that ran stay when a later one fails.
#include <fmt/format.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "sarvik/front_end/command_typecheck.h"
#include "sarvik/front_end/desugar.h"
#include "sarvik/front_end/remove_globals.h"
#include "sarvik/sort/malformed_declaration.h"

namespace sarvik {

namespace {

// A file that includes itself stops here rather than exhausting the stack.
constexpr std::size_t kMaxIncludeDepth = 64;

}  // namespace

EngineResult<std::vector<CommandOutput>> EGraph::run_program(std::vector<Command> program) {
  std::vector<CommandOutput> outputs;
  auto processed = process_commands(std::move(program), outputs, 0);
  // The rebuild owed after the last facts runs even when a later command
  // failed, so that what the program left is settled.
  auto settled = run_owed_rebuild();
  if (!processed.ok()) return corvane::err(std::move(processed).error());
  if (!settled.ok()) return corvane::err(std::move(settled).error());
  return outputs;
}

EngineResult<std::vector<CommandOutput>> EGraph::parse_and_run_program(std::optional<std::string> file_name,
                                                                        std::string_view text) {
  std::vector<Command> program = CORVANE_TRY(parse_program(parser_, std::move(file_name), text));
  return run_program(std::move(program));
}

EngineResult<corvane::Unit> EGraph::process_commands(std::vector<Command> program, std::vector<CommandOutput>& outputs,
                                                     std::size_t include_depth) {
  for (Command& input : program) {
    std::vector<Command> expanded =
        CORVANE_TRY(expand_command_macros(command_macros_, std::move(input), parser_, type_info_));
    for (Command& command : expanded) {
      if (command.is<Command::Include>()) {
        CORVANE_TRY(run_include(command.as<Command::Include>(), outputs, include_depth));
        continue;
      }
      PreparedCommands prepared = CORVANE_TRY(prepare_command(std::move(command)));
      record_proof_commands(std::move(prepared.proof_record));
      for (ResolvedCommand& resolved : prepared.to_run) {
        std::optional<CommandOutput> output = CORVANE_TRY(run_command(std::move(resolved)));
        if (output) outputs.push_back(std::move(*output));
      }
    }
  }
  return corvane::Unit{};
}

// A sort declaration whose shape its presort refuses fails as a parse
// error of the command, before anything is declared.
EngineResult<corvane::Unit> EGraph::check_declaration_shape(const DesugaredCommand& command) const {
  const DesugaredCommand* inner = &command;
  while (inner->is<DesugaredCommand::Fail>()) inner = &*inner->as<DesugaredCommand::Fail>().command;
  if (!inner->is<DesugaredCommand::Sort>()) return corvane::Unit{};
  const DesugaredCommand::Sort& sort = inner->as<DesugaredCommand::Sort>();
  if (!sort.presort) return corvane::Unit{};
  std::optional<std::string> malformed =
      malformed_presort_declaration(type_info_, sort.presort->first, sort.presort->second);
  if (!malformed) return corvane::Unit{};
  return corvane::err(Error(ParseError{sort.span, std::move(*malformed)}));
}

EngineResult<corvane::Unit> EGraph::run_include(const Command::Include& include, std::vector<CommandOutput>& outputs,
                                                std::size_t include_depth) {
  if (include_depth >= kMaxIncludeDepth) {
    return corvane::err(Error(Error::IoError{
        include.file, fmt::format("include nested more than {} levels deep", kMaxIncludeDepth), include.span}));
  }
  std::ifstream in(include.file, std::ios::binary);
  if (!in) {
    return corvane::err(
        Error(Error::IoError::from_code(include.file, std::error_code(errno, std::generic_category()), include.span)));
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<Command> included = CORVANE_TRY(parse_program(parser_, include.file, text.str()));
  return process_commands(std::move(included), outputs, include_depth + 1);
}

EngineResult<std::vector<Command>> EGraph::expand_command_macros(
    const std::vector<std::shared_ptr<const CommandRewriter>>& macros, Command command, Parser& parser,
    TypeInfo& type_info) {
  std::vector<Command> current;
  current.push_back(std::move(command));
  for (const auto& macro : macros) {
    std::vector<Command> next;
    for (Command& c : current) {
      std::vector<Command> out = CORVANE_TRY(macro->expand(std::move(c), parser, type_info));
      for (Command& o : out) next.push_back(std::move(o));
    }
    current = std::move(next);
  }
  return current;
}

void EGraph::record_proof_commands(std::vector<ResolvedCommand> proof_record) {
  if (!proof_state_.term_encoding) return;
  for (ResolvedCommand& command : proof_record) proof_commands_.push_back(std::move(command));
}

EngineResult<PreparedCommands> EGraph::prepare_command(Command command) {
  if (proof_state_.unencoded_egraph) return prepare_term_encoded(std::move(command));
  std::vector<DesugaredCommand> desugared =
      CORVANE_TRY(desugar_command(std::move(command), parser_.symbol_gen(), proof_state_.desugar_for_proofs));
  std::vector<ResolvedCommand> checked;
  checked.reserve(desugared.size());
  for (const DesugaredCommand& core : desugared) {
    CORVANE_TRY(check_declaration_shape(core));
    checked.push_back(CORVANE_TRY(typecheck_command(*this, core)));
  }
  std::vector<ResolvedCommand> to_run = remove_globals(std::move(checked), parser_.symbol_gen(), type_info_);
  for (const ResolvedCommand& resolved : to_run) CORVANE_TRY(declared_names_.check_command(resolved));
  return PreparedCommands{std::move(to_run), {}};
}

}  // namespace sarvik
