// Element-wise operator arrays and the sum read from their structure.
//
// The sum mirrors what the general fold does per element: the element's
// value is what ArithmeticFunction::binary_op makes of its operands level
// by level (two constants fold, a constant times a variable is the compact
// product, a sum splices the operand lists of sums), and adding it to the
// running sum is add_sum_element's add_leaf_in_place for a leaf, or the
// splice of a sum's operands. Once the running sum is a sum buffer, a
// spliced element's leaves are appended as entries: the buffer stands for
// the node the splice makes, with the same operands in the same order.
#include "corvane_zelqa_compiler/operations/elementwise_array.h"

#include <cstdint>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_model/array_shape.h"
#include "corvane_model/element_fn.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "corvane_zelqa_compiler/operations/binary_numeric.h"
#include "corvane_zelqa_compiler/values/direct_elements.h"

namespace corvane::compiler {

namespace {

using AF = ArithmeticFunction;
using ast::BinaryNumericOp;

class ElementwiseFn final : public model::ElementFn<EvalValue> {
 public:
  ElementwiseFn(BinaryNumericOp op, typing::BinaryNumericDictBox element, ElementwiseSide lhs, ElementwiseSide rhs)
      : op_(op), element_(std::move(element)), lhs_(std::move(lhs)), rhs_(std::move(rhs)) {}

  // A chain of a million nested element-wise arrays reads an element by a
  // million nested calls, so the frame a call keeps while the array side's
  // element is computed holds nothing but that element: the operator runs
  // out of line. A scalar side is a copy, so the array side's element may
  // come first, as the broadcast computed it.
  EvalValue call(model::IndexView index) const override {
    model::check_element_call_stack();
    if (!lhs_.array) return with_scalar_left(rhs_.array->element_fn()->call(index));
    if (!rhs_.array) return with_scalar_right(lhs_.array->element_fn()->call(index));
    return with_left(lhs_.array->element_fn()->call(index), index);
  }

  BinaryNumericOp op() const { return op_; }
  const typing::BinaryNumericDict& element() const { return *element_; }
  const ElementwiseSide& lhs() const { return lhs_; }
  const ElementwiseSide& rhs() const { return rhs_; }

 private:
  [[gnu::noinline]] EvalValue apply(EvalValue a, EvalValue b) const {
    EvalResult<EvalValue> r = eval_binary_numeric(*element_, op_, std::move(a), std::move(b));
    if (r.ok()) return std::move(r).value();
    return error_value(std::move(r).error());
  }
  [[gnu::noinline]] EvalValue with_scalar_left(EvalValue b) const { return apply(*lhs_.scalar, std::move(b)); }
  [[gnu::noinline]] EvalValue with_scalar_right(EvalValue a) const { return apply(std::move(a), *rhs_.scalar); }
  [[gnu::noinline]] EvalValue with_left(EvalValue a, model::IndexView index) const {
    return apply(std::move(a), rhs_.array->element_fn()->call(index));
  }

  const BinaryNumericOp op_;
  const typing::BinaryNumericDictBox element_;
  const ElementwiseSide lhs_;
  const ElementwiseSide rhs_;
};

// Element-wise arrays nested deeper than this are summed the general way,
// so that reading their structure stays a short recursion.
constexpr std::size_t kMaxNesting = 64;

// What an element's value is, the same for every element: a constant, a
// variable, a compact product or a sum of leaves.
enum class Form : std::uint8_t { Constant, Variable, Scaled, Sum };

// The steps that compute one element's leaves at a row-major position,
// post-order; each operand's leaves lie together at the end of the list, so
// a sum that is not folded needs no step of its own work.
class ElementProgram {
 public:
  static std::optional<ElementProgram> compile(const ElementwiseFn& fn) {
    ElementProgram p;
    std::optional<Form> form = p.emit(fn, 0);
    if (!form) return std::nullopt;
    p.form_ = *form;
    return p;
  }

  Form form() const { return form_; }
  std::size_t leaves() const { return leaves_; }

  // The leaves of the element at row-major position `p`, into `out`.
  void run(std::uint64_t p, std::vector<AF>& out) const {
    out.clear();
    for (const Step& s : steps_) {
      switch (s.kind) {
        case Step::Kind::Variable:
          out.push_back(AF::dec_var(DecisionVarId(s.first.value + p)));
          break;
        case Step::Kind::Integer:
          out.push_back(AF::constant(Number(s.integers[p])));
          break;
        case Step::Kind::Float:
          out.push_back(AF::constant(Number(s.floats[p])));
          break;
        case Step::Kind::Scalar:
          out.push_back(s.scalar);
          break;
        case Step::Kind::FoldAdd:
        case Step::Kind::Multiply: {
          AF rhs = std::move(out.back());
          out.pop_back();
          AF lhs = std::move(out.back());
          out.back() = s.kind == Step::Kind::FoldAdd ? AF::add(std::move(lhs), std::move(rhs))
                                                     : AF::mul(std::move(lhs), std::move(rhs));
          break;
        }
      }
    }
  }

 private:
  struct Step {
    enum class Kind : std::uint8_t { Variable, Integer, Float, Scalar, FoldAdd, Multiply };
    Kind kind;
    DecisionVarId first{};
    const std::int64_t* integers = nullptr;
    const double* floats = nullptr;
    AF scalar{};
  };

