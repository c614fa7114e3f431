// The shared encoding, compiled once for each universe.
#include "corvane_sarvik/shared_node_encoding.h"

#include <utility>

#include "corvane_sarvik/node_encoder.h"

namespace corvane::sarvik_conversion {

using node_encoder_detail::encode_deep;
using node_encoder_detail::Encoder;
using node_encoder_detail::NodeLets;

template <class X>
SharedNodeEncoding<X>::SharedNodeEncoding() : lets_(std::make_unique<NodeLets<X>>()) {}

template <class X>
SharedNodeEncoding<X>::~SharedNodeEncoding() = default;

template <class X>
SharedNodeEncoding<X>::SharedNodeEncoding(SharedNodeEncoding&&) noexcept = default;

template <class X>
SharedNodeEncoding<X>& SharedNodeEncoding<X>::operator=(SharedNodeEncoding&&) noexcept = default;

template <class X>
sarvik::Expr SharedNodeEncoding<X>::expr(const sarvik_ast::CVExpr<X>& e) {
  // A node bound before costs no walk: the depth measure below visits the
  // whole subtree.
  if (std::optional<sarvik::Expr> bound = lets_->find(e)) return std::move(*bound);
  return encode_deep<X>(e, nullptr, [&](Encoder<X> encoder) { return encoder.expr(e); }, lets_.get());
}

template <class X>
sarvik::Expr SharedNodeEncoding<X>::expr_in_place(const sarvik_ast::CVExpr<X>& e) {
  if (std::optional<sarvik::Expr> bound = lets_->find(e)) return std::move(*bound);
  return encode_deep<X>(e, nullptr, [&](Encoder<X> encoder) { return encoder.expr_in_place(e); }, lets_.get());
}

template <class X>
sarvik::Expr SharedNodeEncoding<X>::type(const sarvik_ast::CVType<X>& t) {
  if (std::optional<sarvik::Expr> bound = lets_->find(t)) return std::move(*bound);
  return encode_deep<X>(t, nullptr, [&](Encoder<X> encoder) { return encoder.type(t); }, lets_.get());
}

template <class X>
void SharedNodeEncoding<X>::push(sarvik::Action action) {
  lets_->push(std::move(action));
}

template <class X>
std::vector<sarvik::Action> SharedNodeEncoding<X>::take_actions() {
  std::vector<sarvik::Action> actions = lets_->take_actions();
  lets_ = std::make_unique<NodeLets<X>>();
  return actions;
}

template class SharedNodeEncoding<sarvik_ast::AnalysisUniverse>;
template class SharedNodeEncoding<sarvik_ast::LaTeXUniverse>;

}  // namespace corvane::sarvik_conversion
