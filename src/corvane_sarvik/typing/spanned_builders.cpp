// The rule-part builders, each span taken from the caller's location.
#include "corvane_sarvik/typing/spanned_builders.h"

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <tuple>
#include <utility>

namespace corvane::sarvik_typing {

namespace {

// The span of one builder line, made once per thread and shared by every
// part built there: a code span holds a record with its own copy of the
// file name, and the facts of each constraint are built at the same few
// lines, thousands of times over. The key is the location's own name
// pointer; a line reached through two names only gets two equal spans.
sarvik::Span span_at(const std::source_location& where) {
  using Key = std::tuple<const char*, std::uint_least32_t, std::uint_least32_t>;
  thread_local absl::flat_hash_map<Key, sarvik::Span> made;
  const auto [it, fresh] = made.try_emplace(Key{where.file_name(), where.line(), where.column()});
  if (fresh) it->second = sarvik::Span::code(where);
  return it->second;
}

}  // namespace

sarvik::Expr var(std::string name, Where where) { return sarvik::Expr::var(span_at(where), std::move(name)); }

sarvik::Expr call(std::string head, std::vector<sarvik::Expr> args, Where where) {
  return sarvik::Expr::call(span_at(where), std::move(head), std::move(args));
}

sarvik::Fact eq(sarvik::Expr left, sarvik::Expr right, Where where) {
  return sarvik::Fact::eq(span_at(where), std::move(left), std::move(right));
}

sarvik::Fact fact(sarvik::Expr expr) { return sarvik::Fact::fact(std::move(expr)); }

sarvik::Action set(std::string function, std::vector<sarvik::Expr> args, sarvik::Expr value, Where where) {
  return sarvik::Action::SetNode{span_at(where), std::move(function), std::move(args), std::move(value)};
}

sarvik::Action insert(sarvik::Expr expr, Where where) {
  return sarvik::Action::ExprNode{span_at(where), std::move(expr)};
}

sarvik::Action unite(sarvik::Expr left, sarvik::Expr right, Where where) {
  return sarvik::Action::UnionNode{span_at(where), std::move(left), std::move(right)};
}

sarvik::Action subsume(std::string constructor, std::vector<sarvik::Expr> args, Where where) {
  return sarvik::Action::ChangeNode{span_at(where), sarvik::Change::Subsume, std::move(constructor),
                                    std::move(args)};
}

sarvik::Command function(std::string name, std::vector<std::string> inputs, std::string output,
                         std::optional<sarvik::Expr> merge, Where where) {
  sarvik::Command::Function f;
  f.span = span_at(where);
  f.name = std::move(name);
  f.schema = sarvik::Schema{std::move(inputs), std::move(output)};
  f.merge = std::move(merge);
  return f;
}

sarvik::Command relation(std::string name, std::vector<std::string> inputs, Where where) {
  return sarvik::Command::Relation{span_at(where), std::move(name), std::move(inputs)};
}

sarvik::Command ruleset(std::string name, Where where) {
  return sarvik::Command::AddRuleset{span_at(where), std::move(name)};
}

sarvik::Command rule(std::string ruleset_name, std::vector<sarvik::Fact> facts, std::vector<sarvik::Action> actions,
                     Where where) {
  return named_rule("", std::move(ruleset_name), std::move(facts), std::move(actions), where);
}

sarvik::Command named_rule(std::string name, std::string ruleset_name, std::vector<sarvik::Fact> facts,
                           std::vector<sarvik::Action> actions, Where where) {
  return sarvik::Command::Rule{
      sarvik::Rule{span_at(where), std::move(actions), std::move(facts), std::move(name), std::move(ruleset_name)}};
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
