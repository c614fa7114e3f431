// Small accessors of the tree: extensions, the type a node carries, and
// builders of the fieldless types.
#include <variant>

#include "corvane_ast/expr.h"

namespace corvane::ast {

const Type& extension_type(const Extension& ext) {
  if (const auto* w = std::get_if<WithType>(&ext)) return w->type_;
  if (const auto* w = std::get_if<WithTypeAndDictionary>(&ext)) return w->type_;
  throw InternalError("a user-phase node has no inferred type");
}

const LaTeXMetadata& extension_metadata(const Extension& ext) {
  if (const auto* m = std::get_if<LaTeXMetadata>(&ext)) return *m;
  if (const auto* w = std::get_if<WithType>(&ext)) return w->inner;
  return std::get<WithTypeAndDictionary>(ext).inner;
}

const Extension& Literal::ext() const {
  return std::visit([](const auto& x) -> const Extension& { return x.ext; }, v);
}

const Extension& Pattern::ext() const {
  return std::visit([](const auto& x) -> const Extension& { return x.ext; }, v);
}

const Extension& node_extension(const Expr& e) {
  return visit(e, [](const auto& payload) -> const Extension& {
    using P = std::decay_t<decltype(payload)>;
    if constexpr (std::is_same_v<P, node::OverloadedComparison>) {
      return payload.comparison.ext;
    } else if constexpr (std::is_same_v<P, node::Ext>) {
      throw InternalError("an Ext node has no extension");
    } else {
      return payload.ext;
    }
  });
}

const Type& expr_type(const Expr& e) {
  if (const auto* x = e.dyn<node::Ext>()) {
    if (!x->value.get()) throw InternalError("an Ext node without a value");
    return x->value->type();
  }
  return extension_type(node_extension(e));
}

Type make_bool() { return Type::make(ty::Bool{}); }
Type make_string() { return Type::make(ty::String{}); }
Type make_slice() { return Type::make(ty::Slice{}); }
Type make_bottom() { return Type::make(ty::Bottom{}); }
Type make_scalar(Stage mode, ScalarKind kind) { return Type::make(ty::Scalar{mode, kind}); }

}  // namespace corvane::ast
