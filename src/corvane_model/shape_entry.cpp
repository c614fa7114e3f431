// Text and debug forms of placeholder shape entries.
#include "corvane_model/shape_entry.h"

#include "corvane_ast/printer.h"

namespace corvane::model {

std::string shape_entry_text(const ShapeEntry& e) {
  if (e.is_open()) return ":";
  return ast::display(*e.length);
}

void write_debug(ast::DebugOut& o, const ShapeEntry& e) {
  if (e.is_open()) {
    o.unit("Open");
    return;
  }
  o.tuple("Expr").field(*e.length).finish();
}

}  // namespace corvane::model
