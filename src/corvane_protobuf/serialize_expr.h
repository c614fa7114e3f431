// Flattening one expression into the schema's node list: children before
// their parents, the root last, equal nodes (the same member, fields, child
// ids and metadata) stored once.
#pragma once

#include "corvane_ast/expr.h"
#include "corvane_protobuf/encode_error.h"
#include "corvane_protobuf/schema.h"
#include "support/result.h"

namespace corvane::protobuf {

// The LaTeX metadata as the schema holds it; its documents written out as
// LaTeX text. Null for the empty metadata.
std::unique_ptr<schema::LatexMetadata> serialize_latex_metadata(const ast::LaTeXMetadata& metadata);

// The expression (its span dropped) as an Expr of a fresh node set. A `Sig`
// anywhere fails with SerializationUnsupported "Expression::Sig". The walk
// keeps its own stack, so a million-deep expression is flattened without
// recursion; a node shared in memory is converted once.
Result<schema::Expr, EncodeError> serialize_expr(const ast::LExpr& e);

}  // namespace corvane::protobuf
