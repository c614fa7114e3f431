// Expressions, comparisons, types and patterns into e-graph nodes.
#include "corvane_sarvik/ast/expr_to_cvexpr.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_sarvik/ast/comprehension.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/resolver_support.h"
#include "corvane_typing/typing_depth.h"
#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::sarvik_ast {
namespace expr_to_cvexpr_detail {

// Turns expression and type trees into e-graph nodes of universe X. convert handles one
// expression: it checks the stack, lets Converter::node build the node from converted children,
// puts custom LaTeX in its place where there is some, then records the type. type_node does the
// same for types and calls convert for the expressions inside them, so the two recurse into each
// other. With a deferring table, records go to a list and whatever needs shared state throws
// NotAlone; record_deferred later replays that list, in order, against a real table.
template <class X>
CVType<X> type_node(const ast::Type& t, const ConversionEnv& env, CVExprTypeTable<X>* table);
// expression_to_cvexpr over the caller's environment: the walk reads it
// only, so a node shares its parent's instead of copying its handles.
template <class X>
CVExpr<X> convert(const ast::Expr& e, const ConversionEnv& env, CVExprTypeTable<X>* table);

template <class X>
using E = CVExpr<X>;

// convert, type_node and pattern_to_cvexpr call this on entry, so deep nesting ends in an
// InternalError while kRecursionStackReserve is still free, instead of overflowing the stack.
// Inside expression_to_cvexpr_alone that error becomes nullopt.
void check_stack() {
  if (stack_nearly_exhausted(kRecursionStackReserve)) {
    throw InternalError("expression too deeply nested to convert into e-graph nodes");
  }
}

// Precondition: `e` is not an Ext node. Callers that can meet one test the kind first, so a new
// caller has to do the same.
const ast::LaTeXMetadata& metadata_of(const ast::Expr& e) {
  return ast::extension_metadata(ast::node_extension(e));
}

// Null for an Ext and for a node whose extension carries only LaTeX metadata; record then stores
// nothing for it. Deferred records keep this pointer, not a copy, so the type has to outlive them.
const ast::Type* type_of(const ast::Expr& e) {
  if (e.kind() == ast::ExprKind::Ext) return nullptr;
  const ast::Extension& ext = ast::node_extension(e);
  if (ast::holds_alternative<ast::LaTeXMetadata>(ext)) return nullptr;
  return &ast::extension_type(ext);
}

template <class X>
E<X> scalar(double x) {
  return E<X>::make(expr::Scalar{x});
}

template <class X>
E<X> call(MathPrimOp op, std::vector<E<X>> args) {
  return E<X>::make(expr::Call<X>{op, std::move(args)});
}

template <class X>
E<X> bin(E<X> lhs, MathBinOp op, E<X> rhs) {
  return E<X>::make(expr::Bin<X>{std::move(lhs), op, std::move(rhs)});
}

// The variable for an index that no binder in the environment covers. Offset 2 gives the name
// "__dangling_bvar_2"; the other two fields are constant, so two uses of one offset give equal
// variables and no nonce is drawn.
template <class X>
E<X> dangling(std::uint64_t offset) {
  return E<X>::make(expr::Var{Variable{Symbol::intern("__dangling_bvar_" + std::to_string(offset)), 0, Nonce{0}}});
}

// Whether converting `e` itself (not its children) can draw on state that
// other conversions share: see expression_to_cvexpr_alone. Over an
// environment drawing its nonces locally, a binder draws none of the
// family's, and a comprehension the set optimisation could change stops
// the conversion where it is built (set_expression_to_comprehension).
template <class X>
bool draws_on_shared_state(const ast::Expr& e, const ConversionEnv& env) {
  namespace n = ast::node;
  // Drawing nonces locally counts for the analysis universe alone: in the LaTeX universe `local`
  // is false whatever the environment says, so lambdas, maps, filters and folds without an axis
  // stop a deferring conversion there.
  const bool local = std::is_same_v<X, AnalysisUniverse> && env.draws_locally();
  switch (e.kind()) {
    case ast::ExprKind::Sig:
    case ast::ExprKind::Ext:
      return true;
    case ast::ExprKind::Lam:
      // A type hint is converted through the table.
      return !local || e.as<n::Lam>().type_hint.has_value();
    case ast::ExprKind::OverloadedNumericFold:
    case ast::ExprKind::Map:
    case ast::ExprKind::Filter:
    case ast::ExprKind::FlatMap:
    case ast::ExprKind::ToSet:
      return !local;
    // With an axis, this fold is built as a plain call on its argument and the axis numbers;
    // without one it goes through set_expression_to_comprehension like the kinds above, and so
    // needs the same condition. Keep this in step with the FoldTensorLike branch of
    // Converter::node.
    case ast::ExprKind::FoldTensorLike:
      return !local && !e.as<n::FoldTensorLike>().axis;
    // Only the node itself is judged. A sum below an addition still stops the conversion, because
    // node asks again when it reaches the sum.
    default:
      return false;
  }
}

// convert makes a Converter for each expression it visits; it holds nothing but the table pointer,
// so whatever must last from one node to the next lives in the table. Building nodes works without
// a table, but record and its helpers dereference it, so they may run only when there is one.
template <class X>
class Converter {
 public:
  explicit Converter(CVExprTypeTable<X>* table) : table_(table) {}

  bool deferring() const { return table_ != nullptr && table_->deferred() != nullptr; }

