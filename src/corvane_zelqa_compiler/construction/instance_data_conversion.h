// Instance-data conversion: turns one placeholder's data, read through an
// InstanceDataSource, into the stored PlaceholderValue that its
// PlaceholderValueSpec asks for, checking every element against the
// element type and every dictionary key against the key specification.
// The first failure ends the conversion and nothing built so far is kept.
//
// Nested data (lists of lists, tuples of tuples, jagged levels) is walked
// with explicit stacks, so its depth never reaches the C stack.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/number.h"
#include "corvane_model/delayed_dict.h"
#include "corvane_model/element_value.h"
#include "corvane_model/jagged_array.h"
#include "corvane_model/nested_vec.h"
#include "corvane_model/placeholder_value.h"
#include "corvane_model/resolved_dtype.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/compiler/instance_data_source.h"
#include "corvane_zelqa_compiler/compiler/placeholder_value_spec.h"
#include "support/result.h"

namespace corvane::compiler {

template <class T>
using ConversionResult = Result<T, typing::ConversionError>;

// The failure of a reading: a `from` value cannot be read as `to`.
inline Err<typing::ConversionError> conversion_failure(std::string from, std::string to) {
  return err(typing::ConversionError::could_not_convert(std::move(from), std::move(to)));
}

// The whole conversion, by the kind of data the placeholder declares: a
// scalar element; an array (with no axes, a scalar element); a jagged array
// of exactly the declared number of levels; a dictionary. The source is
// dropped when it returns.
ConversionResult<model::PlaceholderValue> convert_placeholder_value(const PlaceholderValueSpec& spec,
                                                                    const CategoryLabelTable& labels,
                                                                    SourcePtr source);

// One element:
// - Binary: a natural number below 2 ("unsigned integer v" to "binary
//   value" otherwise); Natural: a natural number; Integer: an integral
//   number; Float: the number as given (an integer stays an integer);
// - RangeNat: a natural number below the bound (out of the range "natural
//   number less than {bound}" otherwise);
// - a natural number of 2^63 or more (only a float can be one) does not
//   fit the stored integer and fails as the float does to "i64";
// - CategoryLabel: one of the labels (out of the range "one of {labels}",
//   both in debug forms, otherwise);
// - Tuple: a list of exactly as many items as components ("tuple of length
//   n" to "tuple of length m" otherwise), each converted in order.
ConversionResult<model::ElementValue> convert_element_value(const model::ResolvedDtype& type,
                                                            InstanceDataSource& source);

// A number for a scalar kind or a range of naturals (the element rules
// above without the reading); InternalError for other element types.
ConversionResult<model::ElementValue> convert_number_element(const model::ResolvedDtype& type, ast::Number n);

// Dictionary entries in order: entries whose keys are equal keep the first
// position and the last value; then each key is checked (before its value
// is converted) and each value converted. The first failure is the result.
ConversionResult<model::DictMap<model::ElementValue>> convert_dict_entries(std::vector<SourceDictEntry> entries,
                                                                           const model::TotalDictKeySpec& keys,
                                                                           const CategoryLabelTable& labels,
                                                                           const model::ResolvedDtype& element);
ConversionResult<model::DictMap<model::ElementValue>> convert_dict_entries(std::vector<SourceDictEntry> entries,
                                                                           const model::PartialDictKeySpec& keys,
                                                                           const CategoryLabelTable& labels,
                                                                           const model::ResolvedDtype& element);

// Every given expected length equals the actual one at its position, and
// both have as many entries.
bool shape_matches(const ExpectedShape& expected, std::span<const std::uint64_t> actual);
bool shape_matches(const ExpectedShape& expected, const ExpectedShape& actual);
// [2, 3]
std::string actual_shape_text(std::span<const std::uint64_t> shape);
// [Some(2), None]
std::string expected_shape_text(const ExpectedShape& shape);

// Per level of a jagged record: the common length of all lists at that
// level, or nothing when they differ or there are none.
ExpectedShape jagged_shape(const model::JaggedArray& record);

}  // namespace corvane::compiler
