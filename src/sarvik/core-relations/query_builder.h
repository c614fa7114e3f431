// QueryBuilder: one rule's query being assembled: variables, atoms over the
// database's tables (each with its constraints, already split by the
// database into those answered from indexes and those tested per row), and
// the action program the rule builder appends to. `build` hands it to a
// RuleBuilder for the actions.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "sarvik/core-relations/action/instr.h"
#include "sarvik/core-relations/query_atom.h"
#include "sarvik/core-relations/query_error.h"
#include "support/result.h"

namespace sarvik {

class RuleSetBuilder;
class RuleBuilder;

class QueryBuilder {
 public:
  explicit QueryBuilder(RuleSetBuilder& rules) : rules_(&rules) {}

  Variable new_var();
  Variable new_named_var(std::string_view name);

  // Adds an atom over `table`: one entry per column, then the constraints
  // (the given ones, then one EqConst per constant entry). A column that
  // repeats a variable adds Eq with the variable's previous column. A
  // wrong entry count or a constraint on a column beyond the arity is an
  // error, and the query stays as it was.
  corvane::Result<AtomId, QueryError> add_atom(TableId table, std::span<const QueryEntry> entries,
                                               std::span<const ScanConstraint> constraints);

  // 0, 1 or 2 (see free_join/plan.h); 2 for a new query.
  void set_strategy(std::uint8_t strategy) { strategy_ = strategy; }
  std::uint8_t strategy() const { return strategy_; }

  RuleBuilder build() &&;

  const VarMap& vars() const { return vars_; }
  const AtomMap& atoms() const { return atoms_; }

 private:
  friend class RuleBuilder;

  RuleSetBuilder* rules_;
  VarMap vars_;
  AtomMap atoms_;
  Pooled<kInstrVecs> instrs_;
  ActionId action_ = ActionId(0xFFFFFFFFu);
  std::uint8_t strategy_ = 2;
};

}  // namespace sarvik
