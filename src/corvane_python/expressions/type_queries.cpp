// Type queries over a namespace.
#include "corvane_python/expressions/type_queries.h"

#include "corvane_python/errors/raise_error.h"
#include "corvane_python/expressions/type_class.h"
#include "corvane_typing/builders.h"
#include "support/symbol.h"

namespace corvane::python {

PyRef type_of_name(const model::Namespace& ns, std::string_view name, ast::SrcSpan span) {
  // The lookup reports failure as a value; it is turned into a Python exception here.
  auto found = ns.type_of(Symbol::intern(name));
  if (!found) raise_with_traceback(found.error().error);
  // An item that has no recorded type also gives None, not just a category label.
  if (found->kind == model::NamespaceItemKind::CategoryLabel || !found->type_) return PyRef::new_ref(Py_None);
  // Only the inner type is kept; its recorded span is replaced by that of the asking call.
  return type_into_pyobject(ast::LType(found->type_->inner, span));
}

PyRef infer_in_namespace(const model::Namespace& ns, const ast::LExpr& expr, ast::SrcSpan span) {
  // A new context is built for each query, so nothing inferred here carries over to the next one.
  typing::TypingContext ctx = model::typing_context_from_namespace(ns);
  auto type = ctx.infer_type(expr);
  if (!type) raise_with_traceback(type.error());
  return type_into_pyobject(ast::LType(*type, span));
}

}  // namespace corvane::python