  // A literal's Scalar, shared with the last equal one the table's leaves
  // hold (CVExprTypeTable::leaf).
  E<X> scalar_leaf(double x) {
    // The key is the bit pattern, not the numeric value: 0.0 and -0.0 compare equal as doubles but
    // stay separate leaves. The integer literal 3 and the float 3.0 arrive here as the same double
    // and can share one.
    if (table_ == nullptr || !table_->keeps_leaves()) return scalar<X>(x);
    return table_->leaf(LeafKind::Scalar, std::bit_cast<std::uint64_t>(x), [&] { return scalar<X>(x); });
  }
  // A namespace name's FVar, likewise. A fresh name is never kept: the
  // slot would hold it past its last use.
  E<X> name_leaf(const HeldSymbol& name) {
    if (table_ == nullptr || !table_->keeps_leaves() || name.is_counted()) return E<X>::make(expr::FVar{name});
    return table_->leaf(LeafKind::Name, name.id(), [&] { return E<X>::make(expr::FVar{name}); });
  }

  E<X> c(const ast::LExpr& child, const ConversionEnv& env) { return convert<X>(child.inner, env, table_); }
  std::vector<E<X>> all(std::span<const ast::LExpr> xs, const ConversionEnv& env) {
    std::vector<E<X>> out;
    out.reserve(xs.size());
    for (const ast::LExpr& x : xs) out.push_back(c(x, env));
    return out;
  }
  // An absent part becomes an explicit Nothing node, so a Slice has three children in fixed
  // places: for a[1:] they are the scalar 1, Nothing and Nothing.
  E<X> opt(const std::optional<ast::LExpr>& x, const ConversionEnv& env) {
    return x ? c(*x, env) : E<X>::make(expr::Nothing{});
  }

  // Tries the operand as a comprehension first; on success its conditions and term become the
  // fold's own, so no separate set node stands between them. Otherwise the converted operand is
  // the term and the condition list is empty, which is how a fold over an opaque set can be told
  // from one over a comprehension.
  E<X> fold(ast::OverloadedFoldOp op, const ast::LExpr& operand, const ConversionEnv& env) {
    if (auto comp = set_expression_to_comprehension<X>(operand.inner, env, table_)) {
      return E<X>::make(expr::Fold<X>{op, std::move(comp->conditions), std::move(comp->term)});
    }
    return E<X>::make(expr::Fold<X>{op, {}, c(operand, env)});
  }

  // map, filter, flat_map and set(...): a comprehension, else the call.
  E<X> pipeline(const ast::Expr& e, MathPrimOp op, std::vector<const ast::LExpr*> operands,
                const ConversionEnv& env) {
    // The attempt is made on `e` itself, where fold makes it on its operand: a map or filter
    // belongs to the set being described, while a fold stands around it. If it fails, the operands
    // become the call's arguments in the order the caller listed them.
    if (auto comp = set_expression_to_comprehension<X>(e, env, table_)) {
      return E<X>::make(expr::SetComprehension<X>{std::move(comp->term), std::move(comp->conditions)});
    }
    std::vector<E<X>> args;
    for (const ast::LExpr* o : operands) args.push_back(c(*o, env));
    return call<X>(op, std::move(args));
  }

