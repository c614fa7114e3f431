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
#include "sarvik/sarvik-bridge/column_ty.h"
#include "sarvik/sarvik-bridge/ids.h"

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

}  // namespace sarvik_bridge
