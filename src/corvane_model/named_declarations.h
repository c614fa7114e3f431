// Declaring named expressions and category labels on a problem: the
// definition is typed against the items declared so far, and the item is
// entered last, so a refusal leaves the problem unchanged.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "corvane_ast/expr.h"
#include "corvane_model/category_label.h"
#include "corvane_model/model_error.h"
#include "corvane_model/named_expr.h"
#include "corvane_model/problem.h"
#include "corvane_typing/call_stack.h"
#include "support/result.h"

namespace corvane::model {

struct NamedExprArgs {
  std::string name;
  ast::LExpr definition;  // user phase
  bool save_in_zelqa = false;
  std::optional<std::string> description;
  std::optional<std::string> latex;
};

// Why a named expression was refused: its definition failed to type (shown
// with its call stack), it cannot be stored although asked to be
// (NamedExprNotZelqaStorable, shown without one), or its name is taken.
struct NamedExprDeclarationError {
  std::variant<typing::TypingError, ModelError, NamespaceErrorWithStack> v;
};

// Types the definition, checks storability when the save flag is set, and
// enters the record located at `span`, in that order.
Result<ast::Located<NamedExpr>, NamedExprDeclarationError> define_named_expr(Problem& problem, NamedExprArgs args,
                                                                            ast::SrcSpan span);

// Enters a category label; only the name's uniqueness is checked.
Result<CategoryLabel, NamespaceErrorWithStack> define_category_label(Problem& problem, std::string name,
                                                                     std::optional<std::string> latex,
                                                                     std::optional<std::string> description);

}  // namespace corvane::model
