// PlaceholderValue: the converted instance data of one placeholder, kept by
// the compiler and read by the evaluator: a single element, an array (a
// compact numeric buffer, or a shared row-major array of elements), a
// jagged array (a shared checked record) or a dictionary (a shared
// insertion-ordered map from keys to elements). A copy adds one reference;
// the views below add references and copy no data.
#pragma once

#include <variant>

#include "corvane_ast/nd_array.h"
#include "corvane_model/delayed_array.h"
#include "corvane_model/delayed_dict.h"
#include "corvane_model/delayed_jagged_array.h"
#include "corvane_model/element_value.h"
#include "corvane_model/jagged_array.h"
#include "corvane_model/numeric_storage.h"
#include "corvane_model/shared_value.h"

namespace corvane::model {

struct PlaceholderValue {
  struct Array {
    std::variant<NumericStorage, Shared<ast::NdArray<ElementValue>>> data;
  };
  // Declaration order: Scalar, Array, JaggedArray, Dict.
  enum class Kind : std::uint8_t { Scalar, Array, JaggedArray, Dict };
  std::variant<ElementValue, Array, Shared<JaggedArray>, Shared<DictMap<ElementValue>>> v;

  static PlaceholderValue scalar(ElementValue e) { return {std::move(e)}; }
  static PlaceholderValue numeric_array(NumericStorage s) { return {Array{std::move(s)}}; }
  static PlaceholderValue element_array(Shared<ast::NdArray<ElementValue>> a) { return {Array{std::move(a)}}; }
  static PlaceholderValue jagged(Shared<JaggedArray> a) { return {std::move(a)}; }
  static PlaceholderValue dict(Shared<DictMap<ElementValue>> m) { return {std::move(m)}; }

  Kind kind() const { return static_cast<Kind>(v.index()); }
};

// The stored array as a delayed array of elements (numbers read as Scalar
// elements), sharing the storage.
DelayedArray<ElementValue> array_view(const PlaceholderValue::Array& a);
// The stored jagged array over the shared record.
inline DelayedJaggedArray<ElementValue> jagged_view(const Shared<JaggedArray>& a) {
  return delayed_jagged_from_record(a);
}
// The stored dictionary over the shared map.
inline DelayedDict<ElementValue> dict_view(const Shared<DictMap<ElementValue>>& m) {
  return DelayedDict<ElementValue>::from_shared_map(m);
}

}  // namespace corvane::model