  // Builds the node for `e` without recording the type of `e`: convert does that once the node is
  // final. Children go through convert, so their types are in the table, or in the deferred list,
  // before this returns.
  E<X> node(const ast::Expr& e, const ConversionEnv& env) {
    namespace n = ast::node;
    // Tested before any child is converted, so nothing shared is touched at a node that has to
    // refuse. expression_to_cvexpr_alone catches the exception and answers nullopt.
    if (deferring() && draws_on_shared_state<X>(e, env)) throw NotAlone{};
    return ast::visit(e, [&](const auto& x) -> E<X> {
      using T = std::decay_t<decltype(x)>;
      if constexpr (std::is_same_v<T, n::Literal>) {
        return std::visit(
            [&](const auto& l) -> E<X> {
              using L = std::decay_t<decltype(l)>;
              if constexpr (std::is_same_v<L, ast::lit::Integer>) {
                return scalar_leaf(static_cast<double>(l.value.inner));
              } else if constexpr (std::is_same_v<L, ast::lit::Float>) {
                return scalar_leaf(l.value.inner);
              } else if constexpr (std::is_same_v<L, ast::lit::String>) {
                return E<X>::make(expr::Str{l.value.inner});
              } else {
                return E<X>::make(expr::Bool{l.value.inner});
              }
            },
            x.literal.inner.v);
      } else if constexpr (std::is_same_v<T, n::FVar>) {
        return name_leaf(x.name);
      } else if constexpr (std::is_same_v<T, n::BVar>) {
        if (auto v = env.lookup(x.index)) return E<X>::make(expr::Var{*v});
        // A placeholder name is made only when converting in place; a deferring conversion gives
        // up at an index its environment does not know.
        if (deferring()) throw NotAlone{};
        return dangling<X>(x.index.var_offset);
      } else if constexpr (std::is_same_v<T, n::Sig>) {
        CVType<X> sig = type_node<X>(x.sig.inner, env, table_);
        return E<X>::make(expr::Sig<X>{std::move(sig), c(x.body, env)});
      } else if constexpr (std::is_same_v<T, n::Tuple>) {
        return E<X>::make(expr::Tuple<X>{all(x.components, env)});
      } else if constexpr (std::is_same_v<T, n::List>) {
        return E<X>::make(expr::List<X>{all(x.elements, env)});
      } else if constexpr (std::is_same_v<T, n::Dict>) {
        std::vector<CVExprPair<X>> entries;
        for (const auto& [key, value] : x.entries) {
          E<X> k = c(key, env);
          entries.push_back(CVExprPair<X>{std::move(k), c(value, env)});
        }
        return E<X>::make(expr::Dict<X>{std::move(entries)});
      } else if constexpr (std::is_same_v<T, n::Slice>) {
        E<X> start = opt(x.spec.inner.start, env);
        E<X> end = opt(x.spec.inner.stop, env);
        return E<X>::make(expr::Slice<X>{std::move(start), std::move(end), opt(x.spec.inner.step, env)});
      } else if constexpr (std::is_same_v<T, n::Lam>) {
        // The binder gets a scope of its own, and both the pattern and the body are converted in
        // it, so the variables the body looks up are the ones the pattern shows. The type hint
        // stands outside the binder and is therefore converted in the outer `env`; using `scope`
        // there would resolve its indices against the wrong binder.
        ConversionEnv scope = env.bind_pattern(x.pattern.inner);
        E<X> pattern = pattern_to_cvexpr<X>(x.pattern.inner, scope);
        E<X> body = c(x.body, scope);
        OptionalCVType<X> hint;
        if (x.type_hint) hint = type_node<X>(x.type_hint->inner, env, table_);
        return E<X>::make(expr::Lam<X>{std::move(pattern), std::move(body), std::move(hint)});
      } else if constexpr (std::is_same_v<T, n::App>) {
        E<X> f = c(x.lhs, env);
        return E<X>::make(expr::App<X>{std::move(f), c(x.rhs, env)});
      } else if constexpr (std::is_same_v<T, n::IterCategoryLabels>) {
        return call<X>(MathPrimOp::IterCategoryLabels, {E<X>::make(expr::Str{std::string(x.name.str())})});
      } else if constexpr (std::is_same_v<T, n::CategoryLabelCount>) {
        return call<X>(MathPrimOp::CategoryLabelCount, {E<X>::make(expr::Str{std::string(x.name.str())})});
      } else if constexpr (std::is_same_v<T, n::OverloadedShapeOp>) {
        if (x.op.inner.kind == ast::ShapeOp::Kind::Shape) return call<X>(MathPrimOp::Shape, {c(x.arg, env)});
        // The axis is a number held by the operator, not a child expression, so it is built by
        // scalar directly and this branch records no type for it. Asking for the length at axis 1
        // of x gives LenAt(x, 1).
        return call<X>(MathPrimOp::LenAt, {c(x.arg, env), scalar<X>(static_cast<double>(x.op.inner.axis.inner))});
      } else if constexpr (std::is_same_v<T, n::OverloadedUnaryNumeric>) {
        return call<X>(prim_op_of(x.op.inner), {c(x.arg, env)});
      } else if constexpr (std::is_same_v<T, n::OverloadedUnaryLogical>) {
        return call<X>(MathPrimOp::Not, {c(x.arg, env)});
      } else if constexpr (std::is_same_v<T, n::OverloadedBinaryLogical> ||
                           std::is_same_v<T, n::OverloadedBinaryNumeric>) {
        // The left side is converted in a statement of its own because C++ leaves the evaluation
        // order of function arguments open. Converting can add table entries and draw nonces, so
        // without this the order of entries could vary between compilers. The other branches that
        // fill a local before the next child keep the same left-to-right order.
        E<X> lhs = c(x.lhs, env);
        return bin<X>(std::move(lhs), bin_op_of(x.op.inner), c(x.rhs, env));
      } else if constexpr (std::is_same_v<T, n::OverloadedComparison>) {
        return comparison_to_cvexpr<X>(x.comparison, env, table_);
      } else if constexpr (std::is_same_v<T, n::OverloadedNumericFold>) {
        return fold(x.op.inner, x.operand, env);
      } else if constexpr (std::is_same_v<T, n::FoldTensorLike>) {
        if (!x.axis) return fold(x.op.inner, x.arg, env);
        // The axes follow the argument as scalars: a sum over axes 0 and 2 of x becomes a call
        // with the arguments x, 0, 2.
        std::vector<E<X>> args{c(x.arg, env)};
        for (const auto& a : *x.axis) args.push_back(scalar<X>(static_cast<double>(a.inner)));
        return call<X>(prim_op_of(x.op.inner), std::move(args));
      } else if constexpr (std::is_same_v<T, n::Map>) {
        return pipeline(e, MathPrimOp::Map, {&x.func, &x.arg}, env);
      } else if constexpr (std::is_same_v<T, n::Roll>) {
        std::vector<E<X>> args{c(x.array, env)};
        args.push_back(c(x.offset, env));
        // The axis is added only when given, so two arguments mean no axis and three mean an
        // explicit one.
        if (x.axis) args.push_back(scalar<X>(static_cast<double>(*x.axis)));
        return call<X>(MathPrimOp::Roll, std::move(args));
      } else if constexpr (std::is_same_v<T, n::Filter>) {
        return pipeline(e, MathPrimOp::Filter, {&x.predicate, &x.operand}, env);
      } else if constexpr (std::is_same_v<T, n::FlatMap>) {
        return pipeline(e, MathPrimOp::FlatMap, {&x.func, &x.arg}, env);
      } else if constexpr (std::is_same_v<T, n::Rows>) {
        return call<X>(MathPrimOp::Rows, {c(x.array, env)});
      } else if constexpr (std::is_same_v<T, n::Indices>) {
        return call<X>(MathPrimOp::Indices, {c(x.array, env)});
      } else if constexpr (std::is_same_v<T, n::Enumerate>) {
        return call<X>(MathPrimOp::Enumerate, {c(x.operand, env)});
      } else if constexpr (std::is_same_v<T, n::NDEnumerate>) {
        return call<X>(MathPrimOp::NDEnumerate, {c(x.operand, env)});
      } else if constexpr (std::is_same_v<T, n::Subscript>) {
        E<X> base = c(x.body, env);
        std::vector<E<X>> subs = all(x.subscripts.inner, env);
        typename X::Subscript ext{};
        // Only the LaTeX universe carries subscript styles. In the analysis universe `ext` keeps
        // its value-initialised state, so style metadata does not reach those nodes.
        if constexpr (std::is_same_v<X, LaTeXUniverse>) ext = metadata_of(e).subscript_styles();
        return E<X>::make(expr::Subscript<X>{std::move(base), std::move(subs), std::move(ext)});
      } else if constexpr (std::is_same_v<T, n::ToSet>) {
        return pipeline(e, MathPrimOp::Set, {&x.operand}, env);
      } else if constexpr (std::is_same_v<T, n::Unique>) {
        return call<X>(MathPrimOp::Unique, {c(x.operand, env)});
      } else if constexpr (std::is_same_v<T, n::DictOp>) {
        return call<X>(prim_op_of(x.op.inner), {c(x.dict, env)});
      } else if constexpr (std::is_same_v<T, n::Range>) {
        // The number of arguments tells the forms apart: stop; start and stop; start, stop and
        // step. No default is filled in, so range(n) has one argument and range(0, n) has two, and
        // the nodes differ.
        return std::visit(
            [&](const auto& r) -> E<X> {
              using R = std::decay_t<decltype(r)>;
              if constexpr (std::is_same_v<R, ast::range::To>) {
                return call<X>(MathPrimOp::Range, {c(r.stop, env)});
              } else if constexpr (std::is_same_v<R, ast::range::FromTo>) {
                std::vector<E<X>> args{c(r.start, env)};
                args.push_back(c(r.stop, env));
                return call<X>(MathPrimOp::Range, std::move(args));
              } else {
                std::vector<E<X>> args{c(r.start, env)};
                args.push_back(c(r.stop, env));
                args.push_back(c(r.step, env));
                return call<X>(MathPrimOp::Range, std::move(args));
              }
            },
            x.spec);
      } else if constexpr (std::is_same_v<T, n::GenArray>) {
        // The function comes first and the extents follow in shape order: shape (2, 3) with
        // function f gives the arguments f, 2, 3.
        std::vector<E<X>> args{c(x.func, env)};
        for (const ast::LExpr& s : x.shape) args.push_back(c(s, env));
        return call<X>(MathPrimOp::GenArray, std::move(args));
      } else if constexpr (std::is_same_v<T, n::GenDict>) {
        // The function first, although the model lists the key set first.
        std::vector<E<X>> args{c(x.func, env)};
        args.push_back(c(x.key_set, env));
        return call<X>(MathPrimOp::GenDict, std::move(args));
      } else {
        // Adding a node kind to the model without a branch above fails to compile here rather than
        // at run time. An Ext does reach this point and throws, since it holds a value and not an
        // expression to translate.
        static_assert(std::is_same_v<T, n::Ext>);
        throw InternalError("an evaluated value cannot be converted into e-graph nodes");
      }
    });
  }

