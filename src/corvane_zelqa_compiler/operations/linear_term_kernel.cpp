// The steps of a linear term and their run over one element.
#include "corvane_zelqa_compiler/operations/linear_term_kernel.h"

#include <array>
#include <bit>

#include "corvane_ast/number_arithmetic.h"
#include "corvane_model/element_fn.h"

namespace corvane::compiler {

namespace {

using AF = ArithmeticFunction;

}  // namespace

void LinearTermKernel::grow(std::uint32_t popped) {
  if (height_ < popped) {
    starved_ = true;
    return;
  }
  height_ = height_ - popped + 1;
  depth_ = std::max(depth_, height_);
}

bool LinearTermKernel::push_value(const EvalValue& v) {
  product_.active = false;
  Operand o{};
  if (!read_operand(v, o)) return false;
  values_.push_back(o);
  steps_.push_back(Step{.op = Op::Value, .a = static_cast<std::uint32_t>(values_.size() - 1)});
  grow(0);
  return true;
}

void LinearTermKernel::push_argument() {
  product_.active = false;
  steps_.push_back(Step{.op = Op::Argument});
  grow(0);
}

void LinearTermKernel::push_element(const TensorValue& array, std::uint32_t subscripts) {
  product_.active = false;
  arrays_.push_back(Source{&array, direct_elements(array)});
  steps_.push_back(Step{.op = Op::Element, .a = static_cast<std::uint32_t>(arrays_.size() - 1), .b = subscripts});
  if (subscripts != array.ndim() || subscripts > kMaxSubscripts) starved_ = true;
  grow(subscripts);
}

void LinearTermKernel::push_multiply() {
  steps_.push_back(Step{.op = Op::Multiply});
  grow(2);
  find_direct_product();
}

void LinearTermKernel::find_direct_product() {
  product_ = DirectProduct{};
  const auto read_of_argument = [&](std::size_t at) {
    return steps_[at].op == Op::Argument && steps_[at + 1].op == Op::Element && steps_[at + 1].b == 1;
  };
  if (starved_ || steps_.size() != 5 || !read_of_argument(0) || !read_of_argument(2)) return;
  const Source& lhs = arrays_[steps_[1].a];
  const Source& rhs = arrays_[steps_[3].a];
  if (!lhs.direct || !rhs.direct || lhs.array->ndim() != 1 || rhs.array->ndim() != 1) return;
  const bool variable_first = lhs.direct->first_variable.has_value();
  if (variable_first && rhs.direct->first_variable) {
    // Two variables: the pair AssocOp(Mul, [x_k, y_k]).
    product_ = DirectProduct{.active = true,
                             .pair = true,
                             .length = std::min(lhs.array->shape()[0], rhs.array->shape()[0]),
                             .first_variable = *lhs.direct->first_variable,
                             .second_variable = *rhs.direct->first_variable};
    return;
  }
  if (variable_first == rhs.direct->first_variable.has_value()) return;
  const DirectElements& numbers = variable_first ? *rhs.direct : *lhs.direct;
  const DirectElements& variables = variable_first ? *lhs.direct : *rhs.direct;
  product_ = DirectProduct{.active = true,
                           .variable_first = variable_first,
                           .length = std::min(lhs.array->shape()[0], rhs.array->shape()[0]),
                           .integers = numbers.integers,
                           .floats = numbers.floats,
                           .first_variable = *variables.first_variable};
}

bool LinearTermKernel::complete() const { return !starved_ && height_ == 1 && depth_ <= kMaxSubscripts + 1; }

std::optional<ArithmeticFunction::SumEntry> LinearTermKernel::run_steps(const Number& argument) const {
  using K = Operand::Kind;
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
      case Op::Argument:
        stack.at[top++].set_number(argument);
        break;
      case Op::Element: {
        // As the general read: each subscript a natural number below its
        // axis length, then one call of the array's element function.
        const Source& source = arrays_[s.a];
        const TensorValue& array = *source.array;
        std::array<std::uint64_t, kMaxSubscripts> index;
        std::uint64_t offset = 0;
        top -= s.b;
        for (std::uint32_t pos = 0; pos < s.b; ++pos) {
          const Operand& sub = stack.at[top + pos];
          const auto i = std::bit_cast<std::int64_t>(sub.bits);
          const std::uint64_t length = array.shape()[pos];
          if (sub.kind != K::Number || sub.is_float || i < 0 || static_cast<std::uint64_t>(i) >= length)
            return std::nullopt;
          index[pos] = static_cast<std::uint64_t>(i);
          offset = offset * length + index[pos];
        }
        Operand& out = stack.at[top++];
        if (!source.direct) {
          if (!read_operand(array.call_element(model::IndexView(index.data(), s.b)), out)) return std::nullopt;
          break;
        }
        // The element the call would make, computed where it lies.
        const DirectElements& direct = *source.direct;
        if (direct.first_variable) {
          out.kind = K::Variable;
          out.id = DecisionVarId(direct.first_variable->value + offset);
        } else if (!direct.floats.empty()) {
          out.kind = K::Number;
          out.is_float = true;
          out.bits = std::bit_cast<std::uint64_t>(direct.floats[offset]);
        } else {
          out.kind = K::Number;
          out.is_float = false;
          out.bits = std::bit_cast<std::uint64_t>(direct.integers[offset]);
        }
        break;
      }
      case Op::Multiply: {
        const Operand& rhs = stack.at[--top];
        if (!multiply(stack.at[top - 1], rhs)) return std::nullopt;
        break;
      }
    }
  }
  const Operand& out = stack.at[0];
  using Shape = AF::SumEntry::Shape;
  switch (out.kind) {
    case K::Number:
      return AF::SumEntry::from_bits(Shape::Constant, out.is_float, out.bits, DecisionVarId());
    case K::Variable:
      return AF::SumEntry::variable(out.id);
    case K::Scaled:
      // The compact product ArithmeticFunction::assoc_op makes of the two.
      return AF::SumEntry::from_bits(out.variable_first ? Shape::VariableFirst : Shape::CoefficientFirst,
                                     out.is_float, out.bits, out.id);
    case K::Pair:
      return AF::SumEntry::pair(out.id, out.second);
    case K::ScaledPair: {
      // A second id the entry cannot hold leaves the product to the
      // general path, whose sum then holds its node.
      if (out.second.value > AF::SumEntry::kMaxScaledPairId) return std::nullopt;
      const auto shape = static_cast<Shape>(static_cast<int>(Shape::PairCoefficientFirst) + out.position);
      return AF::SumEntry::scaled_pair(shape, out.is_float, out.bits, out.id, out.second);
    }
  }
  return std::nullopt;
}

