// Conversions of evaluated operands into set values.
#include "corvane_zelqa_compiler/operations/to_set.h"

#include <utility>
#include <vector>

#include "corvane_typing/evidence_record.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::compiler {

namespace {

// Turns an evaluated operand into a set value, choosing the conversion by the kind of set evidence
// rather than by the value itself. Products recurse into their components, with this reserve
// checked before each descent. The unique and enumerate operations first run the same conversion
// and then wrap its result.
constexpr std::size_t kToSetStackReserve = 256 * 1024;

// The values of a dictionary in the order of its keys, as a lazy array:
// a key is read and its value computed when the element is asked for.
SetValue dict_values(DictValue d) {
  // Copied out before the lambda capture moves d; the order in which call arguments are evaluated
  // is unspecified, so reading the shape inside the call could see a moved-from dictionary.
  model::ArrayDims shape = d.keys().shape();
  return set::from_tensor(TensorValue::from_fn(std::move(shape), [d = std::move(d)](model::IndexView index) {
    return d.get(d.keys().call_element(index));
  }));
}

}  // namespace

EvalResult<SetValue> eval_to_set(const typing::SetDict& dict, EvalValue value) {
  namespace sd = typing::set_dict;
  if (dict.dyn<sd::Set>() != nullptr) return into_set(std::move(value));
  if (dict.dyn<sd::FromNatural>() != nullptr || dict.dyn<sd::RangeNat>() != nullptr) {
    const std::size_t n = CORVANE_TRY(into_index(std::move(value)));
    return set::range(0, static_cast<std::uint64_t>(n));
  }
  if (const auto* t = dict.dyn<sd::TensorLike>()) {
    if (t->spec.is_tensor()) return set::from_tensor(CORVANE_TRY(into_tensor(std::move(value))));
    return set::from_jagged(CORVANE_TRY(into_jagged_array(std::move(value))));
  }
  if (const auto* p = dict.dyn<sd::Product>()) {
    // Tuples of tuples nest as deeply as the user wrote them.
    if (stack_nearly_exhausted(kToSetStackReserve))
      throw InternalError("a product of sets nested too deeply to convert with the remaining stack");
    std::vector<EvalValue> items = CORVANE_TRY(into_tuple(std::move(value)));
    // Bounds the loop for both vectors: 3 items against 2 component dicts give 2 components.
    const std::size_t n = std::min(items.size(), p->component_dicts.size());
    std::vector<SetValue> components;
    components.reserve(n);
    // Components convert left to right, and the first failure ends the product with later items
    // unconverted.
    for (std::size_t i = 0; i < n; ++i)
      components.push_back(CORVANE_TRY(eval_to_set(p->component_dicts[i], std::move(items[i]))));
    return set::product(std::move(components));
  }
  if (dict.dyn<sd::Dict>() != nullptr) return dict_values(CORVANE_TRY(into_dict(std::move(value))));
  throw InternalError("a set conversion of an unknown kind");
}

// Unwraps the evidence and delegates to the overload above. Evidence that holds no SetDict throws,
// while a value that fails to convert comes back as a failed EvalResult.
EvalResult<SetValue> eval_to_set(const ast::Evidence& dict, EvalValue value) {
  const typing::SetDict* d = typing::evidence_record<typing::SetDict>(dict);
  if (d == nullptr) throw InternalError("a set conversion without its set-conversion evidence");
  return eval_to_set(*d, std::move(value));
}

// A failed conversion returns before set::unique is reached, so the wrapper is only given a
// converted set.
EvalResult<SetValue> eval_unique(const typing::SetDict& dict, EvalValue value) {
  return set::unique(CORVANE_TRY(eval_to_set(dict, std::move(value))));
}

EvalResult<SetValue> eval_enumerate(const typing::SetDict& dict, EvalValue value) {
  return set::enumerate(CORVANE_TRY(eval_to_set(dict, std::move(value))));
}

}  // namespace corvane::compiler
