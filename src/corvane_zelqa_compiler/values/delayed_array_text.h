// The text of a delayed array, shared by every array of values the compiler
// prints: "DelayedArray(shape=[2, 3], [[a, b, c], [d, e, f]])", each
// element written by the caller. Arrays of 500 elements or more are
// shortened: an outer axis longer than 6 items, or one of the last two
// axes longer than 11, shows 3 items from each end around "...".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "corvane_ast/print_sink.h"
#include "corvane_model/array_shape.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::compiler {

namespace delayed_array_text {

inline constexpr std::uint64_t kManyElements = 500;
inline constexpr std::uint64_t kOuterAxisLimit = 6;
inline constexpr std::uint64_t kInnerAxisLimit = 11;
inline constexpr std::uint64_t kEdgeItems = 3;
inline constexpr std::size_t kStackReserve = 256 * 1024;

// Writes axis `axis` of `a` at the position `index` (the outer axes set);
// false when a write failed. Positions are produced one by one, so a long
// axis printed whole needs no list of them.
template <class Array, class WriteElement>
bool write_axis(ast::TextSink& out, const Array& a, bool elide, model::ArrayIndex& index, std::size_t axis,
                WriteElement& write_element) {
  if (stack_nearly_exhausted(kStackReserve))
    throw InternalError("an array nested too deeply to print with the remaining stack");
  const auto& dims = a.shape();
  const std::uint64_t len = dims[axis];
  const std::uint64_t limit = axis + 2 >= dims.size() ? kInnerAxisLimit : kOuterAxisLimit;
  const bool shorten = elide && len > limit;
  if (!out.write("[")) return false;
  for (std::uint64_t i = 0; i < len; ++i) {
    if (i > 0 && !out.write(", ")) return false;
    if (shorten && i == kEdgeItems) {
      if (!out.write("..., ")) return false;
      i = len - kEdgeItems;
    }
    index[axis] = i;
    const bool ok = axis + 1 == dims.size() ? write_element(a.call_element(model::IndexView(index.data(), index.size())))
                                            : write_axis(out, a, elide, index, axis + 1, write_element);
    if (!ok) return false;
  }
  return out.write("]");
}

}  // namespace delayed_array_text

// Writes "DelayedArray(shape=[..], ", the array and ")"; a 0-d array shows
// its one element in place of the brackets. `write_element` takes an
// element and returns false when a write failed. With `may_shorten` false
// (the alternate debug layout) nothing is left out. False when a write
// failed.
template <class Array, class WriteElement>
bool write_delayed_array(ast::TextSink& out, const Array& a, bool may_shorten, WriteElement&& write_element) {
  const auto& dims = a.shape();
  if (!out.write("DelayedArray(shape=[") || !out.write(model::dims_text(dims)) || !out.write("], ")) return false;
  if (dims.empty()) {
    if (!write_element(a.call_element({}))) return false;
  } else {
    const std::optional<std::uint64_t> count = model::element_count(dims);
    const bool elide = may_shorten && (!count || *count >= delayed_array_text::kManyElements);
    model::ArrayIndex index(dims.size(), 0);
    if (!delayed_array_text::write_axis(out, a, elide, index, 0, write_element)) return false;
  }
  return out.write(")");
}

}  // namespace corvane::compiler
