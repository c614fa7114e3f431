// Readings of already converted instance data.
#include "corvane_zelqa_compiler/construction/converted_value_source.h"

#include <string>
#include <utility>
#include <variant>

#include "corvane_model/array_shape.h"
#include "corvane_zelqa_compiler/construction/instance_data_conversion.h"
#include "support/internal_error.h"

namespace corvane::compiler {

using model::ElementValue;
using model::PlaceholderValue;
using typing::ConversionError;

namespace {

// What an element is, in the texts of the readings.
const char* element_kind(const ElementValue& e) {
  // The kind is told by position in the variant: 0 is a number, 1 a label value, the rest a tuple.
  // Reordering the alternatives would still compile but would put the wrong kind into the failure
  // texts.
  switch (e.v.index()) {
    case 0:
      return "scalar";
    case 1:
      return "category label value";
    default:
      return "tuple";
  }
}

// Only the number alternative passes. A label that happens to be the integer 3 is still a label
// here, so it fails as "category label value" and is not read as the number 3.
SourceResult<ast::Number> element_number(const ElementValue& e) {
  if (const auto* n = std::get_if<ast::Number>(&e.v)) return *n;
  if (std::holds_alternative<model::PrimValue>(e.v)) return conversion_failure("category label value", "scalar");
  return conversion_failure("tuple", "scalar");
}

// An array is held either as numeric storage or as a shared array of general elements, and both
// report their extents the same way here. An empty result means an array without axes, which
// number() relies on.
model::ArrayDims array_dims(const PlaceholderValue::Array& a) {
  if (const auto* s = std::get_if<model::NumericStorage>(&a.data)) return s->shape();
  const auto& arr = std::get<1>(a.data)->value;
  return model::ArrayDims(arr.shape().begin(), arr.shape().end());
}

// The elements of an array in row-major order.
std::vector<SourcePtr> array_items(const PlaceholderValue::Array& a) {
  // Each element becomes a source of its own, so the caller can read it as a number, label or
  // tuple in turn. The order matters because object_array() hands these items over next to a
  // shape: with shape [2, 3], item 4 is the element at index (1, 1).
  std::vector<SourcePtr> out;
  if (const auto* s = std::get_if<model::NumericStorage>(&a.data)) {
    out.reserve(s->size());
    for (model::IndexCursor c(s->shape()); !c.done(); c.advance())
      out.push_back(ConvertedValueSource::element(ElementValue::scalar(s->at(c.index()))));
    return out;
  }
  const auto& arr = std::get<1>(a.data)->value;
  out.reserve(arr.size());
  for (model::IndexCursor c(array_dims(a)); !c.done(); c.advance())
    out.push_back(ConvertedValueSource::element(arr.at(c.index())));
  return out;
}

// The leaf of a record without levels.
const ElementValue& root_leaf(const model::JaggedArray& r) {
  // Callers test dim() == 0 first, so a list at this point means the record contradicts its own
  // level count. That is thrown as an internal error, not returned as a conversion failure the
  // user could act on.
  if (!r.data().is_leaf()) throw InternalError("a jagged record without levels holds a list");
  return r.data().leaf_value();
}

}  // namespace

SourceResult<ast::Number> ConvertedValueSource::number() {
  switch (value_.kind()) {
    case PlaceholderValue::Kind::Scalar:
      // The numbers in std::get follow the order of the kinds (scalar 0, array 1, jagged array 2,
      // dict 3) throughout this class, so the kind must be tested before the alternative is taken.
      return element_number(std::get<0>(value_.v));
    case PlaceholderValue::Kind::Array: {
      const auto& a = std::get<1>(value_.v);
      // Having no axes is what counts, not having one element: an array of shape [] reads as a
      // number, while one of shape [1] is refused.
      if (!array_dims(a).empty()) return conversion_failure("array", "scalar");
      // The empty index addresses the only element of an array without axes. Numeric storage can
      // return it directly; a general element still goes through element_number, since it may be a
      // label or a tuple.
      if (const auto* s = std::get_if<model::NumericStorage>(&a.data)) return s->at({});
      return element_number(std::get<1>(a.data)->value.at({}));
    }
    case PlaceholderValue::Kind::JaggedArray: {
      const auto& r = std::get<2>(value_.v)->value;
      if (r.dim() != 0) return conversion_failure("jagged array", "scalar");
      return element_number(root_leaf(r));
    }
    case PlaceholderValue::Kind::Dict:
      break;
  }
  // The dict case breaks out of the switch to reach this return, so the function ends in a return
  // whatever the kind is.
  return conversion_failure("dict", "scalar");
}

SourceResult<model::PrimValue> ConvertedValueSource::label() {
  switch (value_.kind()) {
    case PlaceholderValue::Kind::Scalar: {
      const ElementValue& e = std::get<0>(value_.v);
      // A number is not taken as a label: 3 held as a number fails with "scalar" even though a
      // label value can itself be an integer.
      if (const auto* p = std::get_if<model::PrimValue>(&e.v)) return *p;
      return conversion_failure(element_kind(e), "category label value");
    }
    case PlaceholderValue::Kind::Array:
      // Unlike number(), this does not look inside an array without axes, so the shape plays no
      // part in the answer.
      return conversion_failure("array", "category label value");
    case PlaceholderValue::Kind::JaggedArray:
      return conversion_failure("jagged array", "category label value");
    case PlaceholderValue::Kind::Dict:
      break;
  }
  return conversion_failure("dict", "category label value");
}

SourceResult<std::vector<SourcePtr>> ConvertedValueSource::list() {
  switch (value_.kind()) {
    case PlaceholderValue::Kind::Scalar: {
      const ElementValue& e = std::get<0>(value_.v);
      const auto* t = std::get_if<ElementValue::Tuple>(&e.v);
      // Among scalar values only a tuple can be listed. Its components are wrapped one by one, so
      // a tuple nested in a tuple can be listed again by the caller.
      if (t == nullptr) return conversion_failure(element_kind(e), "vector");
      std::vector<SourcePtr> out;
      out.reserve(t->items.size());
      for (const ElementValue& item : t->items) out.push_back(element(item));
      return out;
    }
    case PlaceholderValue::Kind::Array: {
      const auto& a = std::get<1>(value_.v);
      model::ArrayDims dims = array_dims(a);
      // Exactly one axis is required. An array of shape [2, 3] is not split into two rows, and one
      // of shape [] is refused here although number() accepts it.
      if (dims.size() != 1) return conversion_failure("array of shape " + actual_shape_text(dims), "vector");
      return array_items(a);
    }
    case PlaceholderValue::Kind::JaggedArray: {
      const auto& r = std::get<2>(value_.v)->value;
      if (r.dim() != 1) return conversion_failure("jagged array of dimension " + std::to_string(r.dim()), "vector");
      std::vector<SourcePtr> out;
      out.reserve(r.data().children().size());
      // leaf_value() is taken without a test because the check for one level above means that the
      // children are leaves.
      for (const auto& leaf : r.data().children()) out.push_back(element(leaf.leaf_value()));
      return out;
    }
    case PlaceholderValue::Kind::Dict:
      break;
  }
  return conversion_failure("dict", "vector");
}

SourceResult<std::vector<SourceDictEntry>> ConvertedValueSource::dict() {
  switch (value_.kind()) {
    case PlaceholderValue::Kind::Array:
      return conversion_failure("array", "dict");
    case PlaceholderValue::Kind::JaggedArray:
      return conversion_failure("jagged array", "dict");
    case PlaceholderValue::Kind::Scalar:
      // The text is the same for numbers, labels and tuples; element_kind is not used here as it
      // is in label() and list().
      return conversion_failure("primitive value", "dict");
    case PlaceholderValue::Kind::Dict:
      break;
  }
  const auto& map = std::get<3>(value_.v)->value;
  std::vector<SourceDictEntry> out;
  out.reserve(map.size());
  // Entries come out in the map's own iteration order. The key is passed on as a DictKey, and only
  // the value is wrapped as a source.
  for (const auto& [key, value] : map) out.push_back(SourceDictEntry{key, element(value)});
  return out;
}

// An empty optional means that the value has no such form, which is not an error: the result type
// has no room for a failure, so the caller has to choose another reading.
std::optional<SourceArray> ConvertedValueSource::object_array() {
  switch (value_.kind()) {
    case PlaceholderValue::Kind::Scalar: {
      const ElementValue& e = std::get<0>(value_.v);
      if (!std::holds_alternative<ast::Number>(e.v)) return std::nullopt;
      SourceArray out;
      // The shape is left as constructed and one item is added, which describes an array without
      // axes.
      out.items.push_back(element(e));
      return out;
    }
    case PlaceholderValue::Kind::Array: {
      const auto& a = std::get<1>(value_.v);
      SourceArray out;
      out.shape = array_dims(a);
      // Either numbers or items is filled, never both. Numeric storage is handed over whole, which
      // avoids building a source for each element.
      if (const auto* s = std::get_if<model::NumericStorage>(&a.data)) {
        out.numbers = *s;
      } else {
        out.items = array_items(a);
      }
      return out;
    }
    case PlaceholderValue::Kind::JaggedArray: {
      const auto& r = std::get<2>(value_.v)->value;
      ExpectedShape levels = jagged_shape(r);
      SourceArray out;
      for (const auto& l : levels) {
        // A level without a single common length declines the whole reading. For example [[1, 2],
        // [3, 4]] gives shape [2, 2] and the items 1, 2, 3, 4, while [[1, 2], [3]] has no length
        // for its second level.
        if (!l) return std::nullopt;
        out.shape.push_back(*l);
      }
      // Every list of a level has the same length, so the leaves in
      // pre-order are the dense array's elements in row-major order.
      struct Leaves {
        // The visitor is passed as a temporary, so it holds a reference and the leaves land
        // directly in out.items.
        std::vector<SourcePtr>& items;
        void leaf(const ElementValue& e) { items.push_back(ConvertedValueSource::element(e)); }
        void enter(std::size_t) {}
        void between() {}
        void exit() {}
      };
      r.data().visit(Leaves{out.items});
      return out;
    }
    case PlaceholderValue::Kind::Dict:
      break;
  }
  return std::nullopt;
}

std::optional<model::Shared<model::JaggedArray>> ConvertedValueSource::jagged_array() {
  if (value_.kind() == PlaceholderValue::Kind::JaggedArray) return std::get<2>(value_.v);
  // Arrays are declined even when they could be written as nested lists; besides a record, only a
  // number goes on from here.
  if (value_.kind() != PlaceholderValue::Kind::Scalar) return std::nullopt;
  const ElementValue& e = std::get<0>(value_.v);
  if (!std::holds_alternative<ast::Number>(e.v)) return std::nullopt;
  // The number is wrapped as a record with zero levels, the same form number() reads back through
  // root_leaf.
  auto record = model::JaggedArray::make(model::NestedVec<ElementValue>::leaf(e), 0);
  if (!record.ok()) throw InternalError("a leaf without levels was refused as a jagged record");
  return model::make_shared_value(std::move(record).value());
}

}  // namespace corvane::compiler
