// RuleBuilder: writes one bridge rule against function tables. Variables
// are typed (ColumnTy); atoms get their hidden columns (timestamp, proof,
// subsumed flag) here; every query primitive and action is recorded as a
// lowering step and reaches the core only when the rule first runs. A call
// the builder refuses returns its error and leaves the builder as it was,
// so the rule can still be built and run.
//
// Obtained from BackendEGraph::new_rule; `build` stores the rule in the
// e-graph and returns its id.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sarvik/sarvik-bridge/bridge_error.h"
#include "sarvik/sarvik-bridge/column_ty.h"
#include "sarvik/sarvik-bridge/ids.h"
#include "sarvik/sarvik-bridge/rule_query.h"
#include "sarvik/sarvik-bridge/rule_syntax.h"
#include "support/result.h"

namespace sarvik_bridge {

class BackendEGraph;

// A failure message made only when a lookup or a call actually fails.
using PanicMessage = std::function<std::string()>;

class RuleBuilder {
 public:
  RuleBuilder(BackendEGraph& egraph, Query query, std::shared_ptr<const std::string> name);

  template <class T>
  using BuildResult = corvane::Result<T, BridgeError>;

  Variable new_var(ColumnTy ty);
  // The Var entry of a new variable named `name`.
  QueryEntry new_var_named(ColumnTy ty, std::string_view name);

  // An atom over the function's table: `entries` are its keys then its
  // value. `is_subsumed` restricts the flag of a function that can subsume
  // (and is ignored on one that cannot). A wrong entry count or a variable
  // of another type than its column is refused.
  BuildResult<AtomId> query_table(FunctionId func, std::span<const QueryEntry> entries,
                                  std::optional<bool> is_subsumed);
  // A call of `func` on all entries but the last, which it binds when it is
  // a new variable and is compared with otherwise (a filter). `ret_ty` is
  // not checked.
  void query_prim(ExternalFunctionId func, std::span<const QueryEntry> entries, ColumnTy ret_ty);
  // The worker of query_table; also for atoms over tables of no function
  // (such as the union-find table), whose flag column exists exactly when
  // `subsume_entry` is given.
  AtomId add_table_atom(TableId table, std::optional<FunctionId> func, std::optional<QueryEntry> subsume_entry,
                        std::span<const QueryEntry> entries);

  // The function's value for the keys. A missing key gets a row with the
  // function's default (a fresh id or its constant), the current timestamp
  // and the flag `subsume_entry`; on a Fail function it records `panic_msg`
  // and drops the match.
  Variable lookup(FunctionId func, std::span<const QueryEntry> keys, QueryEntry subsume_entry,
                  PanicMessage panic_msg);
  // The representative of an id; refuses a base-typed variable.
  BuildResult<QueryEntry> lookup_uf(const QueryEntry& entry);
  // The call's value; no value records `panic_msg` and drops the match.
  Variable call_external_func(ExternalFunctionId func, std::span<const QueryEntry> args, ColumnTy ret_ty,
                              PanicMessage panic_msg);
  // Writes the row (keys then value) at the current timestamp, not
  // subsumed. A wrong entry count is refused when the rule is lowered.
  void set(FunctionId func, std::span<const QueryEntry> entries);
  void set_with_subsume(FunctionId func, std::span<const QueryEntry> entries, QueryEntry subsume_entry);
  // As set, but a match whose value is `held` writes nothing. Only for a
  // function whose rows are never removed and whose merge leaves a row
  // written with its own value as it was, whatever else one run writes
  // there, when the query read `held` from the very row written: such a
  // write is idle. Without proofs only; with them it is a set.
  void set_unless_held(FunctionId func, std::span<const QueryEntry> entries, const QueryEntry& held);
  // As set, but only a match whose variable `made` holds an id a lookup
  // of this rule drew for it writes the row. Only for a function that
  // already holds, for every id a table holds, a row the write cannot
  // change. Without proofs only; with them it is a set.
  void set_if_made(FunctionId func, std::span<const QueryEntry> entries, const QueryEntry& made);
  void remove(FunctionId func, std::span<const QueryEntry> keys);
  // Marks the key's row subsumed, creating it subsumed when it is missing.
  void subsume(FunctionId func, std::span<const QueryEntry> keys);
  // Unions two ids (`union` is a keyword).
  void unite(const QueryEntry& a, const QueryEntry& b);
  // Records `message` and drops every match that reaches it.
  void panic(std::string message);
  // Drops the match unless some position of the two lists differs.
  BuildResult<corvane::Unit> check_for_update(std::span<const QueryEntry> before, std::span<const QueryEntry> after);
  // Replaces the row `before` by `after`: removes the old key, writes the
  // new row with the flag variable (or 0).
  void rebuild_row(FunctionId func, std::span<const QueryEntry> before, std::span<const QueryEntry> after,
                   std::optional<Variable> subsumed_var);

  // Stores the rule in the e-graph; faults when proofs are on.
  RuleId build() &&;
  // As build; the rule's syntax serves proofs only and is dropped while
  // they are off. With proofs on it gives each match its reason, which
  // every action that writes a row or a union records.
  RuleId build_with_syntax(std::optional<RuleSyntax> syntax) &&;

  // Plans the rule by a greedy set of covers (strategy 1) rather than a
  // stage per variable: for a query of one atom whose other atoms are
  // each a row looked up by a key that atom binds, each of its rows is
  // then read whole and every lookup made by key, where a stage per
  // variable indexes its rows by one column after another.
  void plan_by_covers() { query_.plan_strategy = 1; }

  const Query& query() const { return query_; }
  Query& query() { return query_; }

 private:
  const VarInfo& info_of(const Variable& v) const;
  // The step of a lookup of the function's value into `result`, with the
  // row default's flag entry and its failure function.
  LoweringStep lookup_step(FunctionId func, std::span<const QueryEntry> keys, const Variable& result,
                           const QueryEntry& subsume_entry, PanicMessage panic_msg);
  // Proof mode: the lookup's result variable and its steps, which also
  // bind the row's proof (returned second) and record the row's term.
  std::pair<Variable, Variable> proof_lookup(FunctionId func, std::span<const QueryEntry> keys,
                                             const QueryEntry& subsume_entry, PanicMessage panic_msg);
  // The variable that stands for the entry's in proofs.
  QueryEntry term_entry(const QueryEntry& entry) const;

  BackendEGraph* egraph_;
  Query query_;
  std::shared_ptr<const std::string> name_;
};

}  // namespace sarvik_bridge
