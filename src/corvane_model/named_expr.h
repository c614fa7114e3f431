// NamedExpr: an expression given a name in a problem's namespace, with the
// texts that go with it when it is shown or stored.
#pragma once

#include <optional>
#include <string>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "support/symbol.h"

namespace corvane::model {

struct NamedExpr {
  Symbol name;                              // also its key in the namespace
  ast::LExpr definition;                    // typed
  std::optional<std::string> description;
  std::optional<std::string> custom_latex;  // printed in place of the name
  bool save_in_zelqa = false;               // stored as a named function of the instance
};

// NamedExpr { name: "s", definition: Located { .. }, description: None, custom_latex: None, save_in_zelqa: false }
void write_debug(ast::DebugOut& o, const NamedExpr& e);

}  // namespace corvane::model
