// Engine expressions, facts, actions and declaring commands built by the
// modelling layer's rule builders. Each carries a code span at the C++ line
// that builds it (the caller's, by its default argument), so that an engine
// message about a rule points at the builder that wrote it rather than at
// a shared helper.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "corvane_sarvik/declare_types.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/sarvik-ast/command.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::sarvik_typing {

using Where = std::source_location;
using sarvik_conversion::DeclareResult;

sarvik::Expr var(std::string name, Where where = Where::current());
sarvik::Expr call(std::string head, std::vector<sarvik::Expr> args = {}, Where where = Where::current());

// (= left right)
sarvik::Fact eq(sarvik::Expr left, sarvik::Expr right, Where where = Where::current());
// A fact that must hold as written: a relation row, a node, a primitive
// call with a result.
sarvik::Fact fact(sarvik::Expr expr);
// (set (function args...) value)
sarvik::Action set(std::string function, std::vector<sarvik::Expr> args, sarvik::Expr value,
                   Where where = Where::current());
// A bare relation call or constructor: adds the row or the node.
sarvik::Action insert(sarvik::Expr expr, Where where = Where::current());
// (union left right)
sarvik::Action unite(sarvik::Expr left, sarvik::Expr right, Where where = Where::current());
// (subsume (constructor args...)): extraction no longer chooses the node.
sarvik::Action subsume(std::string constructor, std::vector<sarvik::Expr> args, Where where = Where::current());

// (function name (inputs...) output :merge merge), :no-merge without one.
sarvik::Command function(std::string name, std::vector<std::string> inputs, std::string output,
                         std::optional<sarvik::Expr> merge, Where where = Where::current());
// (relation name (inputs...))
sarvik::Command relation(std::string name, std::vector<std::string> inputs, Where where = Where::current());
// (ruleset name): a rule set of that name already declared is an error.
sarvik::Command ruleset(std::string name, Where where = Where::current());
// An unnamed rule of `ruleset_name`.
sarvik::Command rule(std::string ruleset_name, std::vector<sarvik::Fact> facts, std::vector<sarvik::Action> actions,
                     Where where = Where::current());
// The same rule under its own name, which run reports show.
sarvik::Command named_rule(std::string name, std::string ruleset_name, std::vector<sarvik::Fact> facts,
                           std::vector<sarvik::Action> actions, Where where = Where::current());

// Runs one command on its own, its outputs dropped: the engine's refusal
// unchanged, or (run) as SarvikError holding the engine's message.
sarvik::EngineResult<corvane::Unit> run_command(sarvik::EGraph& egraph, sarvik::Command command);
DeclareResult run(sarvik::EGraph& egraph, sarvik::Command command);

}  // namespace corvane::sarvik_typing
