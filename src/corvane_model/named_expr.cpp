// Debug form of named expressions.
#include "corvane_model/named_expr.h"

namespace corvane::model {

// Writes a named expression as one debug record, its fields in the order the struct declares them,
// closed by finish().
void write_debug(ast::DebugOut& o, const NamedExpr& e) {
  o.record("NamedExpr")
      .field("name", e.name)
      .field("definition", e.definition)
      .field("description", e.description)
      .field("custom_latex", e.custom_latex)
      .field("save_in_zelqa", e.save_in_zelqa)
      .finish();
}

}  // namespace corvane::model