  // True only for two scalars of equal stage and kind. False does not mean the types differ: two
  // identical tensor types also give false, and callers then take the longer path through the
  // join.
  static bool same_scalar(const ast::Type& a, const ast::Type& b) {
    if (!a.is<ast::ty::Scalar>() || !b.is<ast::ty::Scalar>()) return false;
    const ast::ty::Scalar& x = a.as<ast::ty::Scalar>();
    const ast::ty::Scalar& y = b.as<ast::ty::Scalar>();
    return x.mode == y.mode && x.kind == y.kind;
  }

  // The type recorded for the node: the join with an earlier record of an
  // equal node, else the new type.
  void record(const ast::Expr& source, const E<X>& result, const ConversionEnv& env) {
    const ast::Type* t = type_of(source);
    if (t == nullptr) return;
    const bool name = source.kind() == ast::ExprKind::FVar;
    const auto* scalar = t->template dyn<ast::ty::Scalar>();
    // While deferring, nothing is looked up or joined; the node is kept with its type and a flag
    // saying whether that type converts alone. Stage and kind of a scalar are copied into the
    // record, so replaying it through record_scalar does not read the node's type.
    if (std::vector<DeferredRecord<X>>* deferred = table_->deferred()) {
      DeferredRecord<X>& r = deferred->emplace_back(DeferredRecord<X>{t, result, type_converts_alone(*t), name});
      if (scalar != nullptr) {
        r.scalar = true;
        r.mode = scalar->mode;
        r.kind = scalar->kind;
      }
      return;
    }
    if (scalar != nullptr) {
      record_scalar(scalar->mode, scalar->kind, result, env);
      return;
    }
    record_type(t, name, result, env);
  }

  // record_type of a node whose type is the scalar of `mode` and `kind`,
  // over the table's equal type (scalar_type) rather than the node's own:
  // the entry, when added, holds it, and a join with the type of an equal
  // node recorded before joins it, so the node's type is never read and
  // the joins' memo meets the same tree at every row.
  void record_scalar(ast::Stage mode, ast::ScalarKind kind, const E<X>& result, const ConversionEnv& env) {
    auto [entry, added] = table_->try_insert_scalar(result, kind, mode);
    if (added) return;
    const auto* held = entry->type().template dyn<ast::ty::Scalar>();
    if (held != nullptr && held->mode == mode && held->kind == kind) return;
    join_leaf(entry, &table_->scalar_type(kind, mode), result, env);
  }

