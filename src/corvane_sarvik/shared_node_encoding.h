// Many nodes written into one action program, each distinct node once: a
// node becomes (let nodeK (Head ...)) over the variables of its sub-nodes,
// and every later occurrence, in the same node or another, is the variable.
// What the engine receives then grows with the number of distinct nodes,
// where plain encoding (node_encoding.h) writes a shared sub-node once per
// occurrence, and a type fact of every node of a chain repeats the chain
// below it.
#pragma once

#include <memory>
#include <vector>

#include "corvane_sarvik/ast/nodes.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::sarvik_conversion {
namespace node_encoder_detail {
template <class X>
class NodeLets;
}  // namespace node_encoder_detail

template <class X>
class SharedNodeEncoding {
 public:
  SharedNodeEncoding();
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

  // The lets and actions in order, as one program; the encoding starts
  // again empty (its variables mean nothing outside that program).
  std::vector<sarvik::Action> take_actions();

 private:
  std::unique_ptr<node_encoder_detail::NodeLets<X>> lets_;
};

extern template class SharedNodeEncoding<sarvik_ast::AnalysisUniverse>;
extern template class SharedNodeEncoding<sarvik_ast::LaTeXUniverse>;

}  // namespace corvane::sarvik_conversion