bool LinearTermKernel::multiply(Operand& lhs, const Operand& rhs) {
  // As ArithmeticFunction::binary_op: two numbers fold, a number and a
  // variable make the compact product, and any other product the node
  // assoc_op makes, its operands' own products spliced in as the nodes
  // they stand for. Of those, a product of two variables, or of two and
  // one number, is a sum entry; anything else is left to the general path.
  using K = Operand::Kind;
  const auto scaled_pair = [&lhs](const Operand& number, std::uint8_t position, DecisionVarId first,
                                  DecisionVarId second) {
    lhs.kind = K::ScaledPair;
    lhs.is_float = number.is_float;
    lhs.bits = number.bits;
    lhs.position = position;
    lhs.id = first;
    lhs.second = second;
  };
  switch (lhs.kind) {
    case K::Number:
      if (rhs.kind == K::Number) {
        auto folded = Number::apply_binary(lhs.number(), BinaryNumericOp::Mul, rhs.number());
        if (!folded.ok()) return false;
        lhs.set_number(folded.value());
        return true;
      }
      if (rhs.kind == K::Variable) {
        lhs.kind = K::Scaled;
        lhs.variable_first = false;
        lhs.id = rhs.id;
        return true;
      }
      // c * (x * y) is [c, x, y].
      if (rhs.kind == K::Pair) {
        scaled_pair(lhs, 0, rhs.id, rhs.second);
        return true;
      }
      return false;
    case K::Variable:
      if (rhs.kind == K::Number) {
        lhs.kind = K::Scaled;
        lhs.variable_first = true;
        lhs.is_float = rhs.is_float;
        lhs.bits = rhs.bits;
        return true;
      }
      if (rhs.kind == K::Variable) {
        lhs.kind = K::Pair;
        lhs.second = rhs.id;
        return true;
      }
      // x * (c * y) is [x, c, y], x * (y * c) is [x, y, c].
      if (rhs.kind == K::Scaled) {
        scaled_pair(rhs, rhs.variable_first ? 2 : 1, lhs.id, rhs.id);
        return true;
      }
      return false;
    case K::Scaled:
      // (c * x) * y is [c, x, y], (x * c) * y is [x, c, y].
      if (rhs.kind == K::Variable) {
        scaled_pair(lhs, lhs.variable_first ? 1 : 0, lhs.id, rhs.id);
        return true;
      }
      return false;
    case K::Pair:
      // (x * y) * c is [x, y, c].
      if (rhs.kind == K::Number) {
        scaled_pair(rhs, 2, lhs.id, lhs.second);
        return true;
      }
      return false;
    case K::ScaledPair:
      return false;
  }
  return false;
}

}  // namespace corvane::compiler
