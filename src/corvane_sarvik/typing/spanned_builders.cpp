// The rule-part builders, each span taken from the caller's location.
#include "corvane_sarvik/typing/spanned_builders.h"

#include <utility>

namespace corvane::sarvik_typing {

using sarvik::Span;

sarvik::Expr var(std::string name, Where where) { return sarvik::Expr::var(Span::code(where), std::move(name)); }

sarvik::Expr call(std::string head, std::vector<sarvik::Expr> args, Where where) {
  return sarvik::Expr::call(Span::code(where), std::move(head), std::move(args));
}

sarvik::Fact eq(sarvik::Expr left, sarvik::Expr right, Where where) {
  return sarvik::Fact::eq(Span::code(where), std::move(left), std::move(right));
}

sarvik::Fact fact(sarvik::Expr expr) { return sarvik::Fact::fact(std::move(expr)); }

sarvik::Action set(std::string function, std::vector<sarvik::Expr> args, sarvik::Expr value, Where where) {
  return sarvik::Action::SetNode{Span::code(where), std::move(function), std::move(args), std::move(value)};
}

sarvik::Action insert(sarvik::Expr expr, Where where) {
  return sarvik::Action::ExprNode{Span::code(where), std::move(expr)};
}

sarvik::Action unite(sarvik::Expr left, sarvik::Expr right, Where where) {
  return sarvik::Action::UnionNode{Span::code(where), std::move(left), std::move(right)};
}

sarvik::Action subsume(std::string constructor, std::vector<sarvik::Expr> args, Where where) {
  return sarvik::Action::ChangeNode{Span::code(where), sarvik::Change::Subsume, std::move(constructor),
                                    std::move(args)};
}

sarvik::Command function(std::string name, std::vector<std::string> inputs, std::string output,
                         std::optional<sarvik::Expr> merge, Where where) {
  sarvik::Command::Function f;
  f.span = Span::code(where);
  f.name = std::move(name);
  f.schema = sarvik::Schema{std::move(inputs), std::move(output)};
  f.merge = std::move(merge);
  return f;
}

sarvik::Command relation(std::string name, std::vector<std::string> inputs, Where where) {
  return sarvik::Command::Relation{Span::code(where), std::move(name), std::move(inputs)};
}

sarvik::Command ruleset(std::string name, Where where) {
  return sarvik::Command::AddRuleset{Span::code(where), std::move(name)};
}

sarvik::Command rule(std::string ruleset_name, std::vector<sarvik::Fact> facts, std::vector<sarvik::Action> actions,
                     Where where) {
  return named_rule("", std::move(ruleset_name), std::move(facts), std::move(actions), where);
}

sarvik::Command named_rule(std::string name, std::string ruleset_name, std::vector<sarvik::Fact> facts,
                           std::vector<sarvik::Action> actions, Where where) {
  return sarvik::Command::Rule{
      sarvik::Rule{Span::code(where), std::move(actions), std::move(facts), std::move(name), std::move(ruleset_name)}};
}

sarvik::EngineResult<corvane::Unit> run_command(sarvik::EGraph& egraph, sarvik::Command command) {
  std::vector<sarvik::Command> program;
  program.push_back(std::move(command));
  auto outputs = egraph.run_program(std::move(program));
  if (!outputs.ok()) return corvane::Err{std::move(outputs).error()};
  return corvane::Unit{};
}

DeclareResult run(sarvik::EGraph& egraph, sarvik::Command command) {
  auto done = run_command(egraph, std::move(command));
  if (!done.ok()) return corvane::Err{sarvik_conversion::SarvikConversionError::from_engine_error(done.error())};
  return corvane::Unit{};
}

}  // namespace corvane::sarvik_typing
