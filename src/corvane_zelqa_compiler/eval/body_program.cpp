// Steps are emitted post-order, so operands are on the stack, in the
// evaluator's order, when their node's step runs. The body is at most a few
// dozen nodes (the closure checks its size first), so emit recurses.
#include "corvane_zelqa_compiler/eval/body_program.h"

#include <absl/container/inlined_vector.h>

#include <iterator>
#include <utility>

#include "corvane_typing/evidence_record.h"
#include "corvane_zelqa_compiler/eval/eval_nodes.h"
#include "corvane_zelqa_compiler/eval/ext_value.h"
#include "corvane_zelqa_compiler/operations/binary_numeric.h"
#include "corvane_zelqa_compiler/operations/comparison_eval.h"
#include "corvane_zelqa_compiler/operations/subscript_eval.h"
#include "corvane_zelqa_compiler/operations/unary_numeric.h"

namespace corvane::compiler {

namespace {

// Null when the extension carries no type and dictionary or when no evidence of type R is found,
// and compile then refuses the body. The pointer is borrowed and ends up in a Step, so the
// evidence must stay alive for as long as the program is run.
template <class R>
const R* record_of(const ast::Extension& ext) {
  const auto* typed = ast::get_if<ast::WithTypeAndDictionary>(&ext);
  return typed == nullptr ? nullptr : typing::evidence_record<R>(typed->dictionary);
}

// Values kept inline on the stack of a run; deeper bodies reserve once.
constexpr std::size_t kInlineValues = 8;

}  // namespace

std::optional<BodyProgram> BodyProgram::compile(const ast::LExpr& body, std::uint64_t count,
                                                std::span<const ResolvedName> names) {
  // A refused node leaves the steps and constants of earlier nodes in p; returning nothing drops
  // them together, so no half-built program gets out.
  BodyProgram p;
  if (!p.emit(body, count, names, 0)) return std::nullopt;
  return p;
}

// For `x + y * z` at height 0, x is emitted at 0, the product at 1, y at 1 and z at 2, so depth_
// becomes 3: all three values lie on the stack before the multiplication. The heights must match
// what run holds, which reserves its stack from depth_.
bool BodyProgram::emit(const ast::LExpr& e, std::uint64_t count, std::span<const ResolvedName> names,
                       std::uint32_t height) {
  namespace node = ast::node;
  const ast::Expr& x = e.inner;
  const auto push = [&](Step s) {
    steps_.push_back(std::move(s));
    return true;
  };
  // Every node leaves one value; its operands sit above `height` meanwhile.
  depth_ = std::max(depth_, height + 1);
  switch (x.kind()) {
    case ast::ExprKind::Literal: {
      // A literal that fails to evaluate refuses the whole body, which leaves the failure to the
      // general path.
      EvalResult<EvalValue> v = eval_nodes::literal(x.as<node::Literal>());
      if (!v.ok()) return false;
      constants_.push_back(std::move(v).value());
      return push(Step{.op = Op::Constant, .a = static_cast<std::uint32_t>(constants_.size() - 1)});
    }
    case ast::ExprKind::Ext: {
      const auto* stored = dynamic_cast<const ValueExtNode*>(x.as<node::Ext>().value.get());
      if (stored == nullptr) return false;
      constants_.push_back(stored->value());
      return push(Step{.op = Op::Constant, .a = static_cast<std::uint32_t>(constants_.size() - 1)});
    }
    case ast::ExprKind::BVar: {
      const ast::BoundVar& var = x.as<node::BVar>().index;
      // No node accepted here opens another binder, so index 0 is the lambda's own. With count 2,
      // offsets 0 and 1 pass and 2 is refused.
      if (var.binder_index != 0 || var.var_offset >= count) return false;
      return push(Step{.op = Op::Bound, .a = static_cast<std::uint32_t>(var.var_offset)});
    }
    case ast::ExprKind::FVar: {
      const Symbol name = x.as<node::FVar>().name;
      // The step keeps the position in `names`, not the value, so run and the kernels must be
      // given the same list in the same order. The first entry wins if a name occurs twice.
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k].name == name) return push(Step{.op = Op::Name, .a = static_cast<std::uint32_t>(k)});
      }
      // An unlisted name does not refuse the body: each run looks it up again, and only the
      // kernels turn it down.
      return push(Step{.op = Op::Lookup, .symbol = name});
    }
    case ast::ExprKind::Sig:
      // The signature was checked when the tree was typed.
      return emit(x.as<node::Sig>().body, count, names, height);
    case ast::ExprKind::OverloadedUnaryNumeric: {
      const auto& n = x.as<node::OverloadedUnaryNumeric>();
      const auto* dict = record_of<typing::UnaryNumericDict>(n.ext);
      if (dict == nullptr || !emit(n.arg, count, names, height)) return false;
      return push(Step{.op = Op::Unary, .unary_op = n.op.inner, .unary = dict});
    }
    case ast::ExprKind::OverloadedBinaryNumeric: {
      const auto& n = x.as<node::OverloadedBinaryNumeric>();
      const auto* dict = record_of<typing::BinaryNumericDict>(n.ext);
      // The right side is emitted one higher because the left side's value already lies below it;
      // run relies on this order to find the left side at operand(1).
      if (dict == nullptr || !emit(n.lhs, count, names, height) || !emit(n.rhs, count, names, height + 1))
        return false;
      // Two scalars: the evidence's case is known now, not per element.
      const bool scalar = std::holds_alternative<typing::binary_numeric_dict::Scalar>(dict->v);
      return push(Step{.op = scalar ? Op::BinaryScalar : Op::Binary, .binary_op = n.op.inner, .binary = dict});
    }
    case ast::ExprKind::OverloadedComparison: {
      const ast::Comparison& cmp = x.as<node::OverloadedComparison>().comparison;
      // A missing stage refuses the body, but a stage holding something other than a lowered
      // comparison compiles with `lowered` null. The two must stay apart, since family_row_kernel
      // accepts a comparison only when that pointer is null.
      const auto* stage = record_of<typing::ComparisonStageDict>(cmp.ext);
      if (stage == nullptr || !emit(cmp.lhs, count, names, height) || !emit(cmp.rhs, count, names, height + 1))
        return false;
      return push(Step{.op = Op::Compare,
                       .comparison_op = cmp.op.inner,
                       .lowered = std::get_if<typing::LoweredComparisonDict>(&stage->v)});
    }
    case ast::ExprKind::Subscript: {
      const auto& n = x.as<node::Subscript>();
      const auto* dict = record_of<typing::SubscriptDict>(n.ext);
      if (dict == nullptr) return false;
      const auto subscripts = static_cast<std::uint32_t>(n.subscripts.inner.size());
      // A subject the application resolved is read where it lies: it is
      // not pushed, and a read that names one element copies nothing of it.
      std::optional<std::uint32_t> resolved;
      // Only a bare name qualifies. A name wrapped in a signature, or one not in the list, goes
      // through emit and is pushed below its subscripts.
      if (const auto* subject = n.body.inner.dyn<node::FVar>()) {
        for (std::size_t k = 0; k < names.size() && !resolved; ++k)
          if (names[k].name == subject->name) resolved = static_cast<std::uint32_t>(k);
      }
      // At height 1 with two subscripts, a pushed subject takes the first place and the subscripts
      // are emitted at 2 and 3; a resolved subject takes none, so they are emitted at 1 and 2.
      std::uint32_t level = height;
      if (!resolved) {
        if (!emit(n.body, count, names, level)) return false;
        ++level;
      }
      for (const ast::LExpr& s : n.subscripts.inner) {
        if (!emit(s, count, names, level)) return false;
        ++level;
      }
      if (resolved) return push(Step{.op = Op::SubscriptName, .a = *resolved, .b = subscripts, .subscript = dict});
      return push(Step{.op = Op::Subscript, .b = subscripts, .subscript = dict});
    }
    default:
      return false;
  }
}

