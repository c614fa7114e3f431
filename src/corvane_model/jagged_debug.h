// Jagged arrays in printed values: a delayed jagged array is materialised
// and shown as the record JaggedArray { data: .., dim: .. }, lists as debug
// lists and leaves by the caller's printer of the element type. The writer
// is the stack-guarded debug writer: a nesting too deep for the remaining
// stack stops with an InternalError.
#pragma once

#include <cstdint>

#include "corvane_ast/debug.h"
#include "corvane_model/delayed_jagged_array.h"
#include "corvane_model/nested_vec.h"

namespace corvane::model {

// Lists as "[a, b]"; leaves by `leaf(DebugOut&, const T&)`.
template <class T, class Leaf>
void write_nested_vec_debug(ast::DebugOut& o, const NestedVec<T>& v, Leaf&& leaf) {
  ast::DebugOut::DepthGuard guard(o);
  if (v.is_leaf()) {
    leaf(o, v.leaf_value());
    return;
  }
  auto l = o.list();
  for (const NestedVec<T>& c : v.children()) {
    l.entry_with([&](ast::DebugOut& x) { write_nested_vec_debug(x, c, leaf); });
  }
  l.finish();
}

template <class T, class Leaf>
void write_jagged_record_debug(ast::DebugOut& o, const NestedVec<T>& data, std::uint64_t dim, Leaf&& leaf) {
  o.record("JaggedArray")
      .field_with("data", [&](ast::DebugOut& x) { write_nested_vec_debug(x, data, leaf); })
      .field_with("dim", [&](ast::DebugOut& x) { x.unsigned_integer(dim); })
      .finish();
}

// Materialises the array (each element computed once) and writes the
// record; an array whose root is Empty stops with the materialisation's
// InternalError.
template <class T, class Leaf>
void write_jagged_debug(ast::DebugOut& o, const DelayedJaggedArray<T>& a, Leaf&& leaf) {
  const NestedVec<T> data = nested_vec_from_delayed(a);
  write_jagged_record_debug(o, data, a.dim(), leaf);
}

}  // namespace corvane::model
