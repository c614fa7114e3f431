// The steps of a linear term and their run over one element.
#include "corvane_zelqa_compiler/operations/linear_term_kernel.h"

#include <array>

#include "corvane_ast/number_arithmetic.h"
#include "corvane_model/element_fn.h"

namespace corvane::compiler {

namespace {

using AF = ArithmeticFunction;

}  // namespace

std::optional<LinearTermKernel::Operand> LinearTermKernel::operand_of(const EvalValue& v) {
  if (const Number* n = v.get_if<ValueKind::Constant>()) return number(*n);
  const AF* f = v.get_if<ValueKind::Function>();
  if (f == nullptr) return std::nullopt;
  // A constant function takes other conversions than a number (as a
  // subscript, for one), so it is left to the general path.
  const DecisionVarId* id = f->as_dec_var();
  if (id == nullptr) return std::nullopt;
  return Operand{Operand::Kind::Variable, false, *id, Number(std::int64_t{0})};
}

void LinearTermKernel::grow(std::uint32_t popped) {
  if (height_ < popped) {
    starved_ = true;
    return;
  }
  height_ = height_ - popped + 1;
  depth_ = std::max(depth_, height_);
}

bool LinearTermKernel::push_value(const EvalValue& v) {
  std::optional<Operand> o = operand_of(v);
  if (!o) return false;
  values_.push_back(*o);
  steps_.push_back(Step{.op = Op::Value, .a = static_cast<std::uint32_t>(values_.size() - 1)});
  grow(0);
  return true;
}

void LinearTermKernel::push_argument() {
  steps_.push_back(Step{.op = Op::Argument});
  grow(0);
}

void LinearTermKernel::push_element(const TensorValue& array, std::uint32_t subscripts) {
  arrays_.push_back(&array);
  steps_.push_back(Step{.op = Op::Element, .a = static_cast<std::uint32_t>(arrays_.size() - 1), .b = subscripts});
  if (subscripts != array.ndim() || subscripts > kMaxSubscripts) starved_ = true;
  grow(subscripts);
}

void LinearTermKernel::push_multiply() {
  steps_.push_back(Step{.op = Op::Multiply});
  grow(2);
}

bool LinearTermKernel::complete() const { return !starved_ && height_ == 1 && depth_ <= kMaxSubscripts + 1; }

std::optional<ArithmeticFunction::SumEntry> LinearTermKernel::term(const EvalValue& argument) const {
  // Left uninitialised: each slot is written before it is read, and
  // clearing the stack at every element cost more than the element.
  union Stack {
    Stack() {}
    Operand at[kMaxSubscripts + 1];
  } stack;
  std::size_t top = 0;
  for (const Step& s : steps_) {
    switch (s.op) {
      case Op::Value:
        stack.at[top++] = values_[s.a];
        break;
      case Op::Argument: {
        const Number* n = argument.get_if<ValueKind::Constant>();
        if (n == nullptr) return std::nullopt;
        stack.at[top++] = number(*n);
        break;
      }
      case Op::Element: {
        // As the general read: each subscript a natural number below its
        // axis length, then one call of the array's element function.
        const TensorValue& array = *arrays_[s.a];
        std::array<std::uint64_t, kMaxSubscripts> index;
        const std::size_t first = top - s.b;
        for (std::uint32_t pos = 0; pos < s.b; ++pos) {
          const Operand& sub = stack.at[first + pos];
          if (sub.kind != Operand::Kind::Number || !sub.number.is_integer()) return std::nullopt;
          const std::int64_t i = std::get<std::int64_t>(sub.number.value());
          if (i < 0 || static_cast<std::uint64_t>(i) >= array.shape()[pos]) return std::nullopt;
          index[pos] = static_cast<std::uint64_t>(i);
        }
        std::optional<Operand> element = operand_of(array.call_element(model::IndexView(index.data(), s.b)));
        if (!element) return std::nullopt;
        top = first;
        stack.at[top++] = *element;
        break;
      }
      case Op::Multiply: {
        // As ArithmeticFunction::binary_op: two numbers fold, a number and
        // a variable make the compact product; anything else is a node the
        // general path builds.
        const Operand rhs = stack.at[--top];
        Operand& lhs = stack.at[top - 1];
        using K = Operand::Kind;
        if (lhs.kind == K::Number && rhs.kind == K::Number) {
          auto folded = Number::apply_binary(lhs.number, BinaryNumericOp::Mul, rhs.number);
          if (!folded.ok()) return std::nullopt;
          lhs.number = folded.value();
        } else if (lhs.kind == K::Number && rhs.kind == K::Variable) {
          lhs = Operand{K::Scaled, false, rhs.id, lhs.number};
        } else if (lhs.kind == K::Variable && rhs.kind == K::Number) {
          lhs = Operand{K::Scaled, true, lhs.id, rhs.number};
        } else {
          return std::nullopt;
        }
        break;
      }
    }
  }
  const Operand& out = stack.at[0];
  switch (out.kind) {
    case Operand::Kind::Number:
      return AF::SumEntry::constant(out.number);
    case Operand::Kind::Variable:
      return AF::SumEntry::variable(out.id);
    case Operand::Kind::Scaled:
      // The compact product ArithmeticFunction::assoc_op makes of the two.
      return AF::SumEntry::scaled(AF::ScaledVar{out.number, out.id, out.variable_first});
  }
  return std::nullopt;
}

}  // namespace corvane::compiler