  // record of a node of type `*t` (never null); `name` whether the node
  // is a namespace name.
  void record_type(const ast::Type* t, bool name, const E<X>& result, const ConversionEnv& env) {
    if (typing::leaf_type(*t)) {
      // Converting such a type records nothing, so the entry can be found
      // or added with one probe and updated in place.
      // Nearly every such type is a scalar, whose node the table keeps
      // (type_node would visit the type only to fetch it).
      auto [entry, added] = table_->try_insert_with(result, *t, [&] {
        if (const auto* s = t->template dyn<ast::ty::Scalar>()) return table_->scalar_cvtype(s->kind, s->mode);
        return type_node<X>(*t, env, table_);
      });
      if (added) return;
      // The entry's cvtype is its type's conversion, which reads a
      // scalar's stage and kind alone, so a join giving the recorded
      // scalar again changes nothing; the join of two equal scalars is
      // that scalar (no pass rewrites a scalar), so it is not made.
      if (same_scalar(entry->type(), *t)) return;
      return join_leaf(entry, t, result, env);
    }
    ast::Type recorded = *t;
    if (const TypeTableEntry<X>* old = table_->find(result)) {
      // When the two types have no join, `recorded` stays the new type and replaces the earlier
      // one, as in join_leaf.
      if (auto joined = table_->joins().join(old->type(), *t)) recorded = std::move(*joined);
      // A namespace name's type is its declaration's, the same under every
      // environment: when the join leaves it as recorded, converting it
      // again (a variable's whole array type, at every element a row
      // reads) would assign the entry what it holds and record again what
      // its conversion recorded the first time.
      if (name && recorded == old->type()) return;
    }
    // Converting a non-leaf type can record the expressions inside it and so add entries to this
    // same table. That is why `old` is not used past this point and insert_or_assign looks the
    // node up again.
    CVType<X> cvtype = type_node<X>(recorded, env, table_);
    table_->insert_or_assign(result, std::move(recorded), std::move(cvtype));
  }

  // The entry of a node of leaf type `*t` found with another type: the
  // join of the two, in place when it is a leaf too.
  void join_leaf(TypeTableEntry<X>* entry, const ast::Type* t, const E<X>& result, const ConversionEnv& env) {
    std::optional<ast::Type> joined = table_->joins().join(entry->type(), *t);
    if (!joined) joined = *t;
    // The join gave back the scalar the entry already holds, so neither its type nor its converted
    // form needs replacing.
    if (same_scalar(*joined, entry->type())) return;
    // Converting a leaf type records nothing, so `entry` may still be written through after
    // type_node returns. For any other joined type the conversion can add entries, so that path
    // goes back through the table by node.
    if (typing::leaf_type(*joined)) {
      CVType<X> cvtype = type_node<X>(*joined, env, table_);
      entry->assign(std::move(*joined), std::move(cvtype));
      return;
    }
    CVType<X> cvtype = type_node<X>(*joined, env, table_);
    table_->insert_or_assign(result, std::move(*joined), std::move(cvtype));
  }


  // Borrowed from the caller and null when no types are to be recorded.
  CVExprTypeTable<X>* table_;
};

// Converts a shape outermost dimension first. An inferred dimension keeps its place but has no
// type to convert; the others become AtMost when `at_most` is set (jagged arrays) and Fixed when
// not (tensors). A jagged shape of n and an inferred dimension gives AtMost(n), InferredFromData.
template <class X>
std::vector<ArrayDim<X>> dims(const std::vector<ast::DimensionSpec>& shape, bool at_most, const ConversionEnv& env,
                              CVExprTypeTable<X>* table) {
  std::vector<ArrayDim<X>> out;
  out.reserve(shape.size());
  for (const ast::DimensionSpec& d : shape) {
    if (d.is_inferred()) {
      out.push_back(ArrayDim<X>{dim::InferredFromData{}});
      continue;
    }
    CVType<X> t = type_node<X>(d.type.inner, env, table);
    if (at_most) {
      out.push_back(ArrayDim<X>{dim::AtMost<X>{std::move(t)}});
    } else {
      out.push_back(ArrayDim<X>{dim::Fixed<X>{std::move(t)}});
    }
  }
  return out;
}

}  // namespace expr_to_cvexpr_detail

using expr_to_cvexpr_detail::Converter;

namespace expr_to_cvexpr_detail {

template <class X>
CVExpr<X> convert(const ast::Expr& e, const ConversionEnv& env, CVExprTypeTable<X>* table) {
  check_stack();
  Converter<X> conv(table);
  CVExpr<X> result = conv.node(e, env);
  if constexpr (std::is_same_v<X, LaTeXUniverse>) {
    if (e.kind() != ast::ExprKind::Ext) {
      const auto& custom = metadata_of(e).custom_latex();
      // The custom text replaces the finished node, after its children were converted. Their types
      // are recorded and their nonces drawn all the same, although the replacement does not
      // contain them.
      if (custom) result = CVExpr<X>::make(expr::Ext<X>{RawLaTeX{*custom}});
    }
  }
  // Recording comes last, so the type is filed under the node the parent will hold, custom LaTeX
  // included. It also puts children before parents: for x + 1 the records are made for x, then 1,
  // then the sum.
  if (table != nullptr) conv.record(e, result, env);
  return result;
}

}  // namespace expr_to_cvexpr_detail

template <class X>
CVExpr<X> expression_to_cvexpr(const ast::Expr& e, const ConversionEnv& env, CVExprTypeTable<X>* table) {
  return expr_to_cvexpr_detail::convert<X>(e, env, table);
}

// Entry point for expressions whose nesting is not known to be small: the depth and the bytes
// needed per level go to run_with_deep_stack, which runs the conversion. expression_to_cvexpr
// skips this and recurses on the current stack, where check_stack throws if too little is left.
template <class X>
CVExpr<X> expression_to_cvexpr_deep(const ast::LExpr& e, const ConversionEnv& env, CVExprTypeTable<X>* table) {
  // A conversion level is a few frames of the converter; twice the typing
  // checker's measured frame covers it.
  return run_with_deep_stack([&] { return typing::typing_nesting_depth(e); },
                             2 * typing::typing_stack_bytes_per_level(),
                             [&] { return expr_to_cvexpr_detail::convert<X>(e.inner, env, table); });
}

