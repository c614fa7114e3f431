// The prelude: how host code builds engine expressions and commands as
// data instead of text. Every node gets a span of the engine's own code
// (the prelude's position, not the caller's). The builders under
// prelude::command return the one Command each declaring or running
// operation hands to the command loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
}  // namespace sarvik::prelude
