// The e-graph form of expressions and types. Every bound variable carries
// its own name (a Variable), so terms from different scopes never meet by
// accident when the engine merges equal terms; globals stay names (FVar).
//
// The node types take a universe X, which binds the three extension slots:
//   X::Subscript  the `ext` of Subscript  (analysis: NoExt; LaTeX: the subscript styles)
//   X::BelongTo   the `ext` of BelongTo   (analysis: NoExt; LaTeX: the set kind)
//   X::Ext        the payload of Ext      (analysis: none can exist; LaTeX: custom LaTeX)
//
// CVExpr and CVType are handles to immutable shared nodes: a copy is O(1)
// and observably the same as a deep copy. Each node stores its structural
// hash, computed once from its fields and its children's hashes, and its
// scoped hash, which also mixes in every bound variable's nonce. The
// structural hash leaves nonces out, as a Variable's own hash does, so it
// is the same on every run; the scoped one keys the host's tables of
// nodes, where the loop variables of 10^4 sums, one name each, would
// otherwise share one bucket. Nonces are drawn at random, so nothing
// may order output by the scoped hash. Equality
// and the total order (variant first, then the fields in order; sequences
// element by element, a proper prefix first; an absent optional first)
// walk with an explicit stack, and nodes die iteratively (support/rc.h), so
// a tree 10^6 deep is compared, hashed and destroyed without recursion.
// Scalars compare as totally ordered floats: NaN equals NaN and follows
// every other value, -0.0 equals 0.0.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_ast/latex_doc.h"
#include "corvane_ast/latex_metadata.h"
#include "corvane_ast/operators.h"
#include "corvane_ast/type.h"
#include "corvane_sarvik/ast/ops.h"
#include "corvane_sarvik/ast/variable.h"
#include "support/rc.h"

namespace corvane::sarvik_ast {

// The payload of Ext in the analysis universe: it has no values, so no Ext
// node can be built there.
struct VarCantHappen {
  VarCantHappen() = delete;
  friend auto operator<=>(const VarCantHappen&, const VarCantHappen&) = default;
};

// An expression replaced by its user-given LaTeX. It compares and hashes
// by its text form, which is what reaches the engine.
struct RawLaTeX {
  ast::LaTeX latex;
  std::string text() const { return latex.to_string(); }
};

struct AnalysisUniverse {
  using Subscript = NoExt;
  using BelongTo = NoExt;
  using Ext = VarCantHappen;
};

struct LaTeXUniverse {
  using Subscript = std::vector<ast::SubscriptStyle>;
  using BelongTo = ast::SetKind;
  using Ext = RawLaTeX;
};

template <class X>
struct CVExprNode;
template <class X>
struct CVTypeNode;

// The shared handle of both node kinds.
template <class Node>
class NodeHandle {
 public:
  NodeHandle(const NodeHandle&) = default;
  NodeHandle(NodeHandle&&) noexcept = default;
  NodeHandle& operator=(const NodeHandle&) = default;
  NodeHandle& operator=(NodeHandle&&) noexcept = default;
  ~NodeHandle() = default;

  const Node& node() const { return *node_; }
  const auto& v() const { return node_->v; }
  std::uint64_t hash() const { return node_->hash; }
  std::uint64_t scoped_hash() const { return node_->scoped_hash; }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&node_->v);
  }
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(node_->v);
  }
  bool same_node(const NodeHandle& other) const { return node_.get() == other.node_.get(); }

 protected:
  explicit NodeHandle(Rc<const Node> node) : node_(std::move(node)) {}
  Rc<const Node> node_;
};

template <class X>
class CVExpr;
template <class X>
class CVType;
template <class X>
using OptionalCVType = std::optional<CVType<X>>;

