// The loop over a left-nested chain of scalar numeric operators. A chain
// of 10^6 levels is walked into a list once, so its depth costs no C stack;
// the values and failures are those of the nested evaluation, whose order
// (left operand, right operand, operator, per level) the loop keeps.
#include "corvane_zelqa_compiler/eval/operator_chain.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_ast/children.h"
#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_typing/evidence_record.h"
#include "corvane_zelqa_compiler/eval/body_program.h"
#include "corvane_zelqa_compiler/eval/eval_nodes.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "corvane_zelqa_compiler/operations/binary_numeric.h"

namespace corvane::compiler::eval_nodes {

namespace {

using ast::node::OverloadedBinaryNumeric;

// Right operands larger than this are evaluated the general way. A small
// operand (a name, a literal, an element of a resolved array) gains most
// from running as steps over resolved names; for a larger one, making its
// steps (their lists are allocated per operand) costs about what the
// general evaluation saves, measured on `e + c[i] * x[i]`. The bound also
// keeps the body program's recursive emission shallow.
constexpr std::size_t kOperandNodes = 4;
// Data names the chain resolves once; a chain over more distinct names
// looks the others up per operand, as the general path does.
constexpr std::size_t kChainNames = 32;

bool scalar_operator(const OverloadedBinaryNumeric& n) {
  const auto* typed = ast::get_if<ast::WithTypeAndDictionary>(&n.ext);
  const auto* dict = typed == nullptr ? nullptr : typing::evidence_record<typing::BinaryNumericDict>(typed->dictionary);
  return dict != nullptr && std::holds_alternative<typing::binary_numeric_dict::Scalar>(dict->v);
}

const OverloadedBinaryNumeric* scalar_operator_node(const ast::LExpr& e) {
  const auto* n = e.inner.dyn<OverloadedBinaryNumeric>();
  return n != nullptr && scalar_operator(*n) ? n : nullptr;
}

// A value that holds no part of the tree that made it (the kinds a scalar
// operand takes), so a body program's value is the operand's.
bool plain_scalar(const EvalValue& v) {
  switch (v.kind()) {
    case ValueKind::Constant:
    case ValueKind::Function:
    case ValueKind::Neutral:
      return true;
    default:
      return false;
  }
}

// The right operands of one chain: each runs as a body program without
// bound variables over the data names met so far, resolved once for the
// chain (placeholder data and decision variables do not change during an
// evaluation); other names are looked up per operand.
class ChainOperands {
 public:
  explicit ChainOperands(const Compiler& c) : c_(c) {}

  EvalResult<EvalValue> eval(const ast::LExpr& e) {
    if (std::optional<EvalValue> v = direct(e)) [[likely]]
      return std::move(*v);
    return eval_expr_traced(c_, e);
  }

 private:
  std::optional<EvalValue> direct(const ast::LExpr& e) {
    if (!resolve_names(e)) return std::nullopt;
    std::optional<BodyProgram> program = BodyProgram::compile(e, 0, names_);
    if (!program) return std::nullopt;
    std::optional<EvalValue> v = program->run(c_, BoundSlots{}, names_);
    if (!v || !plain_scalar(*v)) return std::nullopt;
    return v;
  }

  bool known(Symbol name) const {
    for (const ResolvedName& r : names_)
      if (r.name == name) return true;
    for (Symbol s : other_names_)
      if (s == name) return true;
    return false;
  }

  // Resolves the operand's new free names; false when it is too large.
  bool resolve_names(const ast::LExpr& e) {
    todo_.clear();
    todo_.push_back(&e);
    std::size_t seen = 0;
    while (!todo_.empty()) {
      const ast::Expr& x = todo_.back()->inner;
      todo_.pop_back();
      if (++seen > kOperandNodes) return false;
      if (const auto* v = x.dyn<ast::node::FVar>();
          v != nullptr && names_.size() + other_names_.size() < kChainNames && !known(v->name)) {
        if (std::optional<EvalValue> value = data_name_value(c_, v->name)) {
          names_.push_back(ResolvedName{v->name, std::move(*value)});
        } else {
          other_names_.push_back(v->name);
        }
      }
      ast::append_children(x, todo_);
    }
    return true;
  }

  const Compiler& c_;
  std::vector<ResolvedName> names_;
  std::vector<Symbol> other_names_;
  std::vector<const ast::LExpr*> todo_;
};

// The frames the nested calls add on the way out from level `k` to the
// chain's top: levels k, k - 1, ..., 1 (the top's own frame is its caller's).
[[gnu::noinline, gnu::cold]] void add_level_frames(CompileError& error, const std::vector<const ast::LExpr*>& levels,
                                                   std::size_t k) {
  for (std::size_t j = k; j >= 1; --j) error.push(compiler_frame::EvalExpr{*levels[j]});
}

// acc + rhs where acc is a function and rhs a settled scalar, unless both
// are constants (which fold through the general case): the operand goes
// into the sum where it lies. Converting rhs cannot fail for these kinds.
bool add_where_it_lies(EvalValue& acc, EvalValue& rhs) {
  auto* f = std::get_if<ArithmeticFunction>(&acc.variant());
  if (f == nullptr) return false;
  if (const ArithmeticFunction* r = rhs.get_if<ValueKind::Function>()) {
    if (f->as_constant() != nullptr && r->as_constant() != nullptr) return false;
    if (f->add_leaf_in_place(*r)) return true;
    f->add_in_place(std::move(std::get<ArithmeticFunction>(rhs.variant())));
    return true;
  }
  if (const ast::Number* r = rhs.get_if<ValueKind::Constant>()) {
    if (f->as_constant() != nullptr) return false;
    f->add_in_place(ArithmeticFunction::constant(*r));
    return true;
  }
  return false;
}

}  // namespace

bool starts_numeric_chain(const OverloadedBinaryNumeric& n) {
  return !reference_evaluation() && scalar_operator_node(n.lhs) != nullptr && scalar_operator(n);
}

EvalResult<EvalValue> eval_numeric_chain(const Compiler& c, const OverloadedBinaryNumeric& n) {
  // nodes[k] is level k (0 the top); levels[k] its located expression, the
  // left operand of level k - 1.
  std::vector<const OverloadedBinaryNumeric*> nodes{&n};
  std::vector<const ast::LExpr*> levels{nullptr};
  for (const OverloadedBinaryNumeric* lower = scalar_operator_node(n.lhs); lower != nullptr;
       lower = scalar_operator_node(nodes.back()->lhs)) {
    levels.push_back(&nodes.back()->lhs);
    nodes.push_back(lower);
  }
  std::size_t k = nodes.size() - 1;
  EvalResult<EvalValue> acc = eval_expr_traced(c, nodes[k]->lhs);
  if (!acc.ok()) {
    add_level_frames(acc.error(), levels, k);
    return acc;
  }
  ChainOperands operands(c);
  for (;; --k) {
    const OverloadedBinaryNumeric& level = *nodes[k];
    EvalResult<EvalValue> rhs = operands.eval(level.rhs);
    if (!rhs.ok()) {
      add_level_frames(rhs.error(), levels, k);
      return rhs;
    }
    if (level.op.inner != ast::BinaryNumericOp::Add || !add_where_it_lies(acc.value(), rhs.value())) {
      acc = eval_binary_numeric_scalar(std::move(acc).value(), std::move(rhs).value(), level.op.inner);
      if (!acc.ok()) {
        add_level_frames(acc.error(), levels, k);
        return acc;
      }
    }
    if (k == 0) return acc;
  }
}

}  // namespace corvane::compiler::eval_nodes
