// Hand-back of stored model records to Python.
#include "corvane_model/hand_back.h"

#include <array>

#include "corvane_ast/phase_conversion.h"
#include "support/overloaded.h"

namespace corvane::model {
namespace {

ast::UserExpr user_copy(const ast::LExpr& typed) { return ast::into_model_phase(ast::TypedExpr(typed)); }

// The node of a name without LaTeX of its own is shared between the
// references handed back: `c[i] * x[i]` in a Python loop otherwise made a
// node per reference, which the expression holds for good. Nodes are
// immutable, so sharing one changes nothing but identity. A few slots,
// chosen by the name, per thread.
ast::Expr plain_fvar_node(Symbol name) {
  struct Slot {
    Symbol name;
    ast::Expr node;
  };
  constexpr std::size_t kSlots = 16;
  thread_local std::array<Slot, kSlots> slots;
  Slot& slot = slots[name.id() % kSlots];
  if (slot.node.empty() || !(slot.name == name)) {
    slot.node = ast::Expr::make(ast::node::FVar{name, ast::LaTeXMetadata()});
    slot.name = name;
  }
  return slot.node;
}

ast::UserExpr fvar(Symbol name, ast::LaTeXMetadata meta, ast::SrcSpan span) {
  if (meta.is_default()) return ast::UserExpr(ast::LExpr(plain_fvar_node(name), span));
  return ast::UserExpr(ast::LExpr(ast::Expr::make(ast::node::FVar{name, std::move(meta)}), span));
}

}  // namespace

ast::UserExpr bound_into_expression(const DecisionVarBound& bound) { return user_copy(bound.expr()); }

DtypeValue dtype_into_python_value(const PlaceholderDtype& dtype) {
  return std::visit(Overloaded{
      [](ast::ScalarKind k) { return DtypeValue{k}; },
      [](const PlaceholderDtype::RangeNat& r) { return DtypeValue{user_copy(r.bound.expr())}; },
      [](const PlaceholderDtype::CategoryLabel& c) { return DtypeValue{c.name}; },
      [](const PlaceholderDtype::Tuple& t) {
        std::vector<DtypeValue> components;
        components.reserve(t.components.size());
        for (const PlaceholderDtype& c : t.components) components.push_back(dtype_into_python_value(c));
        return DtypeValue{std::move(components)};
      },
  }, dtype.v);
}

ast::UserExpr decision_var_to_expression(const DecisionVariable& var, ast::SrcSpan declared_at) {
  return fvar(var.name, ast::LaTeXMetadata(), declared_at);
}

ast::UserExpr placeholder_to_expression(const Placeholder& placeholder, ast::SrcSpan declared_at) {
  const auto* array = std::get_if<PlaceholderRepr::Array>(&placeholder.repr.v);
  const bool scalar = array != nullptr && array->ndim.inner == 0;
  const auto* kind = std::get_if<ast::ScalarKind>(&placeholder.dtype.v);
  const bool natural = std::holds_alternative<PlaceholderDtype::RangeNat>(placeholder.dtype.v) ||
                       (kind != nullptr && *kind == ast::ScalarKind::Natural);
  if (!(scalar && natural)) return fvar(placeholder.name, ast::LaTeXMetadata(), declared_at);
  ast::LaTeXMetadata::Data data;
  data.set_style = ast::SetStyle{std::nullopt, ast::SetKind::Natural};
  return fvar(placeholder.name, ast::LaTeXMetadata(std::move(data)), declared_at);
}

}  // namespace corvane::model