template <class X>
class CVExpr : public NodeHandle<CVExprNode<X>> {
 public:
  template <class Alt>
  static CVExpr make(Alt alt);
  friend bool operator==(const CVExpr& a, const CVExpr& b) { return equal(a, b); }
  friend std::strong_ordering operator<=>(const CVExpr& a, const CVExpr& b) { return compare(a, b); }
  static bool equal(const CVExpr& a, const CVExpr& b);
  static std::strong_ordering compare(const CVExpr& a, const CVExpr& b);

 private:
  using NodeHandle<CVExprNode<X>>::NodeHandle;
};

template <class X>
class CVType : public NodeHandle<CVTypeNode<X>> {
 public:
  template <class Alt>
  static CVType make(Alt alt);
  friend bool operator==(const CVType& a, const CVType& b) { return equal(a, b); }
  friend std::strong_ordering operator<=>(const CVType& a, const CVType& b) { return compare(a, b); }
  static bool equal(const CVType& a, const CVType& b);
  static std::strong_ordering compare(const CVType& a, const CVType& b);

 private:
  using NodeHandle<CVTypeNode<X>>::NodeHandle;
};

// A clause of a comprehension or a numeric fold.
namespace cond {
template <class X>
struct Let {
  CVExpr<X> lhs, rhs;
};
template <class X>
struct BelongTo {
  CVExpr<X> element, set;
  typename X::BelongTo ext;
};
template <class X>
struct SuchThat {
  CVExpr<X> condition;
};
}  // namespace cond

template <class X>
struct Condition {
  std::variant<cond::Let<X>, cond::BelongTo<X>, cond::SuchThat<X>> v;
  std::uint64_t hash() const;
  std::uint64_t scoped_hash() const;
  friend bool operator==(const Condition& a, const Condition& b) { return compare(a, b) == 0; }
  friend std::strong_ordering operator<=>(const Condition& a, const Condition& b) { return compare(a, b); }
  static std::strong_ordering compare(const Condition& a, const Condition& b);
};

template <class X>
struct CVExprPair {
  CVExpr<X> key, value;
  friend bool operator==(const CVExprPair& a, const CVExprPair& b) { return compare(a, b) == 0; }
  friend std::strong_ordering operator<=>(const CVExprPair& a, const CVExprPair& b) { return compare(a, b); }
  static std::strong_ordering compare(const CVExprPair& a, const CVExprPair& b);
};

namespace expr {
struct Var { Variable var; };
struct FVar { HeldSymbol name; };  // held: the name may be a fresh one
struct Scalar { double value; };
struct Str { std::string value; };
struct Bool { bool value; };
struct Nothing {};
template <class X> struct Tuple { std::vector<CVExpr<X>> items; };
template <class X> struct List { std::vector<CVExpr<X>> items; };
template <class X> struct Dict { std::vector<CVExprPair<X>> entries; };
template <class X> struct SetComprehension { CVExpr<X> term; std::vector<Condition<X>> conditions; };
template <class X> struct Slice { CVExpr<X> start, end, step; };
template <class X> struct Call { MathPrimOp function; std::vector<CVExpr<X>> args; };
template <class X> struct Fold { ast::OverloadedFoldOp op; std::vector<Condition<X>> conditions; CVExpr<X> body; };
template <class X> struct Bin { CVExpr<X> lhs; MathBinOp op; CVExpr<X> rhs; };
template <class X> struct Lam { CVExpr<X> pattern; CVExpr<X> body; OptionalCVType<X> type_hint; };
template <class X> struct App { CVExpr<X> function; CVExpr<X> arg; };
template <class X> struct Subscript { CVExpr<X> base; std::vector<CVExpr<X>> subscripts; typename X::Subscript ext; };
template <class X> struct Sig { CVType<X> sig; CVExpr<X> body; };
template <class X> struct Ext { typename X::Ext value; };
}  // namespace expr

