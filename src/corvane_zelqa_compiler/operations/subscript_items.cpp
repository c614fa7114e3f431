// Subscript items, comparisons and key items from evaluated values.
#include "corvane_zelqa_compiler/operations/subscript_items.h"

#include <string>
#include <utility>
#include <variant>

#include "corvane_ast/nd_array.h"
#include "corvane_zelqa_compiler/errors/error_value.h"

namespace corvane::compiler {

namespace {

using typing::ConversionError;

CompileError no_subscript_form(const EvalValue& v) {
  return from_conversion_error(ConversionError::could_not_convert(v.kind_name(), "SubscriptItem"));
}

// The element functions of array items have no error channel, so the
// elements of an array are converted (or checked) before its item is made:
// an element that failed when it was computed (an Error value) or has no
// subscript form fails the conversion with its own error instead of
// stopping a later reader. This is only reached for checked elements.
SubscriptItem array_element_item(EvalValue v) {
  auto item = subscript_item_from_eval_value(std::move(v));
  if (!item.ok())
    throw InternalError("an element of an array used as a subscript has no subscript form: " +
                        item.error().error.message());
  return std::move(item).value();
}

// Every element of the tensor converted once, in row-major order, into an
// array over the converted elements; the first failing element ends it.
EvalResult<SubscriptItem> tensor_item(const TensorValue& t) {
  ast::NdArray<SubscriptItem>::Shape shape(t.shape().begin(), t.shape().end());
  std::vector<SubscriptItem> items;
  auto elements = t.iter();
  while (std::optional<EvalValue> x = elements.next()) {
    auto item = subscript_item_from_eval_value(std::move(*x));
    if (!item.ok()) return err(std::move(item).error());
    items.push_back(std::move(item).value());
  }
  auto array = ast::NdArray<SubscriptItem>::from_shape_vec(std::move(shape), std::move(items));
  if (!array.ok()) throw InternalError("the elements of a tensor do not fill its shape: " + array.error().message);
  return SubscriptItem::tensor(model::DelayedArray<SubscriptItem>::from_owned_array(std::move(array).value()));
}

// The leaves of the jagged array are checked in order; the item reads them
// again, converted, when its elements are read.
EvalResult<SubscriptItem> jagged_item(const JaggedValue& j) {
  auto leaves = JaggedValue(j).into_elements();
  while (std::optional<EvalValue> x = leaves.next()) {
    auto item = subscript_item_from_eval_value(std::move(*x));
    if (!item.ok()) return err(std::move(item).error());
  }
  return SubscriptItem::jagged(JaggedValue(j).map<SubscriptItem>(array_element_item));
}

// Every value but a tuple: the item or the failure.
EvalResult<SubscriptItem> leaf_item(EvalValue v) {
  switch (v.kind()) {
    case ValueKind::Constant:
      return SubscriptItem::constant(v.as<ValueKind::Constant>());
    case ValueKind::Bool:
      return SubscriptItem::boolean(v.as<ValueKind::Bool>());
    case ValueKind::String:
      return SubscriptItem::string(v.as<ValueKind::String>());
    case ValueKind::Tensor:
      return tensor_item(v.as<ValueKind::Tensor>());
    case ValueKind::JaggedArray:
      return jagged_item(v.as<ValueKind::JaggedArray>());
    case ValueKind::Function:
      if (const ast::Number* n = v.as<ValueKind::Function>().as_constant()) return SubscriptItem::constant(*n);
      return err(no_subscript_form(v));
    case ValueKind::Error:
      return err(error_of(v.as<ValueKind::Error>()));
    default:
      return err(no_subscript_form(v));
  }
}

// A tuple being converted: its components and the items made so far.
struct ItemTupleFrame {
  TupleValue tuple;
  std::vector<SubscriptItem> done;
};

}  // namespace

EvalResult<SubscriptItem> subscript_item_from_eval_value(EvalValue v) {
  if (v.kind() != ValueKind::Tuple) return leaf_item(std::move(v));
  // Nested tuples are converted bottom-up with an explicit stack; the first
  // failing component ends the whole conversion.
  std::vector<ItemTupleFrame> stack;
  stack.push_back(ItemTupleFrame{v.as<ValueKind::Tuple>(), {}});
  for (;;) {
    ItemTupleFrame& top = stack.back();
    const auto& items = top.tuple.items();
    if (top.done.size() == items.size()) {
      SubscriptItem finished = SubscriptItem::tuple(std::move(top.done));
      stack.pop_back();
      if (stack.empty()) return finished;
      stack.back().done.push_back(std::move(finished));
      continue;
    }
    const EvalValue& next = items[top.done.size()];
    if (const TupleValue* inner = next.get_if<ValueKind::Tuple>()) {
      stack.push_back(ItemTupleFrame{*inner, {}});
      continue;
    }
    auto item = leaf_item(next);
    if (!item.ok()) return err(std::move(item).error());
    top.done.push_back(std::move(item).value());
  }
}

EvalResult<ComparisonValue> into_comparison(EvalValue v) {
  if (const ComparisonValue* c = v.get_if<ValueKind::Comparison>()) return *c;
  if (const ErrorValue* e = v.get_if<ValueKind::Error>()) return err(error_of(*e));
  return err(from_conversion_error(ConversionError::could_not_convert(v.kind_name(), "Comparison")));
}

Result<SubscriptElement, ConversionError> into_key_item(EvalValue v) {
  std::string kind = v.kind_name();
  if (const std::string* s = v.get_if<ValueKind::String>()) return SubscriptElement::string(*s);
  auto i = into_integer(std::move(v));
  if (i.ok()) return SubscriptElement::integer(i.value());
  return err(ConversionError::could_not_convert(std::move(kind), "subscript item"));
}

}  // namespace corvane::compiler
