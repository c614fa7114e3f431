// Typed free-variable nodes.
#include "corvane_model/typed_free_var.h"

namespace corvane::model {

// Moves the given type and metadata straight into the node's extension; neither is checked against
// the name.
ast::LExpr typed_free_var(Symbol name, ast::Type type, ast::LaTeXMetadata latex) {
  return ast::LExpr(
      ast::Expr::make(ast::node::FVar{name, ast::Extension(ast::WithType{std::move(type), std::move(latex)})}));
}

}  // namespace corvane::model
