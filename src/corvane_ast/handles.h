// Expr and Type: the two mutually recursive tree handles.
//
// Both are counted handles to immutable heap nodes (support/rc.h): copying
// a tree is O(1), trees are never changed after construction, and a
// rewrite copies only the path from the root to what it changes. Each node
// is allocated at the exact size of its kind's payload; `as<P>()` reads the
// payload after checking the kind.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/internal_error.h"
#include "support/rc.h"

namespace corvane::ast {

enum class ExprKind : std::uint8_t {
#define CORVANE_EXPR_KIND(Name) Name,
#include "corvane_ast/expr_kinds.def"
};
inline constexpr std::size_t kExprKindCount = 36;
inline constexpr std::array<std::string_view, kExprKindCount> kExprKindNames = {
#define CORVANE_EXPR_KIND(Name) #Name,
#include "corvane_ast/expr_kinds.def"
};

enum class TypeKind : std::uint8_t {
#define CORVANE_TYPE_KIND(Name) Name,
#include "corvane_ast/type_kinds.def"
};
inline constexpr std::size_t kTypeKindCount = 17;
inline constexpr std::array<std::string_view, kTypeKindCount> kTypeKindNames = {
#define CORVANE_TYPE_KIND(Name) #Name,
#include "corvane_ast/type_kinds.def"
};

inline std::string_view kind_name(ExprKind k) { return kExprKindNames[static_cast<std::size_t>(k)]; }
inline std::string_view kind_name(TypeKind k) { return kTypeKindNames[static_cast<std::size_t>(k)]; }

// A node of kind K with payload P. `Kind` is ExprKind or TypeKind.
template <class Kind>
class TreeNode : public RcObject {
 public:
  Kind kind() const { return kind_; }

 protected:
  explicit TreeNode(Kind k) : kind_(k) {}

 private:
  Kind kind_;
};

template <class Kind, class P>
class TreeNodeOf final : public TreeNode<Kind> {
 public:
  explicit TreeNodeOf(P p) : TreeNode<Kind>(P::tag), payload(std::move(p)) {}
  const P payload;
};

// The handle shared by Expr and Type. A default-constructed handle is
// empty; every tree built by the system holds non-empty handles only.
template <class Kind, class Self>
class TreeHandle {
 public:
  using Node = TreeNode<Kind>;
  TreeHandle() = default;

  template <class P>
  static Self make(P payload) {
    Self s;
    s.node_ = Rc<const Node>(new TreeNodeOf<Kind, P>(std::move(payload)));
    return s;
  }

  bool empty() const { return !node_; }
  Kind kind() const {
    require();
    return node_->kind();
  }
  template <class P>
  bool is() const {
    return node_ && node_->kind() == P::tag;
  }
  template <class P>
  const P& as() const {
    if (!is<P>()) throw InternalError(bad_cast_message(P::tag));
    return static_cast<const TreeNodeOf<Kind, P>*>(node_.get())->payload;
  }
  template <class P>
  const P* dyn() const {
    return is<P>() ? &static_cast<const TreeNodeOf<Kind, P>*>(node_.get())->payload : nullptr;
  }
  // Identity of the shared node; equal identity implies structural equality.
  const Node* node() const { return node_.get(); }
  bool same_node(const Self& o) const { return node_.get() == o.node_.get(); }

 private:
  void require() const {
    if (!node_) throw InternalError("use of an empty tree handle");
  }
  std::string bad_cast_message(Kind want) const {
    return std::string("tree node of kind ") + std::string(node_ ? kind_name(node_->kind()) : "<empty>") +
           " read as " + std::string(kind_name(want));
  }
  Rc<const Node> node_;
};

class Expr : public TreeHandle<ExprKind, Expr> {};
class Type : public TreeHandle<TypeKind, Type> {};

// Structural equality (structural.h): spans and name hints aside.
bool operator==(const Expr& a, const Expr& b);
bool operator==(const Type& a, const Type& b);

}  // namespace corvane::ast
