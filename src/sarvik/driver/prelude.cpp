// The prelude's expression and command builders.
#include "sarvik/driver/prelude.h"

namespace sarvik::prelude {

Expr int_lit(std::int64_t value) { return Expr::lit(Span::code(), Literal::integer(value)); }

Expr float_lit(double value) { return Expr::lit(Span::code(), Literal::floating(value)); }

Expr var(std::string name) { return Expr::var(Span::code(), std::move(name)); }

Expr call(std::string head, std::vector<Expr> args) {
  return Expr::call(Span::code(), std::move(head), std::move(args));
}

namespace command {

Command add_sort(std::string name) {
  // Only the span and the name are filled in; the struct's other fields keep their defaults, which
  // gives the plain declaration.
  Command::Sort sort;
  sort.span = Span::code();
  sort.name = std::move(name);
  return sort;
}

Command add_constructor(std::string name, Schema schema, std::optional<std::uint64_t> cost, bool unextractable) {
  Command::Constructor c;
  c.span = Span::code();
  c.name = std::move(name);
  c.schema = std::move(schema);
  // The cost stays optional: no cost and a cost of 0 remain two different requests.
  c.cost = cost;
  c.unextractable = unextractable;
  return c;
}

Command add_function(std::string name, Schema schema, std::optional<Expr> merge) {
  Command::Function f;
  f.span = Span::code();
  f.name = std::move(name);
  f.schema = std::move(schema);
  // An empty merge is passed on as it is. On an e-graph that prepares commands through the term
  // encoding, unsupported_reason refuses such a function unless its name is a global.
  f.merge = std::move(merge);
  return f;
}

Command add_relation(std::string name, std::vector<std::string> inputs) {
  return Command::Relation{Span::code(), std::move(name), std::move(inputs)};
}

Command add_ruleset(std::string name) { return Command::AddRuleset{Span::code(), std::move(name)}; }

Command add_rule(std::string ruleset, std::vector<Fact> facts, std::vector<Action> actions) {
  Rule rule;
  rule.span = Span::code();
  // The parameters follow the source order, facts before actions, while the fields are named the
  // other way about: the head takes the actions and the body the facts.
  rule.head = std::move(actions);
  rule.body = std::move(facts);
  rule.ruleset = std::move(ruleset);
  return Command::Rule{std::move(rule)};
}

Command run_ruleset(std::string ruleset) {
  // Only the rule set is chosen, and the Run node is not wrapped in Saturate or Repeat: a caller
  // that wants several rounds must build its own schedule or call again.
  RunConfig config;
  config.ruleset = std::move(ruleset);
  return Command::RunSchedule{Schedule::run(Span::code(), std::move(config))};
}

}  // namespace command

namespace {

EngineResult<std::vector<CommandOutput>> run_one(EGraph& egraph, Command command) {
  std::vector<Command> program;
  // Pushed rather than given in an initializer list, whose elements are const and would have to be
  // copied.
  program.push_back(std::move(command));
  return egraph.run_program(std::move(program));
}

}  // namespace

EngineResult<std::vector<CommandOutput>> add_sort(EGraph& egraph, std::string name) {
  // The command:: qualifier is needed: a bare add_sort would find this function, which wants an
  // e-graph first, and not the builder.
  return run_one(egraph, command::add_sort(std::move(name)));
}

EngineResult<std::vector<CommandOutput>> add_constructor(EGraph& egraph, std::string name, Schema schema,
                                                         std::optional<std::uint64_t> cost, bool unextractable) {
  return run_one(egraph, command::add_constructor(std::move(name), std::move(schema), cost, unextractable));
}

EngineResult<std::vector<CommandOutput>> add_function(EGraph& egraph, std::string name, Schema schema,
                                                      std::optional<Expr> merge) {
  return run_one(egraph, command::add_function(std::move(name), std::move(schema), std::move(merge)));
}

EngineResult<std::vector<CommandOutput>> add_relation(EGraph& egraph, std::string name,
                                                      std::vector<std::string> inputs) {
  return run_one(egraph, command::add_relation(std::move(name), std::move(inputs)));
}

EngineResult<std::vector<CommandOutput>> add_ruleset(EGraph& egraph, std::string name) {
  // The rule set has to exist before add_rule or run_ruleset names it; query keeps that order,
  // declaring the set, adding its rule, then running it.
  return run_one(egraph, command::add_ruleset(std::move(name)));
}

EngineResult<std::vector<CommandOutput>> add_rule(EGraph& egraph, std::string ruleset, std::vector<Fact> facts,
                                                  std::vector<Action> actions) {
  return run_one(egraph, command::add_rule(std::move(ruleset), std::move(facts), std::move(actions)));
}

EngineResult<std::vector<CommandOutput>> run_ruleset(EGraph& egraph, std::string ruleset) {
  return run_one(egraph, command::run_ruleset(std::move(ruleset)));
}

}  // namespace sarvik::prelude
