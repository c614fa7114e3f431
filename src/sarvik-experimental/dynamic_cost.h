// Per-term extraction costs. with-dynamic-cost declares beside each wrapped
// constructor its cost table "cost_table_C" (C's inputs to i64, no merge),
// set-cost writes one term's entry, and the extension's extract reads the
// tables through the driver's cost-table model: an entry replaces the
// constructor's own cost, sums saturate at 2^64 - 1.
#pragma once

#include "sarvik/driver/egraph.h"
#include "sarvik/sarvik-ast/parser.h"

namespace sarvik::experimental {

inline constexpr const char* kSetCostLogTarget = "sarvik_experimental::set_cost";

// (with-dynamic-cost <datatype, datatype* or constructor>*): the wrapped
// declarations, then their cost tables in order. Every datatype variant
// gets one; a constructor marked :unextractable does not.
class WithDynamicCostMacro final : public CommandMacro {
 public:
  std::string name() const override { return "with-dynamic-cost"; }
  ParseResult<std::vector<Command>> parse(std::span<const Sexp> args, const Span& span,
                                          Parser& parser) const override;
};

// (set-cost (T e1 ... en) c): binds each argument to a fresh variable,
// makes sure the term exists, then sets its entry of cost_table_T to c.
class SetCostMacro final : public ActionMacro {
 public:
  std::string name() const override { return "set-cost"; }
  ParseResult<std::vector<Action>> parse(std::span<const Sexp> args, const Span& span,
                                         Parser& parser) const override;
};

// (extract e) or (extract e count): the cheapest term of e under the cost
// tables, or with a positive count up to that many variants. A count that
// is not an i64, a negative count and a wrong argument count are errors.
class DynamicExtractCommand final : public UserCommand {
 public:
  EngineResult<std::optional<CommandOutput>> update(EGraph& egraph, const std::vector<Expr>& args) override;
};

// The count argument of an extension command: an i64 that is not negative.
EngineResult<std::size_t> eval_count(EGraph& egraph, const Expr& count);

}  // namespace sarvik::experimental
