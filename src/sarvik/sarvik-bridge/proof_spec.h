// What a proof-recording e-graph keeps about why rows hold: the kinds of
// reason (the base reason, id 0, for terms that term constructors create;
// one per rule, from its syntax), the reason tables that give each (kind,
// arguments) one reason id, and the term tables that give each
// function row one term id. With tracing off only the base reason exists.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "sarvik/sarvik-bridge/ids.h"
#include "sarvik/sarvik-bridge/query_entry.h"
#include "sarvik/sarvik-bridge/rule_query.h"
#include "sarvik/sarvik-bridge/rule_syntax.h"

namespace sarvik {
class Table;
}  // namespace sarvik

namespace sarvik_bridge {

class ReasonSpec {
 public:
  // A term made by a term constructor: keyed by the kind and the atom's
  // proof.
  struct Base {};
  // A rule fired: keyed by the kind and the values of its syntax's
  // variables.
  struct Rule {
    RuleSyntax syntax;
    RuleId rule;
  };

  ReasonSpec() : node_(Base{}) {}
  explicit ReasonSpec(Rule rule) : node_(std::move(rule)) {}

  const Rule* rule() const { return std::get_if<Rule>(&node_); }
  // The key columns of its reason table.
  std::size_t arity() const;

 private:
  std::variant<Base, Rule> node_;
};

// A reason table of `arity` keys: the kind's id, then its arguments, then
// the reason id. A key keeps the reason it was given first.
std::unique_ptr<sarvik::Table> make_reason_table(std::size_t arity);

// A term table for functions of `keys` key columns: the function's id and
// the row's keys, then the term id and the reason id. Two ids met for one
// row keep the smaller; the pair is staged into the proof union table at
// the clock's current time.
std::unique_ptr<sarvik::Table> make_term_table(std::size_t keys, TableId proof_uf_table,
                                                           CounterId ts_counter);

class BackendEGraph;

// What a lookup or write of a fresh-id or constant function needs to tie
// the row's term to the match's reason: the term row [row_tag, keys...,
// term id, reason] it writes into `row_table`, and the e-graph's ids the
// base reason and fresh terms are drawn from.
struct RowProofSpec {
  // The action's entries: keys, then the value.
  std::vector<QueryEntry> entries;
  Value row_tag;
  VariableId result_var;
  TableId row_table;
  TableId base_reason_table;
  ReasonSpecId base_reason_spec;
  CounterId reason_counter;
  FunctionId func;
  TableId term_table;
  CounterId id_counter;

  // Faults unless `func` is a declared function.
  static RowProofSpec make(std::vector<QueryEntry> entries, Value row_tag, VariableId result_var,
                           TableId row_table, FunctionId func, BackendEGraph& egraph);

  // Writes the term row with the match's reason; faults when the rule
  // computes no reason.
  corvane::Result<corvane::Unit, BridgeError> insert_term_row(const LoweringState& state,
                                                              sarvik::RuleBuilder& rb) const;
};

// The proof of a lookup of a function without a default: the row's proof
// column, read into `proof_var` once the value is known.
struct LookupProofSpec {
  // The keys.
  std::vector<QueryEntry> entries;
  FunctionId func;
  VariableId proof_var;
  TableId term_table;

  static LookupProofSpec make(std::vector<QueryEntry> entries, FunctionId func, VariableId proof_var,
                              BackendEGraph& egraph);
};

// The lookup of a fresh-id or constant function in proof mode: the value,
// timestamp and proof of the row (created with the defaults when missing)
// bound to `value_var`, `ts_var` and `proof_var`, the value required to be
// the proof (the function's values are its term ids), then the term row.
struct ProofLookup {
  RowProofSpec spec;
  std::vector<QueryEntry> keys;
  sarvik::WriteVal value_default;
  sarvik::WriteVal proof_default;
  // The flag of a created row, when the table has that column.
  std::optional<QueryEntry> subsume_entry;
  TableId table;
  std::size_t func_cols;
  VariableId proof_var;
  VariableId value_var;
  VariableId ts_var;
};
LoweringStep proof_lookup_step(ProofLookup lookup);

// The proof-mode rebuild of one row whose ids stopped being canonical.
// `subject` is the old row's term; the step finds or draws the reason of
// the rebuild under the base reason keyed by it, and the term id t of the
// canonical row in the function's term table (bound to `term_var` and
// `reason_var`), writes the canonical row `after` with t as its proof and
// stages the union of the old term with t under that reason.
struct RowRebuild {
  VariableId subject;
  TableId reason_table;
  ReasonSpecId reason_spec;
  CounterId reason_counter;
  TableId term_table;
  Value term_tag;
  CounterId id_counter;
  std::vector<QueryEntry> entries;
  VariableId term_var;
  VariableId reason_var;
  std::optional<QueryEntry> subsume_entry;
  TableId uf_table;
  TableId table;
  SchemaMath math;
};
LoweringStep rebuild_row_with_reason(RowRebuild rebuild);

}  // namespace sarvik_bridge
