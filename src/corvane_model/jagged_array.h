// JaggedArray: the stored data of a jagged placeholder, a nested list of
// elements with its number of levels, and the delayed jagged array that
// reads it. The record is built once, checked (at most kMaxJaggedLevels
// levels, every leaf exactly `dim` levels down and no list that deep) and
// shared read-only: every read of the placeholder wraps the one shared
// record in two callables, so it adds references and copies nothing.
#pragma once

#include <cstdint>

#include "corvane_ast/debug.h"
#include "corvane_model/delayed_jagged_array.h"
#include "corvane_model/element_value.h"
#include "corvane_model/nested_vec.h"
#include "corvane_model/shared_value.h"
#include "corvane_typing/conversion_error.h"
#include "support/result.h"

namespace corvane::model {

class JaggedArray {
 public:
  // More than kMaxJaggedLevels levels: CouldNotConvertValue ("jagged array
  // of {n} levels" to "jagged array of at most 1000 levels"); a leaf or a
  // list at the wrong depth: JaggedArrayDepthUndetermined.
  static Result<JaggedArray, typing::ConversionError> make(NestedVec<ElementValue> data, std::uint64_t dim);

  const NestedVec<ElementValue>& data() const { return data_; }
  std::uint64_t dim() const { return dim_; }

 private:
  JaggedArray(NestedVec<ElementValue> data, std::uint64_t dim) : data_(std::move(data)), dim_(dim) {}
  NestedVec<ElementValue> data_;
  std::uint64_t dim_;
};

// What sits at a path: Empty for a path longer than `dim`, past a list's
// end or through a leaf.
JaggedNode nested_vec_node_at(const JaggedArray& a, IndexPath path);
// A copy of the leaf at a path of length `dim`; any other path is an
// InternalError.
ElementValue nested_vec_element_at(const JaggedArray& a, IndexPath path);

// The delayed jagged array over a shared record (one more reference per
// callable; nothing copied), with the record's `dim`.
DelayedJaggedArray<ElementValue> delayed_jagged_from_record(Shared<JaggedArray> record);

// JaggedArray { data: [..], dim: 2 }, elements in their debug forms.
void write_debug(ast::DebugOut& o, const JaggedArray& a);

}  // namespace corvane::model
