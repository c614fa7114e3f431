// ConvertedValueSource: already converted instance data (a PlaceholderValue)
// read as an InstanceDataSource, so converting it again goes through the
// same rules as Python data. Each reading looks at the value as one form
// and fails with the value's own kind when it is not that form:
//
// | reading      | number  | label           | tuple  | array           | jagged array            | dict   |
// |--------------|---------|-----------------|--------|-----------------|-------------------------|--------|
// | number       | it      | "category label value" | "tuple" | its element without axes, else "array" | its leaf at 0 levels, else "jagged array" | "dict" |
// | label        | "scalar"| it              | "tuple"| "array"         | "jagged array"          | "dict" |
// | list         | "scalar"| "category label value" | its components | its elements with one axis, else "array of shape [..]" | its leaves at 1 level, else "jagged array of dimension d" | "dict" |
// | object array | no axes | declined        | declined | the array     | the leaves when every level has one length | declined |
// | jagged array | a leaf of 0 levels | declined | declined | declined | the record            | declined |
// | dict         | "primitive value" | "primitive value" | "primitive value" | "array" | "jagged array" | the entries |
//
// (a text names the `from` of the failure; the `to` is "scalar", "category
// label value", "vector" or "dict"). Parts of the value are handed out as
// scalar values holding one element each; arrays of numbers hand over
// their shared storage, never a copy.
#pragma once

#include "corvane_model/element_value.h"
#include "corvane_model/placeholder_value.h"
#include "corvane_zelqa_compiler/compiler/instance_data_source.h"

namespace corvane::compiler {

class ConvertedValueSource final : public InstanceDataSource {
 public:
  explicit ConvertedValueSource(model::PlaceholderValue value) : value_(std::move(value)) {}
  static SourcePtr make(model::PlaceholderValue value) {
    return std::make_unique<ConvertedValueSource>(std::move(value));
  }
  static SourcePtr element(model::ElementValue e) { return make(model::PlaceholderValue::scalar(std::move(e))); }

  SourceResult<ast::Number> number() override;
  SourceResult<model::PrimValue> label() override;
  SourceResult<std::vector<SourcePtr>> list() override;
  SourceResult<std::vector<SourceDictEntry>> dict() override;
  std::optional<SourceArray> object_array() override;
  std::optional<model::Shared<model::JaggedArray>> jagged_array() override;

 private:
  model::PlaceholderValue value_;
};

}  // namespace corvane::compiler
