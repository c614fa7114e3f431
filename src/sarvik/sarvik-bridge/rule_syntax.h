// RuleSyntax: a rule's left-hand side as a small term graph over its
// variables, which a proof-recording e-graph turns into the reason of each
// match and the term ids of the terms the query names. With proofs off a
// syntax is dropped.
#pragma once

#include <utility>
#include <variant>
#include <vector>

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

}  // namespace sarvik_bridge
