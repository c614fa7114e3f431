// Reading one Expr message back into an expression of the user phase, every
// node without a source span. The reader examines the structure only (ids
// inside the list, required fields present, enumerations defined); typing
// is the caller's.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_protobuf/decode_error.h"
#include "corvane_protobuf/read_budget.h"
#include "corvane_protobuf/schema.h"
#include "support/result.h"

namespace corvane::protobuf {

// The expression at `root_id`. Before any node is built, the expanded size
// of the tree (a shared node counted once per reference) is charged to
// `budget`; going over it, or a cycle of ids reachable from the root, fails
// with InvalidProtobufMessage. Both passes keep their own stacks, so
// million-deep expressions read without recursion.
Result<ast::LExpr, DecodeError> decode_expr(const schema::Expr& e, ReadBudget& budget);

// Whether an Expr is the empty message (no nodes, root id 0): an axis of a
// placeholder's shape left to the data.
inline bool is_empty_expr(const schema::Expr& e) { return e.nodes.empty() && e.root_id == 0; }

}  // namespace corvane::protobuf