// The steps are walked in run's order, so a kernel receives operands before their operator. One
// refused step gives up the kernel as a whole, while the program itself stays usable through run.
template <class Kernel, class Other>
std::optional<Kernel> BodyProgram::lower_steps(Kernel k, std::span<const ResolvedName> names, Other other) const {
  for (const Step& s : steps_) {
    switch (s.op) {
      case Op::Constant:
        if (!k.push_value(constants_[s.a])) return std::nullopt;
        break;
      case Op::Name:
        if (!k.push_value(names[s.a].value)) return std::nullopt;
        break;
      case Op::SubscriptName: {
        const EvalValue& subject = names[s.a].value;
        // The subscripts' own steps are already in the kernel here, so `other` has only the read
        // itself to add or refuse.
        if (!reads_tensor_element(*s.subscript, subject, s.b)) {
          if (!other(k, s)) return std::nullopt;
          break;
        }
        k.push_element(*subject.get_if<ValueKind::Tensor>(), s.b);
        break;
      }
      default:
        if (!other(k, s)) return std::nullopt;
    }
  }
  if (!k.complete()) return std::nullopt;
  return k;
}

// With scalar evidence, `3 * i + 2` becomes push_value(3), push_argument, push_multiply,
// push_value(2), push_add.
std::optional<LinearTermKernel> BodyProgram::linear_term_kernel(std::span<const ResolvedName> names) const {
  return lower_steps(LinearTermKernel(), names, [names](LinearTermKernel& k, const Step& s) {
    switch (s.op) {
      case Op::SubscriptName:
        // A dictionary's entry by one key, found where it lies.
        return s.subscript->kind == typing::SubscriptDict::Kind::Dict && s.b == 1 &&
               k.push_dict_entry(names[s.a].value);
      case Op::Bound:
        if (s.a != 0) return false;
        k.push_argument();
        return true;
      case Op::BinaryScalar:
        if (s.binary_op == ast::BinaryNumericOp::Add) {
          k.push_add();
          return true;
        }
        if (s.binary_op != ast::BinaryNumericOp::Mul) return false;
        k.push_multiply();
        return true;
      default:
        // Named values are looked up, and other operators dispatch, at
        // each element.
        return false;
    }
  });
}

