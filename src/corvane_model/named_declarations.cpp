// Declaring named expressions and category labels on a problem.
#include "corvane_model/named_declarations.h"

#include "corvane_ast/phase.h"
#include "corvane_ast/printer.h"
#include "corvane_model/zelqa_storable.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/typing_context.h"

namespace corvane::model {

Result<ast::Located<NamedExpr>, NamedExprDeclarationError> define_named_expr(Problem& problem, NamedExprArgs args,
                                                                            ast::SrcSpan span) {
  // The context lives only for the inference: nothing of it is needed once
  // the record is entered.
  auto typed = [&] {
    typing::TypingContext ctx = typing_context_from_namespace(problem.namespace_);
    return ctx.infer(args.definition);
  }();
  if (!typed.ok()) return err(NamedExprDeclarationError{std::move(typed).error()});
  ast::LExpr definition = std::move(typed).value();
  const Symbol name = Symbol::intern(args.name);
  if (args.save_in_zelqa && !is_zelqa_storable(ast::TypedExpr(definition))) {
    return err(NamedExprDeclarationError{
        ModelError{me::NamedExprNotZelqaStorable{args.name, ast::display(typing::type_of(definition))}}});
  }
  ast::Located<NamedExpr> record(
      NamedExpr{name, std::move(definition), std::move(args.description), std::move(args.latex), args.save_in_zelqa},
      span);
  auto inserted = problem.namespace_.insert_named_expr(record);
  if (!inserted.ok()) return err(NamedExprDeclarationError{std::move(inserted).error()});
  return record;
}

Result<CategoryLabel, NamespaceErrorWithStack> define_category_label(Problem& problem, std::string name,
                                                                     std::optional<std::string> latex,
                                                                     std::optional<std::string> description) {
  CategoryLabel label{Symbol::intern(name), std::move(description), std::move(latex)};
  auto inserted = problem.namespace_.insert_category_label(label);
  if (!inserted.ok()) return err(std::move(inserted).error());
  return label;
}

}  // namespace corvane::model
