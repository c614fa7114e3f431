// The types of declared items: key types of dictionary key descriptions
// and the dimension lists of array placeholders. Placeholder::to_type,
// PlaceholderDtype::to_type and DecisionVariable::to_type are defined
// beside these in item_types.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "corvane_ast/type.h"
#include "corvane_model/key_spec.h"
#include "corvane_model/placeholder.h"

namespace corvane::model {

// RangeNat below the bound (span kept), LiteralString, CategoryLabel; the
// partial kinds also give static scalars and String.
ast::Type total_key_element_to_type(const TotalKeyElement& e);
ast::Type partial_key_element_to_type(const PartialKeyElement& e);
std::vector<ast::LType> total_key_tuple_to_type(const std::vector<TotalKeyElement>& es);
std::vector<ast::LType> partial_key_tuple_to_type(const std::vector<PartialKeyElement>& es);

// The key set's type: CategoryLabel for the labels of a label set (seen
// through identity set conversions), otherwise ElementOf the set.
ast::Type dict_key_set_to_type(DictKeyExpression keys);
// The key type of a whole description.
ast::Type dict_key_spec_to_type(const TotalDictKeySpec& spec);
ast::Type partial_dict_key_spec_to_type(const PartialDictKeySpec& spec);

// n dimensions left to the data; one dimension per declared entry.
std::vector<ast::DimensionSpec> inferred_dims(std::uint64_t n);
std::vector<ast::DimensionSpec> specified_dims(const std::vector<PlaceholderShapeEntry>& entries);

}  // namespace corvane::model
