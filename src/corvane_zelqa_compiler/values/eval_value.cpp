// The builders and kind names of evaluated values.
#include "corvane_zelqa_compiler/values/eval_value.h"

#include <array>
#include <string>

#include "corvane_zelqa_compiler/values/function_value.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {
// Supplies the out-of-line builders of EvalValue and the two sets of names for its kinds. Both
// tables are indexed by the numeric value of ValueKind, so their order has to follow the enum, as
// do the positions the builders pass to in_place_index. The builders put their operands in a new
// immutable node that copies of the value then share.
constexpr std::array<std::string_view, kValueKindCount> kVariantNames = {
    "Constant", "Bool",     "Lam",   "String", "Tuple",  "Dict",    "Comparison", "Tensor",
    "JaggedArray", "Function", "Slice", "Set",    "Option", "Neutral", "Error"};
// The empty entries belong to Constant and Neutral, whose names depend on the payload and are
// worked out in kind_name.
constexpr std::array<std::string_view, kValueKindCount> kValueKindNames = {
    "",         "boolean",  "lambda", "string", "tuple",  "dict", "comparison", "tensor", "jagged array",
    "function of decision variable", "slice", "set", "option", "", "error"};
}  // namespace

std::string_view value_kind_variant_name(ValueKind k) {
  const auto i = static_cast<std::size_t>(k);
  // Guards the table against a number cast to ValueKind from outside the enum.
  if (i >= kVariantNames.size()) throw InternalError("an evaluated value of an unknown kind");
  return kVariantNames[i];
}

std::string_view number_kind_name(const ast::Number& n) { return n.is_integer() ? "integer" : "float"; }

EvalValue EvalValue::tuple(std::vector<EvalValue> items) {
  return EvalValue(std::in_place_index<4>, TupleValue{Rc<const TupleNode>(new TupleNode(std::move(items)))});
}

EvalValue EvalValue::comparison(EvalValue lhs, ComparisonOp op, EvalValue rhs) {
  return EvalValue(std::in_place_index<6>,
                   ComparisonValue{Rc<const ComparisonNode>(new ComparisonNode(std::move(lhs), op, std::move(rhs)))});
}

EvalValue EvalValue::slice(std::optional<EvalValue> start, std::optional<EvalValue> stop,
                           std::optional<EvalValue> step) {
  return EvalValue(std::in_place_index<10>, SliceValue{Rc<const SliceNode>(new SliceNode(
                                                std::move(start), std::move(stop), std::move(step)))});
}

EvalValue EvalValue::option(std::optional<EvalValue> content) {
  // An absent option is an empty handle with no node behind it, which is what has_value tests.
  if (!content) return EvalValue(std::in_place_index<12>, OptionValue{});
  return EvalValue(std::in_place_index<12>, OptionValue{Rc<const OptionNode>(new OptionNode(std::move(*content)))});
}

// A constant reports integer or float, and a neutral value reports the name of its stuck
// computation; the other kinds read the table directly.
std::string EvalValue::kind_name() const {
  switch (kind()) {
    case ValueKind::Constant:
      return std::string(number_kind_name(as<ValueKind::Constant>()));
    case ValueKind::Neutral:
      return function_value_kind_name(as<ValueKind::Neutral>());
    default:
      return std::string(kValueKindNames[static_cast<std::size_t>(kind())]);
  }
}

// Both names in the message come from the variant table, since the other table has empty entries.
void EvalValue::throw_wrong_kind(ValueKind wanted) const {
  throw InternalError("expected an evaluated value of the variant " + std::string(value_kind_variant_name(wanted)) +
                      ", found " + std::string(value_kind_variant_name(kind())));
}

}  // namespace corvane::compiler
