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

void LinearTermKernel::push_add() {
  product_.active = false;
  steps_.push_back(Step{.op = Op::Add});
  grow(2);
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

bool LinearTermKernel::push_dict_entry(const EvalValue& dict) {
  product_.active = false;
  const DictValue* d = dict.get_if<ValueKind::Dict>();
  std::optional<DirectDictEntries> direct = d == nullptr ? std::nullopt : DirectDictEntries::of(*d);
  if (!direct) return false;
  dicts_.push_back(*direct);
  steps_.push_back(Step{.op = Op::DictEntry, .a = static_cast<std::uint32_t>(dicts_.size() - 1), .b = 1});
  grow(1);
  return true;
}

bool LinearTermKernel::read_dict_entry(const DirectDictEntries& dict, Operand& key) {
  // Only an integer reads as itself; any other key converts the general
  // way first.
  if (key.kind != Operand::Kind::Number || key.is_float) return false;
  const auto entry = dict.entry(std::bit_cast<std::int64_t>(key.bits));
  if (!entry) return false;
  if (const auto* id = std::get_if<DecisionVarId>(&*entry)) {
    key.kind = Operand::Kind::Variable;
    key.id = *id;
    return true;
  }
  key.set_number(std::get<ast::Number>(*entry));
  return true;
}

bool LinearTermKernel::complete() const { return !starved_ && height_ == 1 && depth_ <= kMaxSubscripts + 1; }

bool LinearTermKernel::run_steps(const Number& argument, Operand& result, SumTerms* sums) const {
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
            return false;
          index[pos] = static_cast<std::uint64_t>(i);
          offset = offset * length + index[pos];
        }
        Operand& out = stack.at[top++];
        if (!source.direct) {
          if (!read_operand(array.call_element(model::IndexView(index.data(), s.b)), out)) return false;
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
      case Op::DictEntry:
        if (!read_dict_entry(dicts_[s.a], stack.at[top - 1])) return false;
        break;
      case Op::Multiply: {
        const Operand& rhs = stack.at[--top];
        if (!multiply(stack.at[top - 1], rhs)) return false;
        break;
      }
      case Op::Add: {
        const Operand& rhs = stack.at[--top];
        if (sums == nullptr || !add(stack.at[top - 1], rhs, *sums)) return false;
        break;
      }
    }
  }
  result = stack.at[0];
  return true;
}

std::optional<ArithmeticFunction::SumEntry> LinearTermKernel::entry_of(const Operand& out) {
  using K = Operand::Kind;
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
    case K::Sum:
      return std::nullopt;
  }
  return std::nullopt;
}

bool LinearTermKernel::add(Operand& lhs, const Operand& rhs, SumTerms& sums) {
  // As ArithmeticFunction::binary_op: two numbers fold; anything else is
  // the node assoc_op makes, AssocOp(Add, ...) with a sum on either side
  // spliced in and every other operand (a product included) as it is.
  using K = Operand::Kind;
  if (lhs.kind == K::Number && rhs.kind == K::Number) {
    auto folded = Number::apply_binary(lhs.number(), BinaryNumericOp::Add, rhs.number());
    if (!folded.ok()) return false;
    lhs.set_number(folded.value());
    return true;
  }
  // The operands of a sum made in the right operand's steps lie after
  // those of one made in the left's.
  const auto begin_of = [](const Operand& o) { return static_cast<std::uint32_t>(o.bits); };
  const auto end_of = [](const Operand& o) { return static_cast<std::uint32_t>(o.second.value); };
  const std::uint32_t added = (lhs.kind == K::Sum ? 0 : 1) + (rhs.kind == K::Sum ? 0 : 1);
  if (sums.count + added > kMaxSumTerms) return false;
  std::uint32_t begin = sums.count;
  if (lhs.kind == K::Sum) {
    begin = begin_of(lhs);
    if (end_of(lhs) != (rhs.kind == K::Sum ? begin_of(rhs) : sums.count)) return false;
  }
  if (rhs.kind == K::Sum) {
    if (end_of(rhs) != sums.count) return false;
    if (lhs.kind != K::Sum) {
      // The left operand goes before the right's operands.
      begin = begin_of(rhs);
      for (std::uint32_t k = sums.count; k > begin; --k) sums.at[k] = sums.at[k - 1];
      sums.at[begin] = lhs;
      ++sums.count;
    }
  } else {
    if (lhs.kind != K::Sum) sums.at[sums.count++] = lhs;
    sums.at[sums.count++] = rhs;
  }
  lhs.kind = K::Sum;
  lhs.bits = begin;
  lhs.second = DecisionVarId(sums.count);
  return true;
}

bool LinearTermKernel::add_to(const Number& argument, ArithmeticFunction& acc) const {
  const auto add_entry = [&acc](const AF::SumEntry& e) {
    if (!acc.append_sum_entry(e)) acc.add_leaf_in_place(e.node());
  };
  if (product_.active) {
    const auto* k = std::get_if<std::int64_t>(&argument.value());
    if (k != nullptr && *k >= 0 && static_cast<std::uint64_t>(*k) < product_.length) {
      add_entry(product_term(static_cast<std::uint64_t>(*k)));
      return true;
    }
  }
  union Sums {
    Sums() {}
    SumTerms terms;
  } sums;
  sums.terms.count = 0;
  Operand out;
  if (!run_steps(argument, out, &sums.terms)) return false;
  if (out.kind != Operand::Kind::Sum) {
    const std::optional<AF::SumEntry> e = entry_of(out);
    if (!e) return false;
    add_entry(*e);
    return true;
  }
  // Every operand an entry, or the general path takes the element.
  std::array<std::optional<AF::SumEntry>, kMaxSumTerms> entries;
  const auto begin = static_cast<std::uint32_t>(out.bits);
  const auto end = static_cast<std::uint32_t>(out.second.value);
  for (std::uint32_t k = begin; k < end; ++k) {
    entries[k - begin] = entry_of(sums.terms.at[k]);
    if (!entries[k - begin]) return false;
  }
  if (std::vector<AF::SumEntry>* buffer = acc.sum_entries()) {
    for (std::uint32_t k = 0; k < end - begin; ++k) buffer->push_back(*entries[k]);
    return true;
  }
  // The first element: added as the node the general path makes of it.
  std::vector<AF> operands;
  operands.reserve(end - begin);
  for (std::uint32_t k = 0; k < end - begin; ++k) operands.push_back(entries[k]->node());
  acc.add_in_place(AF::assoc(AssocOpKind::Add, std::move(operands)));
  return true;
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
    case K::Sum:
      return false;
  }
  return false;
}

}  // namespace corvane::compiler
