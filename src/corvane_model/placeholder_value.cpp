// Delayed arrays over stored placeholder arrays.
#include "corvane_model/placeholder_value.h"

#include "support/overloaded.h"

namespace corvane::model {

// Gives both storage forms one element type: numbers from the compact buffer are wrapped as scalar
// elements, while an array that already holds elements is passed on as it is, so readers needn't
// know which form was stored.
DelayedArray<ElementValue> array_view(const PlaceholderValue::Array& a) {
  return std::visit(Overloaded{
                        [](const NumericStorage& s) {
                          return from_owned_array<ElementValue>(s, [](ast::Number n) { return ElementValue::scalar(n); });
                        },
                        [](const Shared<ast::NdArray<ElementValue>>& elements) {
                          return DelayedArray<ElementValue>::from_shared_array(elements);
                        },
                    },
                    a.data);
}

}  // namespace corvane::model
