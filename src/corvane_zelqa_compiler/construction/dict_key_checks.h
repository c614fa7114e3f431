// Dictionary key checks: whether a key of dictionary instance data fits the
// placeholder's declared key type, one key component at a time, with the
// texts that name the key and what was expected. The checks only read.
#pragma once

#include <variant>

#include "corvane_model/key_spec.h"
#include "corvane_model/prim_value.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/compiler/placeholder_value_spec.h"
#include "support/result.h"

namespace corvane::compiler {

using KeyCheck = Result<std::monostate, typing::ConversionError>;

// One key component against one key element type. Names and label values
// in the texts are listed sorted as texts in byte order, joined by ", ",
// a text key by its text alone:
// - range of naturals: a non-negative integer passes (the bound is not
//   evaluated); a negative one is out of the range "Natural number less
//   than {bound}"; a text fails from "key `{k}`" to "natural number less
//   than {bound}";
// - string: a text passes; an integer fails from "integer key `{k}`" to
//   "string key";
// - literal texts: one of them passes; another text is out of the range
//   "one of {names}"; an integer fails from "integer key `{k}`" to "string
//   key in [{names}]";
// - category label: one of its labels passes; another key is out of the
//   range "one of {labels}"; a label the table lacks fails from "key `{k}`"
//   to "category label key for undefined label `{name}`";
// - scalar kind: check_key_scalar_kind.
KeyCheck check_key_component(const model::TotalKeyElement& element, const CategoryLabelTable& labels,
                             const model::PrimValue& key);
KeyCheck check_key_component(const model::PartialKeyElement& element, const CategoryLabelTable& labels,
                             const model::PrimValue& key);

// A whole key against a key type. A single-element type takes a Prim key
// (a tuple key fails from "tuple key `{key}`" to "primitive key of type
// {element}"); a tuple type of n elements takes a tuple key of n components,
// checked in order (any other key fails from "key {debug form of the key}"
// to "tuple key with {n} components").
KeyCheck check_dict_key(const model::TotalKeyType& type, const CategoryLabelTable& labels, const model::DictKey& key);
KeyCheck check_dict_key(const model::PartialKeyType& type, const CategoryLabelTable& labels,
                        const model::DictKey& key);

// A key specification: a key set given as an expression stands for the key
// type derived from it; a total specification given as a type checks with
// its bounded elements.
KeyCheck check_dict_key(const model::TotalDictKeySpec& spec, const CategoryLabelTable& labels,
                        const model::DictKey& key);
KeyCheck check_dict_key(const model::PartialDictKeySpec& spec, const CategoryLabelTable& labels,
                        const model::DictKey& key);

}  // namespace corvane::compiler
