// InstanceDataSource: what the instance-data conversion reads one piece of a
// placeholder's data through. The conversion (instance_data_conversion.h)
// is written once against this interface; the Python layer implements it
// over Python objects and converted_value_source.h over already converted
// values, so the conversion itself never touches the interpreter.
//
// A source stands for one item of data (the top-level value, a list item, a
// dictionary value, an element of an object array). The conversion asks a
// source at most a few questions, in the order the conversion rules fix,
// and then drops it; asking does not consume the item, so a declined
// reading (object_array, numeric_array, jagged_array) can be followed by
// another. Every failing reading returns the ConversionError whose texts
// the source knows ("Python object of type <class 'str'>" to "vector",
// "scalar" to "vector", ...); the conversion passes it on unchanged.
//
// Implementations must not let a source outlive what it reads (a Python
// source owns a reference to its object and releases it in its
// destructor, which must not throw).
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_ast/number.h"
#include "corvane_model/array_shape.h"
#include "corvane_model/jagged_array.h"
#include "corvane_model/numeric_storage.h"
#include "corvane_model/prim_value.h"
#include "corvane_model/shared_value.h"
#include "corvane_typing/conversion_error.h"
#include "support/result.h"

namespace corvane::compiler {

class InstanceDataSource;
using SourcePtr = std::unique_ptr<InstanceDataSource>;

template <class T>
using SourceResult = Result<T, typing::ConversionError>;

// An n-dimensional array of items (a NumPy array of Python objects, or a
// converted dense array): its axis lengths and its items in row-major order
// of the logical indices, whatever the memory layout.
// A converted array of numbers may hand over its compact storage in
// `numbers` instead of one item per element (`items` is then empty).
struct SourceArray {
  model::ArrayDims shape;
  std::vector<SourcePtr> items;
  std::optional<model::NumericStorage> numbers;
};

// One entry of a dictionary, its key already read.
struct SourceDictEntry {
  model::DictKey key;
  SourcePtr value;
};

class InstanceDataSource {
 public:
  virtual ~InstanceDataSource() = default;

  // The item as a number (a Python int, bool, float or NumPy scalar; a
  // converted scalar). Integers stay integers.
  virtual SourceResult<ast::Number> number() = 0;

  // The item as a category-label value (an int or a str; a converted
  // label).
  virtual SourceResult<model::PrimValue> label() = 0;

  // The items of a list, in order. A Python `str` (or subclass) is never a
  // list: it fails from "Python object of type <class 'str'>" to "vector",
  // like any object without the sequence protocol.
  virtual SourceResult<std::vector<SourcePtr>> list() = 0;

  // The entries of a dictionary in its own order, each key read into a
  // DictKey. Entries whose keys read alike may all be returned: the
  // conversion keeps the first position with the last value. A key that
  // cannot be read (not a number, text or tuple of those; a float with a
  // fractional part, NaN, an infinity, or outside the signed 64-bit range)
  // fails from "Python object of type ..." to "dict key"; an item that is
  // not a dictionary fails to "dict".
  virtual SourceResult<std::vector<SourceDictEntry>> dict() = 0;

  // The item as an array of items when it is one (a NumPy array whose
  // element type is Python objects; a converted dense array). Nothing for
  // every other item, NumPy arrays of numbers included: the conversion
  // then reads it as a list. Declining leaves no error behind.
  virtual std::optional<SourceArray> object_array() = 0;

  // The item's numbers in compact storage when it is an array of numbers
  // that can be read at once (a NumPy array of numbers through the numeric
  // bridge; a converted numeric array). Nothing otherwise, and then the
  // conversion reads it as a list, with the same values and errors. The
  // numbers must be exactly those number() of each element would give.
  virtual std::optional<model::NumericStorage> numeric_array() { return std::nullopt; }

  // The item as a converted jagged-array record (a converted jagged array,
  // or a converted number as a leaf of no levels). Python sources have no
  // such form and decline.
  virtual std::optional<model::Shared<model::JaggedArray>> jagged_array() { return std::nullopt; }
};

}  // namespace corvane::compiler
