// The steps of a family's row and their run over one element's items.
#include "corvane_zelqa_compiler/operations/family_row_kernel.h"

#include <array>
#include <cmath>
#include <memory>
#include <type_traits>

#include "corvane_ast/number_arithmetic.h"
#include "corvane_model/element_fn.h"
#include "corvane_zelqa_compiler/values/direct_elements.h"

namespace corvane::compiler {

namespace {

// A number that is finite, or a variable (a function that is one decision
// variable), as a side; false for any other value. A constant function
// takes other conversions than a number (as a subscript, for one), and a
// non-finite number fails its conversion, so both are left to the general
// path.
bool read_side(const EvalValue& v, RowSide& out) {
  if (const ast::Number* n = v.get_if<ValueKind::Constant>()) {
    if (!n->is_integer() && !std::isfinite(std::get<double>(n->value()))) return false;
    out.kind = RowSide::Kind::Number;
    out.number = *n;
    return true;
  }
  const ArithmeticFunction* f = v.get_if<ValueKind::Function>();
  if (f == nullptr) return false;
  const DecisionVarId* id = f->as_dec_var();
  if (id == nullptr) return false;
  out.kind = RowSide::Kind::Variable;
  out.first = *id;
  return true;
}

// As ArithmeticFunction::binary_op on the sides' values: two numbers fold
// by Number arithmetic; two variables added or subtracted are the Add or
// Sub node of the two. Anything else is a tree this kernel does not make.
bool combine(RowSide& lhs, const RowSide& rhs, ast::BinaryNumericOp op) {
  using K = RowSide::Kind;
  if (lhs.kind == K::Number && rhs.kind == K::Number) {
    auto folded = Number::apply_binary(lhs.number, op, rhs.number);
    if (!folded.ok()) return false;
    const Number n = folded.value();
    if (!n.is_integer() && !std::isfinite(std::get<double>(n.value()))) return false;
    lhs.number = n;
    return true;
  }
  if (lhs.kind != K::Variable || rhs.kind != K::Variable) return false;
  if (op != ast::BinaryNumericOp::Add && op != ast::BinaryNumericOp::Sub) return false;
  lhs.kind = K::Pair;
  lhs.second = rhs.first;
  lhs.second_sign = op == ast::BinaryNumericOp::Add ? 1.0 : -1.0;
  return true;
}

}  // namespace

void FamilyRowKernel::grow(std::uint32_t popped) {
  if (height_ < popped || compared_) {
    starved_ = true;
    return;
  }
  height_ = height_ - popped + 1;
  depth_ = std::max(depth_, height_);
}

bool FamilyRowKernel::push_value(const EvalValue& v) {
  RowSide side;
  if (!read_side(v, side)) return false;
  values_.push_back(side);
  steps_.push_back(Step{.op = Op::Value, .a = static_cast<std::uint32_t>(values_.size() - 1)});
  grow(0);
  return true;
}

void FamilyRowKernel::push_item(std::uint32_t k) {
  steps_.push_back(Step{.op = Op::Item, .a = k});
  grow(0);
}

void FamilyRowKernel::push_element(const TensorValue& array, std::uint32_t subscripts) {
  arrays_.push_back(&array);
  const std::optional<DirectElements> direct = direct_elements(array);
  variable_runs_.push_back(direct ? direct->first_variable : std::nullopt);
  steps_.push_back(Step{.op = Op::Element, .a = static_cast<std::uint32_t>(arrays_.size() - 1), .b = subscripts});
  if (subscripts != array.ndim() || subscripts > kMaxSubscripts) starved_ = true;
  grow(subscripts);
  fuse_item_subscripts();
}

void FamilyRowKernel::fuse_item_subscripts() {
  if (starved_) return;
  const Step element = steps_.back();
  const std::uint32_t n = element.b;
  if (n == 0 || steps_.size() < n + 1) return;
  const std::size_t first = steps_.size() - 1 - n;
  for (std::size_t k = first; k < first + n; ++k)
    if (steps_[k].op != Op::Item) return;
  const auto at = static_cast<std::uint32_t>(element_items_.size());
  for (std::size_t k = first; k < first + n; ++k) element_items_.push_back(steps_[k].a);
  steps_.resize(first);
  steps_.push_back(Step{.op = Op::ItemElement, .a = element.a, .b = n, .c = at});
}

// The element of an ItemElement step, as its Item steps and the Element
// step after them would read it: each item a non-negative integer below
// its axis length (any other item, variable or not, is no subscript the
// element step takes), then the run's variable or one call of the
// element function.
bool FamilyRowKernel::item_element(const Step& s, std::span<const EvalValue> items, RowSide& out) const {
  const TensorValue& array = *arrays_[s.a];
  const std::uint64_t* dims = array.shape().data();
  std::array<std::uint64_t, kMaxSubscripts> index;
  std::uint64_t offset = 0;
  for (std::uint32_t pos = 0; pos < s.b; ++pos) {
    const std::uint32_t k = element_items_[s.c + pos];
    if (k >= items.size()) return false;
    const ast::Number* n = items[k].get_if<ValueKind::Constant>();
    if (n == nullptr) return false;
    const auto* i = std::get_if<std::int64_t>(&n->value());
    if (i == nullptr || *i < 0 || static_cast<std::uint64_t>(*i) >= dims[pos]) return false;
    index[pos] = static_cast<std::uint64_t>(*i);
    offset = offset * dims[pos] + index[pos];
  }
  if (const std::optional<DecisionVarId>& first = variable_runs_[s.a]) {
    out.kind = RowSide::Kind::Variable;
    out.first = DecisionVarId(first->value + offset);
    return true;
  }
  return read_side(array.call_element(model::IndexView(index.data(), s.b)), out);
}

bool FamilyRowKernel::push_binary(ast::BinaryNumericOp op) {
  if (op != ast::BinaryNumericOp::Add && op != ast::BinaryNumericOp::Sub && op != ast::BinaryNumericOp::Mul)
    return false;
  steps_.push_back(Step{.op = Op::Binary, .binary_op = op});
  grow(2);
  return true;
}

void FamilyRowKernel::push_compare() {
  steps_.push_back(Step{.op = Op::Compare});
  grow(2);
  compared_ = true;
}

bool FamilyRowKernel::complete() const { return !starved_ && compared_ && height_ == 1 && depth_ <= kMaxDepth; }

bool FamilyRowKernel::sides(std::span<const EvalValue> items, RowSide& lhs, RowSide& rhs) const {
  if (items.size() < least_items_) return false;
  // A slot's side is made when it is pushed: a row pushes a few, and making
  // all of them for every row cost more than the row's steps.
  union Slot {
    Slot() {}
    RowSide side;
  };
  static_assert(std::is_trivially_destructible_v<RowSide>);
  std::array<Slot, kMaxDepth> stack;
  std::size_t top = 0;
  for (const Step& s : steps_) {
    switch (s.op) {
      case Op::Value:
        std::construct_at(&stack[top++].side, values_[s.a]);
        break;
      case Op::Item:
        if (s.a >= items.size() || !read_side(items[s.a], *std::construct_at(&stack[top].side))) return false;
        ++top;
        break;
      case Op::Element: {
        // As the general read: each subscript a natural number below its
        // axis length, then one call of the array's element function.
        const TensorValue& array = *arrays_[s.a];
        std::array<std::uint64_t, kMaxSubscripts> index;
        top -= s.b;
        std::uint64_t offset = 0;
        for (std::uint32_t pos = 0; pos < s.b; ++pos) {
          const RowSide& sub = stack[top + pos].side;
          if (sub.kind != RowSide::Kind::Number || !sub.number.is_integer()) return false;
          const std::int64_t i = std::get<std::int64_t>(sub.number.value());
          if (i < 0 || static_cast<std::uint64_t>(i) >= array.shape()[pos]) return false;
          index[pos] = static_cast<std::uint64_t>(i);
          offset = offset * array.shape()[pos] + index[pos];
        }
        // The element function of a run would give the function of this
        // one variable, which reads as this side.
        if (const std::optional<DecisionVarId>& first = variable_runs_[s.a]) {
          RowSide& side = *std::construct_at(&stack[top++].side);
          side.kind = RowSide::Kind::Variable;
          side.first = DecisionVarId(first->value + offset);
          break;
        }
        if (!read_side(array.call_element(model::IndexView(index.data(), s.b)), *std::construct_at(&stack[top].side)))
          return false;
        ++top;
        break;
      }
      case Op::ItemElement:
        if (!item_element(s, items, *std::construct_at(&stack[top].side))) return false;
        ++top;
        break;
      case Op::Binary: {
        const RowSide& right = stack[--top].side;
        if (!combine(stack[top - 1].side, right, s.binary_op)) return false;
        break;
      }
      case Op::Compare:
        // Two numbers compare statically, which is no row of a family.
        if (stack[0].side.kind == RowSide::Kind::Number && stack[1].side.kind == RowSide::Kind::Number) return false;
        lhs = stack[0].side;
        rhs = stack[1].side;
        return true;
    }
  }
  return false;
}

}  // namespace corvane::compiler