// With c and x resolved tensors and no lowered evidence, `lambda i, j: c[i] <= x[j]` becomes
// push_item(0), push_element(c, 1), push_item(1), push_element(x, 1), push_compare.
std::optional<FamilyRowKernel> BodyProgram::family_row_kernel(std::span<const ResolvedName> names) const {
  return lower_steps(FamilyRowKernel(), names, [](FamilyRowKernel& k, const Step& s) {
    switch (s.op) {
      case Op::Bound:
        k.push_item(s.a);
        return true;
      case Op::BinaryScalar:
        // The kernel decides which operators a row admits, whereas linear_term_kernel makes that
        // choice in its own callback.
        return k.push_binary(s.binary_op);
      case Op::Compare:
        // A comparison with evidence decides a boolean, which is no row.
        if (s.lowered != nullptr) return false;
        k.push_compare();
        return true;
      default:
        // Named values are looked up, and other operators dispatch, at
        // each element.
        return false;
    }
  });
}

std::optional<EvalValue> BodyProgram::run(const Compiler& c, BoundSlots slots,
                                          std::span<const ResolvedName> names) const {
  absl::InlinedVector<EvalValue, kInlineValues> stack;
  if (depth_ > kInlineValues) stack.reserve(depth_);
  // The value `k` places below the top.
  const auto operand = [&stack](std::size_t k) -> EvalValue& { return stack[stack.size() - 1 - k]; };
  // Replaces the top `n` values (the operands, moved into the step's
  // evaluator) by the step's outcome; false on a failure.
  const auto finish = [&stack](std::size_t n, EvalResult<EvalValue> r) {
    // The step's evaluator has already run, its outcome being an argument of this call, so what is
    // erased is spent. Popping before pushing keeps the stack within depth_.
    stack.erase(stack.end() - static_cast<std::ptrdiff_t>(n), stack.end());
    if (!r.ok()) return false;
    stack.push_back(std::move(r).value());
    return true;
  };
  for (const Step& s : steps_) {
    switch (s.op) {
      case Op::Constant:
        stack.push_back(constants_[s.a]);
        break;
      case Op::Bound: {
        // The first form that is filled wins: one, then items, then many. An empty `items` counts
        // as not given, and an offset past the end stops the run without a value instead of
        // reading out of range.
        if (slots.one != nullptr) {
          if (s.a != 0) return std::nullopt;
          stack.push_back(*slots.one);
        } else if (!slots.items.empty()) {
          if (s.a >= slots.items.size()) return std::nullopt;
          stack.push_back(slots.items[s.a]);
        } else {
          if (s.a >= slots.many.size()) return std::nullopt;
          stack.push_back(slots.many[s.a].value);
        }
        break;
      }
      case Op::Name:
        stack.push_back(names[s.a].value);
        break;
      case Op::Lookup: {
        EvalResult<EvalValue> v = eval_nodes::fvar(c, s.symbol);
        if (!v.ok()) return std::nullopt;
        stack.push_back(std::move(v).value());
        break;
      }
      case Op::Unary:
        if (!finish(1, eval_overloaded_unary_numeric(*s.unary, s.unary_op, std::move(operand(0)))))
          return std::nullopt;
        break;
      case Op::Binary:
        if (!finish(2, eval_binary_numeric(*s.binary, s.binary_op, std::move(operand(1)), std::move(operand(0)))))
          return std::nullopt;
        break;
      case Op::BinaryScalar:
        if (!finish(2, eval_binary_numeric_scalar(std::move(operand(1)), std::move(operand(0)), s.binary_op)))
          return std::nullopt;
        break;
      case Op::Compare:
        if (!finish(2, eval_comparison(std::move(operand(1)), std::move(operand(0)), s.comparison_op, s.lowered)))
          return std::nullopt;
        break;
      case Op::SubscriptName: {
        const EvalValue& subject = names[s.a].value;
        // The span points into the stack itself, so nothing may be pushed or erased until finish
        // takes the operands off.
        const std::span<EvalValue> subscripts(stack.end() - s.b, stack.end());
        std::optional<EvalResult<EvalValue>> element = read_element_in_place(*s.subscript, subject, subscripts);
        // The general evaluator is handed the same subscripts, so an in-place read that declines
        // must have left them intact.
        if (!element) {
          element = eval_subscript(*s.subscript, subject,
                                   std::vector<EvalValue>(std::make_move_iterator(subscripts.begin()),
                                                          std::make_move_iterator(subscripts.end())));
        }
        if (!finish(s.b, std::move(*element))) return std::nullopt;
        break;
      }
      case Op::Subscript: {
        // With b = 2 the stack ends in subject, s0, s1: `first` is at s0, the subject is just
        // before it, and finish removes 3 values. Both moves must precede finish, whose erase
        // invalidates the iterator.
        const auto first = stack.end() - s.b;
        std::vector<EvalValue> subscripts(std::make_move_iterator(first), std::make_move_iterator(stack.end()));
        EvalValue subject = std::move(*(first - 1));
        if (!finish(s.b + 1, eval_subscript(*s.subscript, std::move(subject), std::move(subscripts))))
          return std::nullopt;
        break;
      }
    }
  }
  // A compiled body leaves exactly one value; a program without steps leaves none and so gives no
  // result.
  if (stack.size() != 1) return std::nullopt;
  return std::move(stack.back());
}

}  // namespace corvane::compiler
