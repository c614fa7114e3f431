// The payloads of the 36 expression kinds. Every payload but
// OverloadedComparison (whose Comparison holds it) and Ext ends in `ext`,
// the phase's extension. Children are located expressions (LExpr): a
// counted handle to the child's node plus the span of the code that built
// it. Field names follow the model's vocabulary; `operator` is spelled `op`.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <tsl/ordered_map.h>

#include "corvane_ast/extension.h"
#include "corvane_ast/literal.h"
#include "corvane_ast/operators.h"
#include "corvane_ast/pattern.h"
#include "corvane_ast/subscript_list.h"
#include "corvane_ast/type.h"

namespace corvane::ast {

struct BoundVar {
  std::uint64_t binder_index = 0;  // 0: the innermost enclosing Lam
  std::uint64_t var_offset = 0;    // the slot within that Lam's pattern
  friend bool operator==(const BoundVar&, const BoundVar&) = default;
};

// Structural hash and equality of located expressions (spans ignored); the
// keys of dictionary literals use them. Defined in structural.cpp.
struct LExprHash {
  std::size_t operator()(const LExpr& e) const;
};
struct LExprEq {
  bool operator()(const LExpr& a, const LExpr& b) const;
};

// The entries of a dictionary literal: insertion-ordered, keys distinct
// under structural equality. Use insert_or_assign: an equal key keeps its
// key and position and takes the new value.
using DictEntries = tsl::ordered_map<LExpr, LExpr, LExprHash, LExprEq, std::allocator<std::pair<LExpr, LExpr>>,
                                     std::vector<std::pair<LExpr, LExpr>>>;

struct Comparison {
  Located<ComparisonOp> op;
  LExpr lhs;
  LExpr rhs;
  Extension ext;
};

struct SliceSpec {
  std::optional<LExpr> start;
  std::optional<LExpr> stop;
  std::optional<LExpr> step;
};

namespace range {
struct To { LExpr stop; };
struct FromTo { LExpr start; LExpr stop; };
struct FromToStep { LExpr start; LExpr stop; LExpr step; };
}  // namespace range
using RangeSpec = std::variant<range::To, range::FromTo, range::FromToStep>;

namespace node {

#define CORVANE_EXPR_PAYLOAD(Name) static constexpr ExprKind tag = ExprKind::Name;

struct Literal { CORVANE_EXPR_PAYLOAD(Literal) Located<ast::Literal> literal; Extension ext; };
// A node holds its name: a fresh name lives while some node names it.
struct FVar { CORVANE_EXPR_PAYLOAD(FVar) HeldSymbol name; Extension ext; };
struct BVar { CORVANE_EXPR_PAYLOAD(BVar) BoundVar index; Extension ext; };
struct Sig { CORVANE_EXPR_PAYLOAD(Sig) LExpr body; LType sig; Extension ext; };
struct Tuple { CORVANE_EXPR_PAYLOAD(Tuple) std::vector<LExpr> components; Extension ext; };
struct List { CORVANE_EXPR_PAYLOAD(List) std::vector<LExpr> elements; Extension ext; };
struct Dict { CORVANE_EXPR_PAYLOAD(Dict) DictEntries entries; Extension ext; };
struct Slice { CORVANE_EXPR_PAYLOAD(Slice) Located<SliceSpec> spec; Extension ext; };
struct Lam {
  CORVANE_EXPR_PAYLOAD(Lam)
  LPattern pattern;
  std::optional<LType> type_hint;
  LExpr body;
  Extension ext;
};
struct App { CORVANE_EXPR_PAYLOAD(App) LExpr lhs; LExpr rhs; Extension ext; };
struct IterCategoryLabels { CORVANE_EXPR_PAYLOAD(IterCategoryLabels) Symbol name; Extension ext; };
struct CategoryLabelCount { CORVANE_EXPR_PAYLOAD(CategoryLabelCount) Symbol name; Extension ext; };
struct OverloadedShapeOp { CORVANE_EXPR_PAYLOAD(OverloadedShapeOp) Located<ShapeOp> op; LExpr arg; Extension ext; };
struct OverloadedUnaryNumeric {
  CORVANE_EXPR_PAYLOAD(OverloadedUnaryNumeric)
  Located<UnaryNumericOp> op;
  LExpr arg;
  Extension ext;
};
struct OverloadedUnaryLogical {
  CORVANE_EXPR_PAYLOAD(OverloadedUnaryLogical)
  Located<UnaryLogicalOp> op;
  LExpr arg;
  Extension ext;
};
struct OverloadedBinaryLogical {
  CORVANE_EXPR_PAYLOAD(OverloadedBinaryLogical)
  Located<BinaryLogicalOp> op;
  LExpr lhs;
  LExpr rhs;
  Extension ext;
};
struct OverloadedBinaryNumeric {
  CORVANE_EXPR_PAYLOAD(OverloadedBinaryNumeric)
  Located<BinaryNumericOp> op;
  LExpr lhs;
  LExpr rhs;
  Extension ext;
};
struct OverloadedComparison { CORVANE_EXPR_PAYLOAD(OverloadedComparison) Comparison comparison; };
struct OverloadedNumericFold {
  CORVANE_EXPR_PAYLOAD(OverloadedNumericFold)
  Located<OverloadedFoldOp> op;
  LExpr operand;
  Extension ext;
};
struct FoldTensorLike {
  CORVANE_EXPR_PAYLOAD(FoldTensorLike)
  Located<OverloadedFoldOp> op;
  LExpr arg;
  std::optional<std::vector<Located<std::uint64_t>>> axis;  // absent: all axes
  Extension ext;
};
struct Map { CORVANE_EXPR_PAYLOAD(Map) LExpr func; LExpr arg; Extension ext; };
struct Roll {
  CORVANE_EXPR_PAYLOAD(Roll)
  LExpr array;
  LExpr offset;
  std::optional<std::uint64_t> axis;
  Extension ext;
};
struct Filter { CORVANE_EXPR_PAYLOAD(Filter) LExpr predicate; LExpr operand; Extension ext; };
struct FlatMap { CORVANE_EXPR_PAYLOAD(FlatMap) LExpr func; LExpr arg; Extension ext; };
struct Rows { CORVANE_EXPR_PAYLOAD(Rows) LExpr array; Extension ext; };
struct Indices { CORVANE_EXPR_PAYLOAD(Indices) LExpr array; Extension ext; };
struct Enumerate { CORVANE_EXPR_PAYLOAD(Enumerate) LExpr operand; Extension ext; };
struct NDEnumerate { CORVANE_EXPR_PAYLOAD(NDEnumerate) LExpr operand; Extension ext; };
struct Subscript {
  CORVANE_EXPR_PAYLOAD(Subscript)
  LExpr body;
  Located<SubscriptList> subscripts;  // one index inside the node
  Extension ext;
};
struct ToSet { CORVANE_EXPR_PAYLOAD(ToSet) LExpr operand; Extension ext; };
struct Unique { CORVANE_EXPR_PAYLOAD(Unique) LExpr operand; Extension ext; };
struct DictOp { CORVANE_EXPR_PAYLOAD(DictOp) Located<DictOpKind> op; LExpr dict; Extension ext; };
struct Range { CORVANE_EXPR_PAYLOAD(Range) RangeSpec spec; Extension ext; };
struct GenArray { CORVANE_EXPR_PAYLOAD(GenArray) LExpr func; std::vector<LExpr> shape; Extension ext; };
struct GenDict { CORVANE_EXPR_PAYLOAD(GenDict) LExpr key_set; LExpr func; Extension ext; };
// Compiler phase only: an evaluated value embedded in the tree.
struct Ext { CORVANE_EXPR_PAYLOAD(Ext) ExtValue value; };

#undef CORVANE_EXPR_PAYLOAD

}  // namespace node

// Visits an expression's payload: f(const node::X&) for its kind.
template <class F>
decltype(auto) visit(const Expr& e, F&& f) {
  switch (e.kind()) {
#define CORVANE_EXPR_KIND(Name) \
  case ExprKind::Name:          \
    return std::forward<F>(f)(e.as<node::Name>());
#include "corvane_ast/expr_kinds.def"
  }
  throw InternalError("expression of an unknown kind");
}

// The extension of a node (for OverloadedComparison, its Comparison's);
// an internal error for Ext, which has none.
const Extension& node_extension(const Expr& e);

// The type that inference attached to a typed or compiler-phase node; for
// an Ext node, the type of its value. An internal error in the user phase.
const Type& expr_type(const Expr& e);

}  // namespace corvane::ast