// Converts `e` without touching state shared with other conversions. On success the new records
// stand after those already in `records`, for record_deferred to replay. On nullopt `records` is
// as it was on entry, and the caller has to convert in place to get a node or the real error.
template <class X>
std::optional<CVExpr<X>> expression_to_cvexpr_alone(const ast::Expr& e, const ConversionEnv& env,
                                                    std::vector<DeferredRecord<X>>& records,
                                                    ConvertedLeaves<X>* leaves) {
  // The table's own state (the scalar types' nodes, the joins) is never
  // reached: only Sig and lambda hints convert types while deferring, and
  // both stop the conversion.
  CVExprTypeTable<X> deferring;
  deferring.defer_to(&records, leaves);
  // Marks where this call's records start. With 5 records on entry and 3 added before a refusal,
  // the catch block cuts the vector back to 5, leaving earlier expressions' records whole.
  const std::size_t recorded = records.size();
  try {
    return expr_to_cvexpr_detail::convert<X>(e, env, &deferring);
  } catch (...) {
    // A refusal, or a failure that the conversion in place will meet again
    // where it has always been met.
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(recorded), records.end());
    return std::nullopt;
  }
}

// Replays the records in the order they were made, so children still come before parents and
// repeated nodes join in the same sequence. One `env` serves all of them, even nodes from below a
// lambda whose scope is gone; types accepted by walk_converts_alone mention no bound variable, so
// the scope makes no difference to them. `table` must not be deferring itself, as this goes
// straight to its entries and joins.
template <class X>
void record_deferred(std::span<const DeferredRecord<X>> records, const ConversionEnv& env,
                     CVExprTypeTable<X>& table) {
  Converter<X> conv(&table);
  for (const DeferredRecord<X>& r : records) {
    if (r.scalar) {
      conv.record_scalar(r.mode, r.kind, r.result, env);
    } else {
      conv.record_type(r.type, r.name, r.result, env);
    }
  }
}

// Whether each expression inside the type, at any depth, is a literal or a name, which need
// neither a binder nor a nonce. A float tensor with two dimensions of type RangeNat, bounded by N
// and 3, whose own types are scalars, takes 6 visits: the tensor, its element, two dimensions and
// two bound types.
bool type_table_detail::walk_converts_alone(const ast::Type& root) {
  using expr_to_cvexpr_detail::type_of;
  // Enough for an array's type with its dimensions' bounds.
  constexpr std::size_t kBudget = 48;
  std::vector<const ast::Type*> pending{&root};
  auto expression = [&](const ast::Expr& e) {
    if (e.kind() != ast::ExprKind::Literal && e.kind() != ast::ExprKind::FVar) return false;
    // Converting the expression also records its type, so that type has to pass the same test and
    // joins the list.
    if (const ast::Type* t = type_of(e)) pending.push_back(t);
    return true;
  };
  for (std::size_t visited = 0; !pending.empty(); ++visited) {
    // Running out of budget answers false, which is the careful side: the type may well convert
    // alone, but nobody is told so. A type of exactly 48 visited nodes still passes.
    if (visited == kBudget) return false;
    const ast::Type& t = *pending.back();
    pending.pop_back();
    const bool alone = ast::visit(t, [&](const auto& x) -> bool {
      using P = std::decay_t<decltype(x)>;
      if constexpr (std::is_same_v<P, ast::ty::Tensor> || std::is_same_v<P, ast::ty::Jagged>) {
        pending.push_back(&x.spec.element.inner);
        for (const ast::DimensionSpec& d : x.spec.shape) {
          if (!d.is_inferred()) pending.push_back(&d.type.inner);
        }
      } else if constexpr (std::is_same_v<P, ast::ty::Tuple>) {
        for (const ast::LType& c : x.components) pending.push_back(&c.inner);
      } else if constexpr (std::is_same_v<P, ast::ty::Set>) {
        pending.push_back(&x.element.inner);
      } else if constexpr (std::is_same_v<P, ast::ty::Arrow>) {
        pending.push_back(&x.domain.inner);
        pending.push_back(&x.codomain.inner);
      } else if constexpr (std::is_same_v<P, ast::ty::Comparison>) {
        pending.push_back(&x.lhs.inner);
        pending.push_back(&x.rhs.inner);
      } else if constexpr (std::is_same_v<P, ast::ty::PartialDict> || std::is_same_v<P, ast::ty::TotalDict>) {
        pending.push_back(&x.value.inner);
        pending.push_back(&x.key.inner);
      } else if constexpr (std::is_same_v<P, ast::ty::RangeNat>) {
        return expression(x.upper_bound.inner);
      } else if constexpr (std::is_same_v<P, ast::ty::ElementOf>) {
        return expression(x.set.inner);
      }
      return true;
    });
    if (!alone) return false;
  }
  return true;
}

// The tests go from cheap to dear: the flags in the records, the table's answer for all its types,
// then one lookup per record. Earlier entries matter because replaying joins a record with the
// type already held for an equal node, and the joined type could bring in expressions the new type
// does not have.
template <class X>
bool records_convert_alone(std::span<const DeferredRecord<X>> records, const CVExprTypeTable<X>& table) {
  if (!std::ranges::all_of(records, [](const DeferredRecord<X>& r) { return r.type_alone; })) return false;
  if (table.types_convert_alone()) return true;
  for (const DeferredRecord<X>& r : records) {
    const TypeTableEntry<X>* old = table.find(r.result);
    if (old != nullptr && !type_converts_alone(old->type())) return false;
  }
  return true;
}

// Converts both sides, left first, and records their types but none for the comparison node
// itself; when it comes from an expression, convert adds that record afterwards.
template <class X>
CVExpr<X> comparison_to_cvexpr(const ast::Comparison& c, const ConversionEnv& env, CVExprTypeTable<X>* table) {
  CVExpr<X> lhs = expr_to_cvexpr_detail::convert<X>(c.lhs.inner, env, table);
  CVExpr<X> rhs = expr_to_cvexpr_detail::convert<X>(c.rhs.inner, env, table);
  return expr_to_cvexpr_detail::bin<X>(std::move(lhs), bin_op_of(c.op.inner), std::move(rhs));
}

