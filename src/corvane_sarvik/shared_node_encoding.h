// Many nodes written into one action program, each distinct node once: a
// node becomes (let nodeK (Head ...)) over the variables of its sub-nodes,
// and every later occurrence, in the same node or another, is the variable.
// What the engine receives then grows with the number of distinct nodes,
// where plain encoding (node_encoding.h) writes a shared sub-node once per
// occurrence, and a type fact of every node of a chain repeats the chain
// below it.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "corvane_sarvik/ast/nodes.h"
#include "sarvik/driver/ground_facts.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::sarvik_conversion {
namespace node_encoder_detail {
template <class X>
class NodeLets;
template <class X>
class NodeSteps;
}  // namespace node_encoder_detail

template <class X>
class SharedNodeEncoding {
 public:
  using Operand = sarvik::GroundFacts::Operand;

  SharedNodeEncoding();
  // Writing steps for the instance instead of actions (ground_facts.h):
  // the same rows and ids once entered, with no action tree built and
  // read back. The variables `expr` and `type` give, and the actions
  // `push` takes, are resolved there as they come.
  explicit SharedNodeEncoding(sarvik::EGraph& egraph);
  ~SharedNodeEncoding();
  SharedNodeEncoding(SharedNodeEncoding&&) noexcept;
  SharedNodeEncoding& operator=(SharedNodeEncoding&&) noexcept;

  // The variable bound to the node, after the lets of the sub-nodes not
  // bound before. Deep input runs on a deep stack, as plain encoding does.
  sarvik::Expr expr(const sarvik_ast::CVExpr<X>& e);
  sarvik::Expr type(const sarvik_ast::CVType<X>& t);
  // The node itself over the variables of its sub-nodes, bound to no
  // variable (the variable when it was bound before): for a node that one
  // action names and no other node holds, such as a comparison term. A
  // later occurrence is written out again.
  sarvik::Expr expr_in_place(const sarvik_ast::CVExpr<X>& e);

  // An action over the variables bound so far, after their lets.
  void push(sarvik::Action action);

  bool writes_steps() const { return steps_ != nullptr; }
  // (set (FUNCTION KEY) VALUE) of two nodes, the key bound once as `expr`
  // binds it. Only when it writes steps.
  void set_node(std::string_view function, const sarvik_ast::CVExpr<X>& key, const sarvik_ast::CVType<X>& value);
  // As set_node, the key a node's operand `bound_operand` gave.
  void set_node(std::string_view function, Operand key, const sarvik_ast::CVType<X>& value);
  // The operand of a node written before, if any: what `expr` would give
  // it, with no step written. Only when it writes steps.
  std::optional<Operand> bound_operand(const sarvik_ast::CVExpr<X>& e) const;
  // The lookup of a node `set_node` is given a few calls later, begun
  // early in its two stages (node_table.h): the slot first, the entry once
  // the slot is near. Only when it writes steps.
  void prefetch_node_slot(const sarvik_ast::CVExpr<X>& key) const;
  void prefetch_node_entry(const sarvik_ast::CVExpr<X>& key) const;
  // (set (FUNCTION KEY) VALUE), the key written in place as
  // `expr_in_place` writes it, the value an expression over variables
  // this encoding gave. Only when it writes steps.
  void set_in_place(std::string_view function, const sarvik_ast::CVExpr<X>& key, const sarvik::Expr& value);
  // Steps written directly, for a fact whose value is no node: the key
  // written in place as `set_in_place` writes it, then the value's
  // literals and calls in the order the value's expression would give
  // them (arguments first, left to right), then the set. A value built as
  // an expression had been planned again at every constraint, each head
  // looked up by name. Only when it writes steps.
  Operand in_place_operand(const sarvik_ast::CVExpr<X>& key);
  Operand literal_operand(const sarvik::Literal& literal);
  Operand call_operand(std::string_view head, std::span<const Operand> args);
  void set_operands(std::string_view function, std::span<const Operand> args, Operand value);
  // The steps written so far; the encoding starts again empty. Only when
  // it writes steps.
  sarvik::GroundFacts take_steps();
  // The steps' extent, and room made for more (ground_facts.h). Only when
  // it writes steps.
  sarvik::GroundFacts::Extent step_extent() const;
  void reserve_steps(const sarvik::GroundFacts::Extent& more);
  // The distinct expression nodes the steps have met, and room for more.
  // Only when it writes steps.
  std::size_t step_nodes() const;
  void reserve_step_nodes(std::size_t more);

  // The lets and actions in order, as one program; the encoding starts
  // again empty (its variables mean nothing outside that program).
  std::vector<sarvik::Action> take_actions();

 private:
  // A node's steps on a stack deep enough for it.
  Operand node_step(const sarvik_ast::CVExpr<X>& e);
  Operand in_place_step(const sarvik_ast::CVExpr<X>& e);
  Operand type_step(const sarvik_ast::CVType<X>& t);

  std::unique_ptr<node_encoder_detail::NodeLets<X>> lets_;
  std::unique_ptr<node_encoder_detail::NodeSteps<X>> steps_;
  sarvik::EGraph* egraph_ = nullptr;
};

extern template class SharedNodeEncoding<sarvik_ast::AnalysisUniverse>;
extern template class SharedNodeEncoding<sarvik_ast::LaTeXUniverse>;

}  // namespace corvane::sarvik_conversion
