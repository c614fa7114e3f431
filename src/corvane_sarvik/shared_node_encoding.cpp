// The shared encoding, compiled once for each universe.
#include "corvane_sarvik/shared_node_encoding.h"

#include <utility>

#include "corvane_sarvik/node_encoder.h"
#include "corvane_sarvik/node_steps.h"

namespace corvane::sarvik_conversion {

using node_encoder_detail::encode_deep;
using node_encoder_detail::Encoder;
using node_encoder_detail::NodeLets;
using node_encoder_detail::NodeSteps;

// Without an e-graph steps_ stays null, which selects the let form: nodes become expressions and
// their bindings gather in lets_. expr(), expr_in_place(), type() and push() test steps_ to choose
// a form; the operand, set and step methods dereference it untested, so they need an object built
// by the other constructor.
template <class X>
SharedNodeEncoding<X>::SharedNodeEncoding() : lets_(std::make_unique<NodeLets<X>>()) {}

// The e-graph is kept by address because take_steps() builds a new NodeSteps from it, so it must
// outlive this object.
template <class X>
SharedNodeEncoding<X>::SharedNodeEncoding(sarvik::EGraph& egraph)
    : lets_(std::make_unique<NodeLets<X>>()), steps_(std::make_unique<NodeSteps<X>>(egraph)), egraph_(&egraph) {}

// Defaulted here because unique_ptr must see NodeLets and NodeSteps complete to delete them.
template <class X>
SharedNodeEncoding<X>::~SharedNodeEncoding() = default;

// The moved-from object is left with null lets_ and steps_, so it may only be destroyed or
// assigned to.
template <class X>
SharedNodeEncoding<X>::SharedNodeEncoding(SharedNodeEncoding&&) noexcept = default;

template <class X>
SharedNodeEncoding<X>& SharedNodeEncoding<X>::operator=(SharedNodeEncoding&&) noexcept = default;

template <class X>
sarvik::Expr SharedNodeEncoding<X>::expr(const sarvik_ast::CVExpr<X>& e) {
  if (steps_) return steps_->name(node_step(e));
  // A node bound before costs no walk: the depth measure below visits the
  // whole subtree.
  if (std::optional<sarvik::Expr> bound = lets_->find(e)) return std::move(*bound);
  // lets_ is passed along so that bindings made during this walk are there for the find() of a
  // later call.
  return encode_deep<X>(e, nullptr, [&](Encoder<X> encoder) { return encoder.expr(e); }, lets_.get());
}

template <class X>
sarvik::Expr SharedNodeEncoding<X>::expr_in_place(const sarvik_ast::CVExpr<X>& e) {
  // Written steps have no in-place form to hand out: the node is bound.
  if (steps_) return steps_->name(node_step(e));
  // A node that is already bound comes back as its binding here too; only an unbound one gets the
  // in-place form.
  if (std::optional<sarvik::Expr> bound = lets_->find(e)) return std::move(*bound);
  return encode_deep<X>(e, nullptr, [&](Encoder<X> encoder) { return encoder.expr_in_place(e); }, lets_.get());
}

template <class X>
sarvik::Expr SharedNodeEncoding<X>::type(const sarvik_ast::CVType<X>& t) {
  if (steps_) return steps_->name(type_step(t));
  if (std::optional<sarvik::Expr> bound = lets_->find(t)) return std::move(*bound);
  return encode_deep<X>(t, nullptr, [&](Encoder<X> encoder) { return encoder.type(t); }, lets_.get());
}

template <class X>
void SharedNodeEncoding<X>::push(sarvik::Action action) {
  // Either way the action joins the sequence that holds the nodes' bindings, so it can use
  // expressions handed out before it.
  if (steps_) {
    steps_->facts().action(action);
    return;
  }
  lets_->push(std::move(action));
}

template <class X>
void SharedNodeEncoding<X>::set_node(std::string_view function, const sarvik_ast::CVExpr<X>& key,
                                     const sarvik_ast::CVType<X>& value) {
  // Key and type are turned into operands before the set, since either may write steps of its own
  // that the set refers to. Separate statements also fix their order, which C++ leaves open for
  // the arguments of one call.
  const Operand args[] = {node_step(key)};
  const Operand written = type_step(value);
  steps_->facts().set(steps_->head(function), args, written);
}

// The key must be an operand obtained since the last take_steps(), as that call starts a new set
// of facts.
template <class X>
void SharedNodeEncoding<X>::set_node(std::string_view function, Operand key, const sarvik_ast::CVType<X>& value) {
  const Operand args[] = {key};
  const Operand written = type_step(value);
  steps_->facts().set(steps_->head(function), args, written);
}

template <class X>
std::optional<typename SharedNodeEncoding<X>::Operand> SharedNodeEncoding<X>::bound_operand(
    const sarvik_ast::CVExpr<X>& e) const {
  // Lookup only: an unbound node gives nullopt and no step is written.
  if (const Operand* bound = steps_->find(e)) return *bound;
  return std::nullopt;
}

template <class X>
void SharedNodeEncoding<X>::prefetch_node_slot(const sarvik_ast::CVExpr<X>& key) const {
  steps_->expr_table().prefetch_slot(key);
}

template <class X>
void SharedNodeEncoding<X>::prefetch_node_entry(const sarvik_ast::CVExpr<X>& key) const {
  steps_->expr_table().prefetch_entry(key);
}

template <class X>
void SharedNodeEncoding<X>::set_in_place(std::string_view function, const sarvik_ast::CVExpr<X>& key,
                                         const sarvik::Expr& value) {
  // Only the key is encoded here; the value is already an expression and goes in as it is.
  const Operand args[] = {in_place_step(key)};
  steps_->facts().set(steps_->head(function), args, value);
}

template <class X>
typename SharedNodeEncoding<X>::Operand SharedNodeEncoding<X>::in_place_operand(const sarvik_ast::CVExpr<X>& key) {
  return in_place_step(key);
}

template <class X>
typename SharedNodeEncoding<X>::Operand SharedNodeEncoding<X>::literal_operand(const sarvik::Literal& literal) {
  return steps_->facts().literal(literal);
}

template <class X>
typename SharedNodeEncoding<X>::Operand SharedNodeEncoding<X>::call_operand(std::string_view head,
                                                                           std::span<const Operand> args) {
  return steps_->facts().call(steps_->head(head), args);
}

template <class X>
void SharedNodeEncoding<X>::set_operands(std::string_view function, std::span<const Operand> args, Operand value) {
  steps_->facts().set(steps_->head(function), args, value);
}

template <class X>
std::vector<sarvik::Action> SharedNodeEncoding<X>::take_actions() {
  std::vector<sarvik::Action> actions = lets_->take_actions();
  // A fresh NodeLets forgets the old bindings, so a node met again is bound anew in the next batch
  // instead of naming a let that left with this one.
  lets_ = std::make_unique<NodeLets<X>>();
  return actions;
}

template <class X>
sarvik::GroundFacts SharedNodeEncoding<X>::take_steps() {
  // The facts are moved out first because facts() refers into the NodeSteps that the next line
  // destroys. The new one starts with no bound nodes, so operands from before this call must not
  // be used afterwards.
  sarvik::GroundFacts facts = std::move(steps_->facts());
  steps_ = std::make_unique<NodeSteps<X>>(*egraph_);
  return facts;
}

template <class X>
sarvik::GroundFacts::Extent SharedNodeEncoding<X>::step_extent() const {
  return steps_->facts().extent();
}

template <class X>
void SharedNodeEncoding<X>::reserve_steps(const sarvik::GroundFacts::Extent& more) {
  // The extent is room beyond what is already written, not a new total.
  steps_->facts().reserve_more(more);
}

template <class X>
std::size_t SharedNodeEncoding<X>::step_nodes() const {
  return steps_->expr_table().size();
}

template <class X>
void SharedNodeEncoding<X>::reserve_step_nodes(std::size_t more) {
  steps_->reserve_exprs(more);
}

template <class X>
typename SharedNodeEncoding<X>::Operand SharedNodeEncoding<X>::node_step(const sarvik_ast::CVExpr<X>& e) {
  // The lookup comes first because node_depth() walks the whole subtree. Encoding the same node
  // twice therefore measures and writes it once; the second call ends here.
  if (const Operand* bound = steps_->find(e)) return *bound;
  // Encoding recurses with the depth of the node, so the stack is arranged from that depth and the
  // bytes one level needs.
  return run_with_deep_stack([&] { return sarvik_ast::node_depth(e); }, kNodeCodecStackBytesPerLevel,
                             [&] { return steps_->new_expr(e); });
}

template <class X>
typename SharedNodeEncoding<X>::Operand SharedNodeEncoding<X>::in_place_step(const sarvik_ast::CVExpr<X>& e) {
  // A node bound earlier by node_step() gives that same operand, so the in-place form applies just
  // to nodes not yet bound.
  if (const Operand* bound = steps_->find(e)) return *bound;
  return run_with_deep_stack([&] { return sarvik_ast::node_depth(e); }, kNodeCodecStackBytesPerLevel,
                             [&] { return steps_->new_expr_in_place(e); });
}

template <class X>
typename SharedNodeEncoding<X>::Operand SharedNodeEncoding<X>::type_step(const sarvik_ast::CVType<X>& t) {
  if (const Operand* bound = steps_->find(t)) return *bound;
  return run_with_deep_stack([&] { return sarvik_ast::node_depth(t); }, kNodeCodecStackBytesPerLevel,
                             [&] { return steps_->new_type(t); });
}

// The member templates are defined in this source file, so other files can link only against the
// universes instantiated here; another universe needs its own line.
template class SharedNodeEncoding<sarvik_ast::AnalysisUniverse>;
template class SharedNodeEncoding<sarvik_ast::LaTeXUniverse>;

}  // namespace corvane::sarvik_conversion