namespace expr_to_cvexpr_detail {

// The conversion of a type reads its environment only, so the walk (one
// call a type node, and one a recorded expression node) shares the
// caller's instead of copying it at every level.
template <class X>
CVType<X> type_node(const ast::Type& t, const ConversionEnv& env, CVExprTypeTable<X>* table) {
  check_stack();
  using T = CVType<X>;
  auto sub = [&](const ast::LType& child) { return type_node<X>(child.inner, env, table); };
  return ast::visit(t, [&](const auto& x) -> T {
    using P = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<P, ast::ty::Bool>) {
      return T::make(ty::Bool{});
    } else if constexpr (std::is_same_v<P, ast::ty::String>) {
      return T::make(ty::String{});
    } else if constexpr (std::is_same_v<P, ast::ty::LiteralString>) {
      std::vector<std::string> texts;
      for (Symbol s : x.variants.inner) texts.emplace_back(s.str());
      return T::make(ty::LiteralString{std::move(texts)});
    } else if constexpr (std::is_same_v<P, ast::ty::CategoryLabel>) {
      return T::make(ty::CategoryLabel{std::string(x.name.inner.str())});
    } else if constexpr (std::is_same_v<P, ast::ty::Scalar>) {
      // With a table, equal scalars get the node the table keeps for that kind and stage; without
      // one, a new node is made each time.
      if (table != nullptr) return table->scalar_cvtype(x.kind, x.mode);
      return T::make(ty::Scalar{x.kind, x.mode});
    } else if constexpr (std::is_same_v<P, ast::ty::Tensor>) {
      T element = sub(x.spec.element);
      return T::make(ty::ArrayLike<X>{std::move(element), expr_to_cvexpr_detail::dims<X>(x.spec.shape, false, env, table), false});
    } else if constexpr (std::is_same_v<P, ast::ty::Jagged>) {
      T element = sub(x.spec.element);
      // Tensors and jagged arrays share the ArrayLike node. A jagged one differs by its AtMost
      // dimensions and by the last flag, so both have to be set together.
      return T::make(ty::ArrayLike<X>{std::move(element), expr_to_cvexpr_detail::dims<X>(x.spec.shape, true, env, table), true});
    } else if constexpr (std::is_same_v<P, ast::ty::Tuple>) {
      std::vector<T> items;
      for (const ast::LType& c : x.components) items.push_back(sub(c));
      return T::make(ty::Tuple<X>{std::move(items)});
    } else if constexpr (std::is_same_v<P, ast::ty::Set>) {
      return T::make(ty::Set<X>{sub(x.element)});
    } else if constexpr (std::is_same_v<P, ast::ty::Arrow>) {
      T domain = sub(x.domain);
      return T::make(ty::Arrow<X>{std::move(domain), sub(x.codomain)});
    } else if constexpr (std::is_same_v<P, ast::ty::Comparison>) {
      T lhs = sub(x.lhs);
      return T::make(ty::Comparison<X>{std::move(lhs), sub(x.rhs)});
    } else if constexpr (std::is_same_v<P, ast::ty::RangeNat>) {
      // Types lead back to expressions here: the bound is converted with the same table, so its
      // own type is recorded, which may convert further types in turn.
      return T::make(ty::RangeNat<X>{convert<X>(x.upper_bound.inner, env, table)});
    } else if constexpr (std::is_same_v<P, ast::ty::ElementOf>) {
      return T::make(ty::ElementOf<X>{convert<X>(x.set.inner, env, table)});
    } else if constexpr (std::is_same_v<P, ast::ty::Slice>) {
      return T::make(ty::Slice{});
    } else if constexpr (std::is_same_v<P, ast::ty::Bottom>) {
      return T::make(ty::Bottom{});
    } else if constexpr (std::is_same_v<P, ast::ty::PartialDict>) {
      // The value type is converted before the key type and also comes first in the node, the
      // reverse of a Dict expression's entries, where the key leads.
      T element = sub(x.value);
      return T::make(ty::PartialDict<X>{std::move(element), sub(x.key)});
    } else {
      static_assert(std::is_same_v<P, ast::ty::TotalDict>);
      T element = sub(x.value);
      return T::make(ty::TotalDict<X>{std::move(element), sub(x.key)});
    }
  });
}

}  // namespace expr_to_cvexpr_detail

// Records the expressions inside the type but makes no entry for the type itself. It recurses on
// the current stack, under the same check_stack limit as convert.
template <class X>
CVType<X> type_to_cvtype(const ast::Type& t, const ConversionEnv& env, CVExprTypeTable<X>* table) {
  return expr_to_cvexpr_detail::type_node<X>(t, env, table);
}

// Precondition: `env` already has the pattern's binder as its innermost one, as bind_pattern
// returns it in the Lam branch. The pattern (i, j) with offsets 0 and 1 is looked up as (0, 0) and
// (0, 1) and gives a tuple of two variables.
template <class X>
CVExpr<X> pattern_to_cvexpr(const ast::Pattern& p, const ConversionEnv& env) {
  expr_to_cvexpr_detail::check_stack();
  if (const auto* b = std::get_if<ast::pat::BVar>(&p.v)) {
    std::optional<Variable> v = env.lookup(ast::BoundVar{0, b->var_offset});
    // Unlike a stray index in an expression, a pattern variable with no entry is an error: there
    // is no placeholder for a binder.
    if (!v) {
      throw InternalError("internal error: entered unreachable code: Failed to get unique name for bound variable: " +
                          std::to_string(b->var_offset));
    }
    return CVExpr<X>::make(expr::Var{*v});
  }
  if (const auto* f = std::get_if<ast::pat::FVar>(&p.v)) {
    return CVExpr<X>::make(expr::Var{Variable{f->var, 0, Nonce{0}}});
  }
  std::vector<CVExpr<X>> items;
  // Nested tuples are looked up in the same `env` at binder 0, so offsets run through the whole
  // pattern and do not restart in an inner tuple.
  for (const ast::LPattern& sub : std::get<ast::pat::Tuple>(p.v).patterns) {
    items.push_back(pattern_to_cvexpr<X>(sub.inner, env));
  }
  return CVExpr<X>::make(expr::Tuple<X>{std::move(items)});
}

