// Builders of user-phase collection expressions (map, filter, views,
// subscripts, ranges, generators) and the typing context that the
// collection-inference tests share.
#pragma once

#include <optional>
#include <vector>

#include "corvane_typing/tests/overload_fixtures.h"
#include "corvane_typing/tests/spine_fixtures.h"

namespace corvane::typing::testing {

inline LExpr u_map(LExpr f, LExpr x, SrcSpan s = {}) {
  return LExpr(Expr::make(node::Map{std::move(f), std::move(x), LaTeXMetadata{}}), s);
}
inline LExpr u_roll(LExpr x, LExpr offset, std::optional<std::uint64_t> axis, SrcSpan s = {}) {
  return LExpr(Expr::make(node::Roll{std::move(x), std::move(offset), axis, LaTeXMetadata{}}), s);
}
inline LExpr u_filter(LExpr p, LExpr x, SrcSpan s = {}) {
  return LExpr(Expr::make(node::Filter{std::move(p), std::move(x), LaTeXMetadata{}}), s);
}
inline LExpr u_flat_map(LExpr f, LExpr x, SrcSpan s = {}) {
  return LExpr(Expr::make(node::FlatMap{std::move(f), std::move(x), LaTeXMetadata{}}), s);
}
template <class P>
LExpr u_unary_view(LExpr x, SrcSpan s = {}) {
  return LExpr(Expr::make(P{std::move(x), LaTeXMetadata{}}), s);
}
inline LExpr u_rows(LExpr x, SrcSpan s = {}) { return u_unary_view<node::Rows>(std::move(x), s); }
inline LExpr u_indices(LExpr x, SrcSpan s = {}) { return u_unary_view<node::Indices>(std::move(x), s); }
inline LExpr u_enumerate(LExpr x, SrcSpan s = {}) { return u_unary_view<node::Enumerate>(std::move(x), s); }
inline LExpr u_ndenumerate(LExpr x, SrcSpan s = {}) { return u_unary_view<node::NDEnumerate>(std::move(x), s); }
inline LExpr u_to_set(LExpr x, SrcSpan s = {}) { return u_unary_view<node::ToSet>(std::move(x), s); }
inline LExpr u_unique(LExpr x, SrcSpan s = {}) { return u_unary_view<node::Unique>(std::move(x), s); }
inline LExpr u_subscript(LExpr body, std::vector<LExpr> subs, SrcSpan s = {}, SrcSpan list_span = {}) {
  return LExpr(Expr::make(node::Subscript{std::move(body), Located<std::vector<LExpr>>(std::move(subs), list_span),
                                          LaTeXMetadata{}}),
               s);
}
inline LExpr u_range2(LExpr start, LExpr stop, SrcSpan s = {}) {
  return LExpr(Expr::make(node::Range{range::FromTo{std::move(start), std::move(stop)}, LaTeXMetadata{}}), s);
}
inline LExpr u_range3(LExpr start, LExpr stop, LExpr step, SrcSpan s = {}) {
  return LExpr(
      Expr::make(node::Range{range::FromToStep{std::move(start), std::move(stop), std::move(step)}, LaTeXMetadata{}}),
      s);
}
inline LExpr u_genarray(LExpr f, std::vector<LExpr> shape, SrcSpan s = {}) {
  return LExpr(Expr::make(node::GenArray{std::move(f), std::move(shape), LaTeXMetadata{}}), s);
}
inline LExpr u_gendict(LExpr keys, LExpr f, SrcSpan s = {}) {
  return LExpr(Expr::make(node::GenDict{std::move(keys), std::move(f), LaTeXMetadata{}}), s);
}
inline LExpr u_arith(BinaryNumericOp op, LExpr a, LExpr b, SrcSpan s = {}) {
  return LExpr(Expr::make(node::OverloadedBinaryNumeric{Located<BinaryNumericOp>(op), std::move(a), std::move(b),
                                                        LaTeXMetadata{}}),
               s);
}
inline LExpr u_compare(ComparisonOp op, LExpr a, LExpr b, SrcSpan s = {}) {
  return LExpr(Expr::make(node::OverloadedComparison{
                   Comparison{Located<ComparisonOp>(op), std::move(a), std::move(b), LaTeXMetadata{}}}),
               s);
}
inline LExpr u_sum(LExpr x, SrcSpan s = {}) {
  return LExpr(Expr::make(node::OverloadedNumericFold{Located<OverloadedFoldOp>(OverloadedFoldOp::Sum), std::move(x),
                                                      LaTeXMetadata{}}),
               s);
}
// lambda v: body, where `v` is u_v().
inline LExpr u_v() { return u_bvar(0, 0); }

// The span a type error names, when its variant has one.
inline SrcSpan error_loc(const TypingError& e) {
  return std::visit(
      [](const auto& v) -> SrcSpan {
        if constexpr (requires { v.loc; }) {
          return v.loc;
        } else {
          return SrcSpan();
        }
      },
      e.error.v);
}

// The names of the collection tests: naturals N and M, a float F, an int
// I, arrays A (N floats), A2 (N x M floats), B (N naturals), X (N
// decision variables), a jagged J, a set S of floats, a total D (N to
// float), a partial P (natural to float), dynamic x (int!) and k
// (natural!), and the label set L.
inline Type vec_n(Type element) { return tensor(std::vector<DimensionSpec>{dim("N")}, std::move(element)); }
inline TypingContext collections_context(std::vector<std::pair<const char*, Type>> extra = {}) {
  std::vector<std::pair<const char*, Type>> names = {
      {"N", nat()},
      {"M", nat()},
      {"F", flt()},
      {"I", int_()},
      {"A", vec_n(flt())},
      {"A2", tensor(std::vector<DimensionSpec>{dim("N"), dim("M")}, flt())},
      {"B", vec_n(nat())},
      {"X", vec_n(dyn(ScalarKind::Float))},
      {"J", jagged({any_dim()}, int_())},
      {"S", set(flt())},
      {"D", tdict(range_nat(var("N", nat())), flt())},
      {"P", pdict(nat(), flt())},
      {"x", dyn(ScalarKind::Integer)},
      {"k", dyn(ScalarKind::Natural)},
  };
  for (auto& e : extra) names.push_back(std::move(e));
  return context(std::move(names), {"L"});
}

}  // namespace corvane::typing::testing