  std::optional<Form> emit_side(const ElementwiseSide& side, std::size_t nesting) {
    if (!side.array) {
      const AF* f = side.scalar->get_if<ValueKind::Function>();
      if (f == nullptr) return std::nullopt;
      if (f->as_constant() == nullptr && f->as_dec_var() == nullptr) return std::nullopt;
      steps_.push_back(Step{.kind = Step::Kind::Scalar, .scalar = *f});
      ++leaves_;
      return f->as_constant() != nullptr ? Form::Constant : Form::Variable;
    }
    if (const auto* inner = dynamic_cast<const ElementwiseFn*>(side.array->element_fn().get()))
      return emit(*inner, nesting + 1);
    const std::optional<DirectElements> direct = direct_elements(*side.array);
    if (!direct) return std::nullopt;
    ++leaves_;
    if (direct->first_variable) {
      steps_.push_back(Step{.kind = Step::Kind::Variable, .first = *direct->first_variable});
      return Form::Variable;
    }
    if (!direct->integers.empty()) {
      steps_.push_back(Step{.kind = Step::Kind::Integer, .integers = direct->integers.data()});
    } else {
      steps_.push_back(Step{.kind = Step::Kind::Float, .floats = direct->floats.data()});
    }
    return Form::Constant;
  }

  std::optional<Form> emit(const ElementwiseFn& fn, std::size_t nesting) {
    if (nesting > kMaxNesting) return std::nullopt;
    if (!std::holds_alternative<typing::binary_numeric_dict::Scalar>(fn.element().v)) return std::nullopt;
    const BinaryNumericOp op = fn.op();
    if (op != BinaryNumericOp::Add && op != BinaryNumericOp::Mul) return std::nullopt;
    const std::optional<Form> l = emit_side(fn.lhs(), nesting);
    if (!l) return std::nullopt;
    const std::optional<Form> r = emit_side(fn.rhs(), nesting);
    if (!r) return std::nullopt;
    const bool constants = *l == Form::Constant && *r == Form::Constant;
    if (op == BinaryNumericOp::Add) {
      if (!constants) return Form::Sum;
      steps_.push_back(Step{.kind = Step::Kind::FoldAdd});
      --leaves_;
      return Form::Constant;
    }
    // A product of anything but a constant and a variable is no leaf of a
    // sum buffer (or not one of its entries), so it stays with the general
    // fold.
    const bool scaled = (*l == Form::Constant && *r == Form::Variable) || (*l == Form::Variable && *r == Form::Constant);
    if (!constants && !scaled) return std::nullopt;
    steps_.push_back(Step{.kind = Step::Kind::Multiply});
    --leaves_;
    return constants ? Form::Constant : Form::Scaled;
  }

  std::vector<Step> steps_;
  std::size_t leaves_ = 0;
  Form form_ = Form::Constant;
};

bool is_leaf(const AF& f) {
  return f.as_dec_var() != nullptr || f.as_constant() != nullptr || f.as_scaled_var() != nullptr;
}

}  // namespace

TensorValue elementwise_tensor(model::ArrayDims shape, BinaryNumericOp op, const typing::BinaryNumericDictBox& element,
                               ElementwiseSide lhs, ElementwiseSide rhs) {
  return TensorValue(std::move(shape), model::ElementFnRef<EvalValue>(
                                           new ElementwiseFn(op, element, std::move(lhs), std::move(rhs))));
}

std::optional<ArithmeticFunction> sum_of_elementwise(const TensorValue& array, const typing::MonoidDict& monoid) {
  if (reference_evaluation()) return std::nullopt;
  if (!std::holds_alternative<typing::monoid_dict::Scalar>(monoid.v)) return std::nullopt;
  const auto* fn = dynamic_cast<const ElementwiseFn*>(array.element_fn().get());
  if (fn == nullptr) return std::nullopt;
  auto count = model::checked_element_count(array.shape());
  if (!count.ok() || count.value() == 0 || array.shape().empty()) return std::nullopt;
  const std::optional<ElementProgram> program = ElementProgram::compile(*fn);
  if (!program) return std::nullopt;

  const std::uint64_t n = count.value();
  AF acc = AF::constant(Number(std::int64_t{0}));
  const std::size_t per_element = program->form() == Form::Sum ? program->leaves() : 1;
  std::vector<AF> leaves;
  leaves.reserve(per_element);
  bool reserved = false;
  for (std::uint64_t p = 0; p < n; ++p) {
    program->run(p, leaves);
    if (program->form() != Form::Sum) {
      acc.add_leaf_in_place(leaves.front());
    } else if (acc.sum_entries() != nullptr) {
      for (const AF& leaf : leaves) acc.add_leaf_in_place(leaf);
    } else if (is_leaf(acc) && !(acc.as_constant() != nullptr && leaves.front().as_constant() != nullptr)) {
      // A leaf and the first leaf of the element start the sum buffer that
      // stands for the spliced node, unless both are constants (which the
      // splice keeps apart but add_in_place would fold).
      acc.add_in_place(leaves.front());
      for (std::size_t k = 1; k < leaves.size(); ++k) acc.add_leaf_in_place(leaves[k]);
    } else {
      acc.add_in_place(AF::assoc(AssocOpKind::Add, std::move(leaves)));
      leaves = std::vector<AF>();
      leaves.reserve(per_element);
    }
    if (!reserved && acc.sum_entries() != nullptr) {
      reserved = true;
      // Room for every remaining leaf; capacity changes no order.
      if (n <= (std::uint64_t{1} << 24)) acc.reserve_operands(acc.sum_entries()->size() + (n - p - 1) * per_element);
    }
  }
  return acc;
}

}  // namespace corvane::compiler