// Each leaf becomes a variable and each inner list a tuple, while the outermost list stays a plain
// vector: a, [b, c] gives two nodes, a and the tuple (b, c).
template <class X>
std::vector<CVExpr<X>> binder_tree_to_cvexprs(const std::vector<BinderTree>& trees) {
  std::vector<CVExpr<X>> out;
  out.reserve(trees.size());
  for (const BinderTree& t : trees) {
    if (const auto* v = std::get_if<Variable>(&t.v)) {
      out.push_back(CVExpr<X>::make(expr::Var{*v}));
    } else {
      out.push_back(CVExpr<X>::make(expr::Tuple<X>{binder_tree_to_cvexprs<X>(std::get<std::vector<BinderTree>>(t.v))}));
    }
  }
  return out;
}

// A style set on the expression itself wins over anything its form suggests. Without one, the form
// decides, and whatever is not recognised is General.
ast::SetKind set_kind_of(const ast::Expr& set, const LaTeXNameTable& names) {
  if (set.kind() != ast::ExprKind::Ext) {
    const auto& style = expr_to_cvexpr_detail::metadata_of(set).set_style();
    if (style) return style->kind;
  }
  switch (set.kind()) {
    case ast::ExprKind::Literal: {
      const auto* i = std::get_if<ast::lit::Integer>(&set.as<ast::node::Literal>().literal.inner.v);
      // Zero counts as natural; a negative integer, a float or a string literal gives General.
      return i != nullptr && i->value.inner >= 0 ? ast::SetKind::Natural : ast::SetKind::General;
    }
    case ast::ExprKind::FVar: {
      const ast::SetStyle* s = names.set_style(set.as<ast::node::FVar>().name);
      return s ? s->kind : ast::SetKind::General;
    }
    case ast::ExprKind::CategoryLabelCount:
      return ast::SetKind::Natural;
    case ast::ExprKind::OverloadedShapeOp:
      // One length is a natural number, whereas the whole shape is a tuple of them and stays
      // General.
      return set.as<ast::node::OverloadedShapeOp>().op.inner.kind == ast::ShapeOp::Kind::LenAt
                 ? ast::SetKind::Natural
                 : ast::SetKind::General;
    default:
      return ast::SetKind::General;
  }
}

// Like set_kind_of, but when conversion ended in a name, that name's style decides, and a name
// without a style gives General with no second look at `set`. The source expression's own style
// still comes first; its form counts only if the converted set is not a name.
template <class X>
ast::SetKind set_kind_of_converted(const ConversionEnv& env, const CVExpr<X>& converted_set,
                                   const ast::Expr& set) {
  if (set.kind() != ast::ExprKind::Ext) {
    const auto& style = expr_to_cvexpr_detail::metadata_of(set).set_style();
    if (style) return style->kind;
  }
  if (const auto* f = converted_set.template get_if<expr::FVar>()) {
    const ast::SetStyle* s = env.names().set_style(f->name);
    return s ? s->kind : ast::SetKind::General;
  }
  return set_kind_of(set, env.names());
}

// Templates defined in this file are usable elsewhere only for the universes instantiated here, so
// a new public template has to be added to the list. The helpers in the detail namespace are
// instantiated through these.
#define CORVANE_SARVIK_CONVERT_INSTANTIATE(X)                                                             \
  template CVExpr<X> expression_to_cvexpr<X>(const ast::Expr&, const ConversionEnv&, CVExprTypeTable<X>*); \
  template CVExpr<X> expression_to_cvexpr_deep<X>(const ast::LExpr&, const ConversionEnv&,              \
                                                  CVExprTypeTable<X>*);                               \
  template std::optional<CVExpr<X>> expression_to_cvexpr_alone<X>(const ast::Expr&, const ConversionEnv&,        \
                                                                 std::vector<DeferredRecord<X>>&,            \
                                                                 ConvertedLeaves<X>*);                       \
  template void record_deferred<X>(std::span<const DeferredRecord<X>>, const ConversionEnv&, CVExprTypeTable<X>&); \
  template bool records_convert_alone<X>(std::span<const DeferredRecord<X>>, const CVExprTypeTable<X>&);       \
  template CVExpr<X> comparison_to_cvexpr<X>(const ast::Comparison&, const ConversionEnv&,            \
                                             CVExprTypeTable<X>*);                                    \
  template CVType<X> type_to_cvtype<X>(const ast::Type&, const ConversionEnv&, CVExprTypeTable<X>*);   \
  template CVExpr<X> pattern_to_cvexpr<X>(const ast::Pattern&, const ConversionEnv&);                  \
  template std::vector<CVExpr<X>> binder_tree_to_cvexprs<X>(const std::vector<BinderTree>&);           \
  template ast::SetKind set_kind_of_converted<X>(const ConversionEnv&, const CVExpr<X>&, const ast::Expr&);
CORVANE_SARVIK_CONVERT_INSTANTIATE(AnalysisUniverse)
CORVANE_SARVIK_CONVERT_INSTANTIATE(LaTeXUniverse)
#undef CORVANE_SARVIK_CONVERT_INSTANTIATE

}  // namespace corvane::sarvik_ast
