// Encoding of the nodes, compiled once for each universe. One level of
// recursion per expression or type; lists are built by list_term's loop.
#include "corvane_sarvik/node_encoding.h"

#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_sarvik/node_encoder.h"

namespace corvane::sarvik_conversion {

using node_encoder_detail::condition_parts;
using node_encoder_detail::dim_parts;
using node_encoder_detail::encode_companion;
using node_encoder_detail::encode_deep;
using node_encoder_detail::Encoder;

// Turns nodes of either universe into engine terms. Each overload hands its node and a lambda
// naming the matching Encoder method to a helper: encode_deep for expressions and types,
// encode_companion for the other node kinds, which also pass the parts they hold. The null
// argument is the slot where to_pattern passes its variable table, so no variable is opened here.
// The macro at the end instantiates every overload for both universes.
template <class X>
sarvik::Expr to_expr(const sarvik_ast::CVExpr<X>& e) {
  return encode_deep<X>(e, nullptr, [&](Encoder<X> encoder) { return encoder.expr(e); });
}

template <class X>
sarvik::Expr to_expr(const sarvik_ast::CVType<X>& t) {
  return encode_deep<X>(t, nullptr, [&](Encoder<X> encoder) { return encoder.type(t); });
}

template <class X>
sarvik::Expr to_expr(const sarvik_ast::Condition<X>& c) {
  // The first list carries this condition's parts, and the second, which takes types, stays empty.
  return encode_companion<X>(condition_parts(c), {}, nullptr, [&](Encoder<X> encoder) { return encoder.condition(c); });
}

template <class X>
sarvik::Expr to_expr(const sarvik_ast::CVExprPair<X>& p) {
  return encode_companion<X>({&p.key, &p.value}, {}, nullptr, [&](Encoder<X> encoder) { return encoder.pair(p); });
}

template <class X>
sarvik::Expr to_expr(const sarvik_ast::ArrayDim<X>& d) {
  return encode_companion<X>({}, dim_parts(d), nullptr, [&](Encoder<X> encoder) { return encoder.dim(d); });
}

template <class X>
sarvik::Expr to_expr(const sarvik_ast::OptionalCVType<X>& t) {
  std::vector<const sarvik_ast::CVType<X>*> parts;
  // An absent type leaves the list empty and is never dereferenced; the encoder still receives t
  // and writes the none form. The pointer refers into the caller's t, which outlives this call.
  if (t) parts.push_back(&*t);
  return encode_companion<X>({}, std::move(parts), nullptr, [&](Encoder<X> encoder) { return encoder.optional(t); });
}

#define CORVANE_SARVIK_NODE_ENCODING(X)                                      \
  template sarvik::Expr to_expr<X>(const sarvik_ast::CVExpr<X>&);           \
  template sarvik::Expr to_expr<X>(const sarvik_ast::Condition<X>&);        \
  template sarvik::Expr to_expr<X>(const sarvik_ast::CVExprPair<X>&);       \
  template sarvik::Expr to_expr<X>(const sarvik_ast::CVType<X>&);           \
  template sarvik::Expr to_expr<X>(const sarvik_ast::ArrayDim<X>&);         \
  template sarvik::Expr to_expr<X>(const sarvik_ast::OptionalCVType<X>&);
// These lines must follow the template definitions. Other files see just the declarations, so an
// overload left out of the macro would compile there and fail to link.
CORVANE_SARVIK_NODE_ENCODING(sarvik_ast::AnalysisUniverse)
CORVANE_SARVIK_NODE_ENCODING(sarvik_ast::LaTeXUniverse)
#undef CORVANE_SARVIK_NODE_ENCODING

}  // namespace corvane::sarvik_conversion
