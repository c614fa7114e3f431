// A table of nodes holding every variant of CVExpr, Condition, CVType,
// ArrayDim and the optional type, in either universe: lists of 0, 1 and 3
// elements, NaN and -0.0, variables with negative nonces. The round-trip
// tests encode, decode (directly and through an engine instance) and
// compare each one.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "corvane_ast/latex_doc.h"
#include "corvane_sarvik/ast/nodes.h"

namespace corvane::sarvik_conversion::testing {

// Builds one fixed table of sample nodes per universe X, so the same checks can run over the plain
// and the LaTeX form of the tree. The small leaf helpers make variables, free names and numbers,
// and node_samples combines them bottom up: conditions and types first, then the expressions that
// hold them. What differs between universes comes from two extension functions specialised on X,
// plus one branch compiled only for LaTeX. Later entries reuse earlier ones, in one place by
// position, so the order of filling matters.
template <class X>
struct NodeSamples {
  using E = sarvik_ast::CVExpr<X>;
  using T = sarvik_ast::CVType<X>;
  using C = sarvik_ast::Condition<X>;
  using D = sarvik_ast::ArrayDim<X>;

  std::vector<E> exprs;
  std::vector<C> conditions;
  std::vector<T> types;
  std::vector<D> dims;
  // Holds an absent type, a plain one and a nested one.
  std::vector<sarvik_ast::OptionalCVType<X>> optionals;
};

// Leaves of the tables.
template <class X>
sarvik_ast::CVExpr<X> var(const char* name, std::uint64_t suffix, std::int64_t nonce) {
  return sarvik_ast::CVExpr<X>::make(sarvik_ast::expr::Var{sarvik_ast::Variable{Symbol::intern(name), suffix, {nonce}}});
}
template <class X>
sarvik_ast::CVExpr<X> fvar(const char* name) {
  return sarvik_ast::CVExpr<X>::make(sarvik_ast::expr::FVar{Symbol::intern(name)});
}
template <class X>
sarvik_ast::CVExpr<X> scalar(double v) {
  // The double is stored as given, so NaN, -0.0 and infinities can be passed as samples.
  return sarvik_ast::CVExpr<X>::make(sarvik_ast::expr::Scalar{v});
}

namespace samples_detail {

namespace ex = sarvik_ast::expr;
namespace ty = sarvik_ast::ty;

// Declared without a general body: a universe with no specialisation below fails at link time
// instead of getting a wrong default.
template <class X>
typename X::Subscript subscript_ext();
// Full specialisations are ordinary functions, so they need inline to sit in a header included by
// several sources.
template <>
inline sarvik_ast::NoExt subscript_ext<sarvik_ast::AnalysisUniverse>() {
  return {};
}
template <>
inline std::vector<ast::SubscriptStyle> subscript_ext<sarvik_ast::LaTeXUniverse>() {
  // Two styles in a fixed order, so a conversion that drops or swaps one gives an unequal node.
  // The empty style list is added at the end of node_samples.
  return {ast::SubscriptStyle::Sup, ast::SubscriptStyle::Parens};
}
template <class X>
typename X::BelongTo belong_ext();
template <>
inline sarvik_ast::NoExt belong_ext<sarvik_ast::AnalysisUniverse>() {
  return {};
}
template <>
inline ast::SetKind belong_ext<sarvik_ast::LaTeXUniverse>() {
  // Natural is used for the shared conditions; the LaTeX branch of node_samples adds a clause with
  // General.
  return ast::SetKind::Natural;
}

}  // namespace samples_detail

// Returns a fresh table on each call. For the analysis universe exprs has 64 entries: 13 leaves,
// 12 from the item lists, 3 dicts, 6 from the clause lists, 6 single nodes and 24 signatures. The
// LaTeX universe adds 3.
template <class X>
NodeSamples<X> node_samples() {
  using namespace samples_detail;
  using E = sarvik_ast::CVExpr<X>;
  using T = sarvik_ast::CVType<X>;
  using C = sarvik_ast::Condition<X>;
  using D = sarvik_ast::ArrayDim<X>;
  namespace cond = sarvik_ast::cond;
  namespace dim = sarvik_ast::dim;
  NodeSamples<X> s;

  const E i = var<X>("i", 0, 0);
  const E x = var<X>("x", 2, -7);
  // Both numbers sit at the end of their range: the suffix 2^64 - 1 does not fit a signed 64-bit
  // integer, and the nonce is -2^63. Narrowing either one changes the node.
  const E big = var<X>("k", std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int64_t>::min());
  const E n = fvar<X>("N");
  const std::vector<E> none;
  const std::vector<E> one{scalar<X>(1.0)};
  // The -0.0 is last on purpose: it equals 0.0 as a number, so only a comparison that looks at the
  // sign notices its loss inside a list.
  const std::vector<E> three{i, n, scalar<X>(-0.0)};

  const C let{cond::Let<X>{x, scalar<X>(3.0)}};
  const C belong{cond::BelongTo<X>{i, n, belong_ext<X>()}};
  const C such{cond::SuchThat<X>{E::make(ex::Bin<X>{i, sarvik_ast::MathBinOp::Lt, n})}};
  s.conditions = {let, belong, such};

  const T boolean = T::make(ty::Bool{});
  const T range = T::make(ty::RangeNat<X>{n});
  // Lists of 0, 1 and 3 types, used by index for the Tuple types below.
  const std::vector<T> type_lists[] = {{}, {boolean}, {boolean, range, T::make(ty::String{})}};
  // Position counts here: types[12], the array with three dimensions, is picked by index further
  // down, so an entry inserted before it changes which type those places get. A new entry also
  // adds one Sig expression.
  s.types = {
      boolean,
      T::make(ty::String{}),
      T::make(ty::LiteralString{{}}),
      T::make(ty::LiteralString{{"a"}}),
      T::make(ty::LiteralString{{"a", "b c", ""}}),
      T::make(ty::CategoryLabel{"Colour"}),
      T::make(ty::Scalar{ast::ScalarKind::Integer, ast::Stage::Static}),
      T::make(ty::Scalar{ast::ScalarKind::Float, ast::Stage::Dynamic}),
      range,
      T::make(ty::ElementOf<X>{fvar<X>("S")}),
      T::make(ty::ArrayLike<X>{boolean, {}, false}),
      T::make(ty::ArrayLike<X>{boolean, {D{dim::InferredFromData{}}}, true}),
      T::make(ty::ArrayLike<X>{range, {D{dim::InferredFromData{}}, D{dim::Fixed<X>{range}}, D{dim::AtMost<X>{boolean}}},
                               false}),
      T::make(ty::TotalDict<X>{boolean, range}),
      T::make(ty::PartialDict<X>{range, boolean}),
      T::make(ty::Tuple<X>{type_lists[0]}),
      T::make(ty::Tuple<X>{type_lists[1]}),
      T::make(ty::Tuple<X>{type_lists[2]}),
      T::make(ty::Set<X>{range}),
      T::make(ty::Arrow<X>{boolean, range}),
      T::make(ty::Comparison<X>{range, boolean}),
      T::make(ty::Bottom{}),
      T::make(ty::Slice{}),
      T::make(ty::Other{"opaque"}),
  };
  s.dims = {D{dim::InferredFromData{}}, D{dim::Fixed<X>{range}}, D{dim::AtMost<X>{boolean}}};
  // Must follow the filling of s.types, since it reads element 12.
  s.optionals = {std::nullopt, boolean, s.types[12]};

  const std::vector<C> clause_lists[] = {{}, {belong}, {let, belong, such}};
  // The last dict has a NaN key, which is unequal to itself under plain floating-point comparison,
  // and a Nothing value.
  const std::vector<sarvik_ast::CVExprPair<X>> pair_lists[] = {
      {}, {{E::make(ex::Str{"k"}), one[0]}}, {{i, n}, {n, x}, {scalar<X>(NAN), E::make(ex::Nothing{})}}};
  const std::vector<E> lists[] = {none, one, three};

  // This assignment replaces the whole vector, so the push_back calls have to come after it.
  s.exprs = {i, x, big, n,
             scalar<X>(2.5), scalar<X>(NAN), scalar<X>(-0.0), scalar<X>(-std::numeric_limits<double>::infinity()),
             E::make(ex::Str{""}), E::make(ex::Str{"say \"hi\"\\n"}), E::make(ex::Bool{true}),
             E::make(ex::Bool{false}), E::make(ex::Nothing{})};
  // Each of the three lists goes through every node kind here that takes a run of items, giving 12
  // expressions.
  for (const std::vector<E>& items : lists) {
    s.exprs.push_back(E::make(ex::Tuple<X>{items}));
    s.exprs.push_back(E::make(ex::List<X>{items}));
    s.exprs.push_back(E::make(ex::Call<X>{sarvik_ast::MathPrimOp::Range, items}));
    s.exprs.push_back(E::make(ex::Subscript<X>{n, items, subscript_ext<X>()}));
  }
  for (const auto& entries : pair_lists) s.exprs.push_back(E::make(ex::Dict<X>{entries}));
  for (const std::vector<C>& clauses : clause_lists) {
    s.exprs.push_back(E::make(ex::SetComprehension<X>{i, clauses}));
    s.exprs.push_back(E::make(ex::Fold<X>{ast::OverloadedFoldOp::Max, clauses, x}));
  }
  s.exprs.push_back(E::make(ex::Slice<X>{E::make(ex::Nothing{}), n, scalar<X>(-1.0)}));
  s.exprs.push_back(E::make(ex::Call<X>{sarvik_ast::MathPrimOp::LenAt, {n, scalar<X>(1.0)}}));
  s.exprs.push_back(E::make(ex::Bin<X>{i, sarvik_ast::MathBinOp::Min, E::make(ex::Bin<X>{x, sarvik_ast::MathBinOp::Geq, n})}));
  s.exprs.push_back(E::make(ex::Lam<X>{i, E::make(ex::Bin<X>{i, sarvik_ast::MathBinOp::Pow, scalar<X>(2.0)}), std::nullopt}));
  // A tuple as the bound pattern together with a type, where the Lam above has a single variable
  // and no type.
  s.exprs.push_back(E::make(ex::Lam<X>{E::make(ex::Tuple<X>{{i, x}}), x, s.types[12]}));
  s.exprs.push_back(E::make(ex::App<X>{n, i}));
  // Wraps each type in an expression, so types are also converted as parts of expressions.
  for (const T& t : s.types) s.exprs.push_back(E::make(ex::Sig<X>{t, i}));
  // Has to be if constexpr: for the analysis universe these extension fields are NoExt, and the
  // discarded branch is not instantiated, so its LaTeX values need not fit.
  if constexpr (std::is_same_v<X, sarvik_ast::LaTeXUniverse>) {
    s.exprs.push_back(E::make(ex::Subscript<X>{n, one, {}}));
    s.exprs.push_back(E::make(ex::SetComprehension<X>{i, {C{cond::BelongTo<X>{i, n, ast::SetKind::General}}}}));
    s.exprs.push_back(E::make(ex::Ext<X>{sarvik_ast::RawLaTeX{ast::LaTeX::subscript(ast::LaTeX::text("x"), ast::LaTeX::text("i"))}}));
  }
  return s;
}

}  // namespace corvane::sarvik_conversion::testing
