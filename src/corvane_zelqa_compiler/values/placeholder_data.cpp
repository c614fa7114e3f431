// Placeholder data read as evaluated values.
#include "corvane_zelqa_compiler/values/placeholder_data.h"

#include <utility>
#include <variant>
#include <vector>

#include "corvane_model/numeric_storage.h"
#include "corvane_zelqa_compiler/values/direct_dict_entries.h"
#include "corvane_zelqa_compiler/values/direct_elements.h"
#include "support/overloaded.h"

namespace corvane::compiler {

namespace {

EvalValue prim_to_eval_value(const model::PrimValue& p) {
  if (const auto* i = std::get_if<std::int64_t>(&p.v)) return EvalValue::constant(ast::Number(*i));
  return EvalValue::string(std::get<std::string>(p.v));
}

// A tuple being converted: its components and those converted so far.
struct DataTupleFrame {
  const std::vector<model::ElementValue>* items;
  std::vector<EvalValue> done;
};

EvalValue tensor_over_stored(const model::PlaceholderValue::Array& a) {
  if (const auto* numbers = std::get_if<model::NumericStorage>(&a.data)) {
    // Numbers go straight to constants, without an element value between.
    return EvalValue::tensor(stored_numbers_array(*numbers));
  }
  const auto& elements = std::get<model::Shared<ast::NdArray<model::ElementValue>>>(a.data);
  return EvalValue::tensor(model::DelayedArray<model::ElementValue>::from_shared_array(elements).map<EvalValue>(
      [](model::ElementValue&& e) { return data_element_to_eval_value(e); }));
}

}  // namespace

EvalValue data_element_to_eval_value(const model::ElementValue& element) {
  if (const auto* n = std::get_if<ast::Number>(&element.v)) return EvalValue::constant(*n);
  if (const auto* p = std::get_if<model::PrimValue>(&element.v)) return prim_to_eval_value(*p);

  // Tuples nest as deep as the data does: convert them bottom-up with an
  // explicit stack of partly converted tuples.
  std::vector<DataTupleFrame> stack;
  const auto& root = std::get<model::ElementValue::Tuple>(element.v).items;
  stack.push_back(DataTupleFrame{&root, {}});
  stack.back().done.reserve(root.size());
  for (;;) {
    DataTupleFrame& top = stack.back();
    if (top.done.size() == top.items->size()) {
      EvalValue finished = EvalValue::tuple(std::move(top.done));
      stack.pop_back();
      if (stack.empty()) return finished;
      stack.back().done.push_back(std::move(finished));
      continue;
    }
    const model::ElementValue& next = (*top.items)[top.done.size()];
    if (const auto* n = std::get_if<ast::Number>(&next.v)) {
      top.done.push_back(EvalValue::constant(*n));
    } else if (const auto* p = std::get_if<model::PrimValue>(&next.v)) {
      top.done.push_back(prim_to_eval_value(*p));
    } else {
      const auto& items = std::get<model::ElementValue::Tuple>(next.v).items;
      stack.push_back(DataTupleFrame{&items, {}});
      stack.back().done.reserve(items.size());
    }
  }
}

EvalValue data_value_to_eval_value(const model::PlaceholderValue& stored) {
  return std::visit(
      Overloaded{
          [](const model::ElementValue& e) { return data_element_to_eval_value(e); },
          [](const model::PlaceholderValue::Array& a) { return tensor_over_stored(a); },
          [](const model::Shared<model::JaggedArray>& j) {
            return EvalValue::jagged(model::jagged_view(j).map<EvalValue>(
                [](model::ElementValue&& e) { return data_element_to_eval_value(e); }));
          },
          [](const model::Shared<model::DictMap<model::ElementValue>>& m) {
            // The stored map itself, one more reference: keys in stored
            // order, values converted at each lookup.
            return EvalValue::dict(stored_data_dict(m));
          },
      },
      stored.v);
}

}  // namespace corvane::compiler
