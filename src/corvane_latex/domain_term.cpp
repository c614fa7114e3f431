// Domain terms.
#include "corvane_latex/domain_term.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_ast/printer.h"
#include "corvane_sarvik/ast/ops.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::latex {

// Converts a range-describing expression into an e-graph term by recursing over its structure,
// with the result built from the leaves up. Tuples and numeric binary operations convert their
// children first, so n - 1 becomes a binary term over the variable n and the scalar 1. Kinds
// without a case of their own end the recursion as a string term.
LExprB expr_to_domain_term(const ast::Expr& e) {
  namespace n = ast::node;
  namespace x = sarvik_ast::expr;
  using B = sarvik_ast::LaTeXUniverse;
  // Checked on entry to each level, so excessive nesting raises an error before the stack runs
  // out.
  if (stack_nearly_exhausted(kRecursionStackReserve)) {
    throw InternalError("expression too deeply nested to render as LaTeX");
  }
  switch (e.kind()) {
    case ast::ExprKind::Literal:
      return std::visit(
          [](const auto& l) -> LExprB {
            using L = std::decay_t<decltype(l)>;
            // Integers and floats both become double scalars, so 3 and 3.0 give equal values;
            // integers beyond 2^53 may be rounded.
            if constexpr (std::is_same_v<L, ast::lit::Integer>) {
              return LExprB::make(x::Scalar{static_cast<double>(l.value.inner)});
            } else if constexpr (std::is_same_v<L, ast::lit::Float>) {
              return LExprB::make(x::Scalar{l.value.inner});
            } else if constexpr (std::is_same_v<L, ast::lit::String>) {
              return LExprB::make(x::Str{l.value.inner});
            } else {
              return LExprB::make(x::Bool{l.value.inner});
            }
          },
          e.as<n::Literal>().literal.inner.v);
    case ast::ExprKind::FVar:
      return LExprB::make(x::FVar{e.as<n::FVar>().name});
    case ast::ExprKind::Tuple: {
      std::vector<LExprB> items;
      for (const ast::LExpr& c : e.as<n::Tuple>().components) items.push_back(expr_to_domain_term(c.inner));
      return LExprB::make(x::Tuple<B>{std::move(items)});
    }
    case ast::ExprKind::IterCategoryLabels:
      return LExprB::make(x::Call<B>{sarvik_ast::MathPrimOp::IterCategoryLabels,
                                     {LExprB::make(x::Str{std::string(e.as<n::IterCategoryLabels>().name.str())})}});
    case ast::ExprKind::OverloadedBinaryNumeric: {
      const auto& b = e.as<n::OverloadedBinaryNumeric>();
      return LExprB::make(
          x::Bin<B>{expr_to_domain_term(b.lhs.inner), sarvik_ast::bin_op_of(b.op.inner), expr_to_domain_term(b.rhs.inner)});
    }
    // The printed text is opaque: nothing inside it remains available as separate terms.
    default:
      return LExprB::make(x::Str{ast::display(e)});
  }
}

}  // namespace corvane::latex