template <class X>
using CVExprVariant =
    std::variant<expr::Var, expr::FVar, expr::Scalar, expr::Str, expr::Bool, expr::Nothing, expr::Tuple<X>,
                 expr::List<X>, expr::Dict<X>, expr::SetComprehension<X>, expr::Slice<X>, expr::Call<X>,
                 expr::Fold<X>, expr::Bin<X>, expr::Lam<X>, expr::App<X>, expr::Subscript<X>, expr::Sig<X>,
                 expr::Ext<X>>;

// One dimension of an array type.
namespace dim {
struct InferredFromData {};
template <class X> struct Fixed { CVType<X> type; };
template <class X> struct AtMost { CVType<X> type; };
}  // namespace dim

template <class X>
struct ArrayDim {
  std::variant<dim::InferredFromData, dim::Fixed<X>, dim::AtMost<X>> v;
  friend bool operator==(const ArrayDim& a, const ArrayDim& b) { return compare(a, b) == 0; }
  friend std::strong_ordering operator<=>(const ArrayDim& a, const ArrayDim& b) { return compare(a, b); }
  static std::strong_ordering compare(const ArrayDim& a, const ArrayDim& b);
};

namespace ty {
struct Bool {};
struct String {};
struct LiteralString { std::vector<std::string> literals; };
struct CategoryLabel { std::string name; };
struct Scalar { ast::ScalarKind kind; ast::Stage mode; };
template <class X> struct RangeNat { CVExpr<X> bound; };
template <class X> struct ElementOf { CVExpr<X> set; };
template <class X> struct ArrayLike { CVType<X> element; std::vector<ArrayDim<X>> shape; bool jagged; };
template <class X> struct TotalDict { CVType<X> element; CVType<X> keys; };
template <class X> struct PartialDict { CVType<X> element; CVType<X> keys; };
template <class X> struct Tuple { std::vector<CVType<X>> items; };
template <class X> struct Set { CVType<X> element; };
template <class X> struct Arrow { CVType<X> domain; CVType<X> codomain; };
template <class X> struct Comparison { CVType<X> lhs; CVType<X> rhs; };
struct Bottom {};
struct Slice {};
struct Other { std::string text; };
}  // namespace ty

template <class X>
using CVTypeVariant =
    std::variant<ty::Bool, ty::String, ty::LiteralString, ty::CategoryLabel, ty::Scalar, ty::RangeNat<X>,
                 ty::ElementOf<X>, ty::ArrayLike<X>, ty::TotalDict<X>, ty::PartialDict<X>, ty::Tuple<X>,
                 ty::Set<X>, ty::Arrow<X>, ty::Comparison<X>, ty::Bottom, ty::Slice, ty::Other>;

template <class X>
struct CVExprNode final : RcObject {
  CVExprNode() = default;
  // Built holding `alt` from the start: a default node would first make
  // the first alternative and then destroy it for the assigned one.
  template <class Alt>
  explicit CVExprNode(std::in_place_type_t<Alt> kind, Alt&& alt) : v(kind, std::forward<Alt>(alt)) {}
  CVExprVariant<X> v;
  std::uint64_t hash = 0;
  std::uint64_t scoped_hash = 0;
};

template <class X>
struct CVTypeNode final : RcObject {
  CVTypeNode() = default;
  template <class Alt>
  explicit CVTypeNode(std::in_place_type_t<Alt> kind, Alt&& alt) : v(kind, std::forward<Alt>(alt)) {}
  CVTypeVariant<X> v;
  std::uint64_t hash = 0;
  std::uint64_t scoped_hash = 0;
};

// The structural hash of one node from its fields and its children's
// stored hashes (nodes.cpp); a Var's nonce is left out.
template <class X>
std::uint64_t hash_expr_node(const CVExprVariant<X>& v);
template <class X>
std::uint64_t hash_type_node(const CVTypeVariant<X>& v);
// The same over the children's scoped hashes, with a Var's nonce.
template <class X>
std::uint64_t scoped_hash_expr_node(const CVExprVariant<X>& v);
template <class X>
std::uint64_t scoped_hash_type_node(const CVTypeVariant<X>& v);

