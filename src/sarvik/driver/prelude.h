// The prelude: how host code builds engine expressions and commands as
// data instead of text. Every node gets a span of the engine's own code
// (the prelude's position, not the caller's). The builders under
// prelude::command return the one Command each declaring or running
// operation hands to the command loop; the operations of the same names
// here run it on an e-graph. `query` asks a one-off query.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "sarvik/sarvik-ast/command.h"
#include "sarvik/sarvik-ast/expr.h"

namespace sarvik::prelude {

Expr int_lit(std::int64_t value);
// The value unchanged, negative zero and NaN included.
Expr float_lit(double value);
// The name is not examined: keyword atoms such as ":match-limit" are
// variables too.
Expr var(std::string name);
Expr call(std::string head, std::vector<Expr> args);

namespace command {

// (sort NAME)
Command add_sort(std::string name);
// (constructor NAME (IN ...) OUT [:cost C] [:unextractable])
Command add_constructor(std::string name, Schema schema, std::optional<std::uint64_t> cost, bool unextractable);
// (function NAME (IN ...) OUT :merge E), or :no-merge without E
Command add_function(std::string name, Schema schema, std::optional<Expr> merge);
// (relation NAME (IN ...))
Command add_relation(std::string name, std::vector<std::string> inputs);
// (ruleset NAME)
Command add_ruleset(std::string name);
// (rule (FACTS ...) (ACTIONS ...) :ruleset R), unnamed
Command add_rule(std::string ruleset, std::vector<Fact> facts, std::vector<Action> actions);
// (run-schedule (run R))
Command run_ruleset(std::string ruleset);

}  // namespace command

// Each runs the one command of the builder of its name through
// run_program: its outputs (a run's report for run_ruleset, none for the
// declarations) or the first error, unchanged.
EngineResult<std::vector<CommandOutput>> add_sort(EGraph& egraph, std::string name);
EngineResult<std::vector<CommandOutput>> add_constructor(EGraph& egraph, std::string name, Schema schema,
                                                         std::optional<std::uint64_t> cost, bool unextractable);
EngineResult<std::vector<CommandOutput>> add_function(EGraph& egraph, std::string name, Schema schema,
                                                      std::optional<Expr> merge);
EngineResult<std::vector<CommandOutput>> add_relation(EGraph& egraph, std::string name,
                                                      std::vector<std::string> inputs);
EngineResult<std::vector<CommandOutput>> add_ruleset(EGraph& egraph, std::string name);
EngineResult<std::vector<CommandOutput>> add_rule(EGraph& egraph, std::string ruleset, std::vector<Fact> facts,
                                                  std::vector<Action> actions);
EngineResult<std::vector<CommandOutput>> run_ruleset(EGraph& egraph, std::string ruleset);

// The matches of a query: `cols` values per row, one per query variable in
// the order given, `rows` rows (one per match, not de-duplicated).
struct QueryResult {
  std::uint64_t rows = 0;
  std::uint64_t cols = 0;
  std::vector<Value> data;
};

// Runs the facts once as a rule of a fresh rule set (@query_ruleset, then
// @query_ruleset1, ...) whose action hands the variables' values to a
// fresh collector primitive, then removes the rule set and frees its rule.
// Rows come back sorted by their values, so their order does not depend on
// how the run was scheduled. Every variable must be bound by the facts with
// the sort given. The first error of declaring, adding or running is
// returned, whatever it left behind staying (under fresh names).
EngineResult<QueryResult> query(EGraph& egraph, std::vector<std::pair<std::string, SortPtr>> vars,
                                std::vector<Fact> facts);

}  // namespace sarvik::prelude
