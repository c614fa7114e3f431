// Small accessors of the tree: extensions, the type a node carries, and
// builders of the fieldless types.
#include <array>
#include <variant>

#include "corvane_ast/expr.h"

namespace corvane::ast {

const Type& extension_type(const Extension& ext) {
  if (const auto* w = ast::get_if<WithType>(&ext)) return w->type_;
  if (const auto* w = ast::get_if<WithTypeAndDictionary>(&ext)) return w->type_;
  throw InternalError("a user-phase node has no inferred type");
}

const LaTeXMetadata& extension_metadata(const Extension& ext) {
  if (const auto* m = ast::get_if<LaTeXMetadata>(&ext)) return *m;
  if (const auto* w = ast::get_if<WithType>(&ext)) return w->inner;
  return ast::get<WithTypeAndDictionary>(ext).inner;
}

Extension Literal::ext() const {
  return std::visit([](const auto& x) { return x.ext.get(); }, v);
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

// The payload-free types and the eight scalars are shared nodes, built once:
// inference asks for them at every node of a million-term chain, and a
// fresh node each time was an allocation and a free per question. Types are
// immutable, so sharing them changes nothing but identity. The nodes are
// never freed (the process-wide handles outlive every tree holding them).
namespace {

template <class P>
const Type& shared_leaf() {
  static const Type* const leaf = new Type(Type::make(P{}));
  return *leaf;
}

constexpr std::size_t kStageCount = 2;
constexpr std::size_t kScalarKindCount = 4;

const Type& shared_scalar(std::size_t m, std::size_t k) {
  static const std::array<Type, kStageCount * kScalarKindCount>* const table = [] {
    auto* t = new std::array<Type, kStageCount * kScalarKindCount>();
    for (std::size_t m = 0; m < kStageCount; ++m) {
      for (std::size_t k = 0; k < kScalarKindCount; ++k) {
        (*t)[m * kScalarKindCount + k] =
            Type::make(ty::Scalar{static_cast<Stage>(m), static_cast<ScalarKind>(k)});
      }
    }
    return t;
  }();
  return (*table)[m * kScalarKindCount + k];
}

}  // namespace

Type make_bool() { return shared_leaf<ty::Bool>(); }
Type make_string() { return shared_leaf<ty::String>(); }
Type make_slice() { return shared_leaf<ty::Slice>(); }
Type make_bottom() { return shared_leaf<ty::Bottom>(); }
Type make_scalar(Stage mode, ScalarKind kind) {
  const auto m = static_cast<std::size_t>(mode);
  const auto k = static_cast<std::size_t>(kind);
  if (m >= kStageCount || k >= kScalarKindCount) return Type::make(ty::Scalar{mode, kind});
  return shared_scalar(m, k);
}

}  // namespace corvane::ast