// Both hashes of one node, the scoped one computed only when it can
// differ: it reads what the structural one reads but for a variable's
// nonce and the children's scoped hashes, so a node that is no variable,
// whose every child hashes alike both ways, takes the structural hash as
// its scoped one. Nearly every node of a model's constraints holds no
// bound variable, and each had been hashed twice over the same input.
struct NodeHashes {
  std::uint64_t hash;
  std::uint64_t scoped;
};
template <class X>
NodeHashes expr_node_hashes(const CVExprVariant<X>& v);
template <class X>
NodeHashes type_node_hashes(const CVTypeVariant<X>& v);

template <class X>
template <class Alt>
CVExpr<X> CVExpr<X>::make(Alt alt) {
  auto* n = new CVExprNode<X>(std::in_place_type<Alt>, std::move(alt));
  Rc<const CVExprNode<X>> node(n);
  const NodeHashes hashes = expr_node_hashes<X>(n->v);
  n->hash = hashes.hash;
  n->scoped_hash = hashes.scoped;
  return CVExpr(std::move(node));
}

template <class X>
template <class Alt>
CVType<X> CVType<X>::make(Alt alt) {
  auto* n = new CVTypeNode<X>(std::in_place_type<Alt>, std::move(alt));
  Rc<const CVTypeNode<X>> node(n);
  const NodeHashes hashes = type_node_hashes<X>(n->v);
  n->hash = hashes.hash;
  n->scoped_hash = hashes.scoped;
  return CVType(std::move(node));
}

void write_debug(ast::DebugOut& o, const VarCantHappen&);
void write_debug(ast::DebugOut& o, const RawLaTeX& r);
template <class X>
void write_debug(ast::DebugOut& o, const CVExpr<X>& e);
template <class X>
void write_debug(ast::DebugOut& o, const CVType<X>& t);
template <class X>
void write_debug(ast::DebugOut& o, const Condition<X>& c);
template <class X>
void write_debug(ast::DebugOut& o, const CVExprPair<X>& p);
template <class X>
void write_debug(ast::DebugOut& o, const ArrayDim<X>& d);

// The node kinds of both universes are compiled once, in nodes.cpp.
#define CORVANE_SARVIK_NODES_EXTERN(X)                                          \
  extern template class CVExpr<X>;                                            \
  extern template class CVType<X>;                                            \
  extern template struct Condition<X>;                                        \
  extern template struct CVExprPair<X>;                                       \
  extern template struct ArrayDim<X>;                                         \
  extern template std::uint64_t hash_expr_node<X>(const CVExprVariant<X>&);   \
  extern template std::uint64_t hash_type_node<X>(const CVTypeVariant<X>&);   \
  extern template std::uint64_t scoped_hash_expr_node<X>(const CVExprVariant<X>&); \
  extern template std::uint64_t scoped_hash_type_node<X>(const CVTypeVariant<X>&); \
  extern template NodeHashes expr_node_hashes<X>(const CVExprVariant<X>&);   \
  extern template NodeHashes type_node_hashes<X>(const CVTypeVariant<X>&);   \
  extern template void write_debug<X>(ast::DebugOut&, const CVExpr<X>&);      \
  extern template void write_debug<X>(ast::DebugOut&, const CVType<X>&);      \
  extern template void write_debug<X>(ast::DebugOut&, const Condition<X>&);   \
  extern template void write_debug<X>(ast::DebugOut&, const CVExprPair<X>&);  \
  extern template void write_debug<X>(ast::DebugOut&, const ArrayDim<X>&);
CORVANE_SARVIK_NODES_EXTERN(AnalysisUniverse)
CORVANE_SARVIK_NODES_EXTERN(LaTeXUniverse)
#undef CORVANE_SARVIK_NODES_EXTERN

}  // namespace corvane::sarvik_ast
