// RuleSyntax: a rule's left-hand side as a small term graph over its
// variables, which a proof-recording e-graph turns into the reason of each
// match and the term ids of the terms the query names. With proofs off a
// syntax is dropped.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "sarvik/core-relations/database.h"
#include "sarvik/numeric-id/dense_id_map.h"
#include "sarvik/sarvik-bridge/bridge_error.h"
#include "sarvik/sarvik-bridge/column_ty.h"
#include "sarvik/sarvik-bridge/ids.h"
#include "sarvik/sarvik-bridge/query_entry.h"
#include "sarvik/sarvik-bridge/rule_query.h"
#include "support/result.h"

namespace sarvik_bridge {

SARVIK_ID_TYPE(SyntaxId);

struct SyntaxNode {
  // The constant itself.
  struct Const {
    Value value;
  };
  // The variable's value.
  struct Var {
    VariableId var;
  };
  // The children first, then the variable's value.
  struct Bound {
    VariableId var;
    std::vector<SyntaxId> children;
  };
  // The term id of the function applied to the arguments' terms; `atom` is
  // the query atom whose proof entry the term's creation records.
  struct App {
    FunctionId func;
    AtomId atom;
    std::vector<SyntaxId> args;
  };
  std::variant<Const, Var, Bound, App> node;
};

struct SyntaxFact {
  struct Eq {
    SyntaxId lhs;
    SyntaxId rhs;
  };
  struct One {
    SyntaxId node;
  };
  std::variant<Eq, One> fact;
};

struct RuleSyntax {
  std::vector<SyntaxNode> nodes;
  // The variables the reason records, with their column types.
  std::vector<std::pair<VariableId, ColumnTy>> vars;
  std::vector<SyntaxFact> facts;
};

class BackendEGraph;

// The fallback that creates a missing term of one function while a rule's
// actions run: called with the atom's proof and the arguments' term ids,
// it finds or draws the reason of that proof under the base reason and the
// term id of the row, stages the function's row with the term id as both
// value and proof, and returns the term id. It touches only the execution
// state's staged writes and the database's counters, so it may run on any
// worker.
class TermConstructor final : public sarvik::ExternalFunction {
 public:
  // The record of a declared function of a tracing e-graph: its reason
  // and term tables are declared now if they are not yet.
  static TermConstructor for_function(BackendEGraph& egraph, FunctionId func);

  std::unique_ptr<sarvik::ExternalFunction> clone() const override {
    return std::make_unique<TermConstructor>(*this);
  }
  std::optional<Value> invoke(sarvik::ExecutionState& state, std::span<const Value> args) override;

 private:
  std::size_t func_cols_ = 0;
  bool tracing_ = false;
  bool can_subsume_ = false;
  FunctionId func_;
  TableId table_;
  TableId reason_table_;
  TableId term_table_;
  CounterId reason_counter_;
  CounterId id_counter_;
  CounterId ts_counter_;
  ReasonSpecId base_reason_spec_;
};

// The step a proof-recording rule runs before its actions: it computes
// the term id of every node its syntax's facts name (a term found in its
// function's table reads the row's proof; a missing one is made by that
// function's term constructor when the actions run), then the match's
// reason, one id per distinct value of the syntax's variables under the
// rule's own kind of reason.
class ReasonBuilder {
 public:
  using Memo = sarvik::DenseIdMap<SyntaxId, sarvik::QueryEntry>;

  // Registers a term constructor for every application node and pushes
  // the rule's kind of reason. `atom_proofs` are the proof variables of
  // the rule's atoms, in atom order. Faults on an application of an
  // undeclared function.
  static ReasonBuilder make(std::span<const Variable> atom_proofs, const RuleSyntax& syntax, RuleId rule,
                            BackendEGraph& egraph);

  // Sets the state's reason; the first error of the core is returned.
  corvane::Result<corvane::Unit, BridgeError> run(LoweringState& state, sarvik::RuleBuilder& rb) const;
  // The entry of one node, each node lowered once per memo. Runs on its
  // own stack, so a syntax of any depth lowers.
  corvane::Result<sarvik::QueryEntry, BridgeError> lower_node(Memo& memo, SyntaxId node, LoweringState& state,
                                                              sarvik::RuleBuilder& rb) const;

  ReasonSpecId spec() const { return spec_; }
  TableId reason_table() const { return reason_table_; }

 private:
  struct ConstructorRecord {
    std::size_t func_cols = 0;
    bool tracing = false;
    bool can_subsume = false;
    TableId table;
    ExternalFunctionId constructor;
  };

  const SyntaxNode& node_at(SyntaxId id) const;
  // The entry of a node whose children are all lowered.
  corvane::Result<sarvik::QueryEntry, BridgeError> lower_one(const Memo& memo, const SyntaxNode& node,
                                                             LoweringState& state, sarvik::RuleBuilder& rb) const;
  sarvik::QueryEntry child_entry(const Memo& memo, SyntaxId id) const;

  RuleSyntax syntax_;
  sarvik::DenseIdMap<FunctionId, ConstructorRecord> constructors_;
  std::vector<Variable> atom_proofs_;
  ReasonSpecId spec_;
  TableId reason_table_;
  CounterId reason_counter_;
};

}  // namespace sarvik_bridge
