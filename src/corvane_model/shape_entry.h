// ShapeEntry: one axis of a declared placeholder shape, either open (the
// length comes with the instance data) or an expression giving the length.
#pragma once

#include <optional>
#include <utility>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"

namespace corvane::model {

struct ShapeEntry {
  std::optional<ast::LExpr> length;  // absent: open

  static ShapeEntry open() { return ShapeEntry{}; }
  static ShapeEntry of(ast::LExpr e) { return ShapeEntry{std::move(e)}; }
  bool is_open() const { return !length.has_value(); }
};

// Open prints as ":", an expression by the expression printer.
std::string shape_entry_text(const ShapeEntry& e);
// `Open` or `Expr(Located { ... })`.
void write_debug(ast::DebugOut& o, const ShapeEntry& e);

}  // namespace corvane::model
