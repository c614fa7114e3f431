// The axis bookkeeping of reductions over axes.
#include "corvane_model/delayed_array_reduce.h"

#include <algorithm>

namespace corvane::model::detail {

// Splits a shape into reduced and remaining axes, then rebuilds operand indices from positions on
// both; the ascending, duplicate-free kept list links the two steps.
AxisSplit split_axes(const ArrayDims& shape, IndexView axes) {
  std::vector<std::uint64_t> sorted(axes.begin(), axes.end());
  std::sort(sorted.begin(), sorted.end());
  AxisSplit out;
  for (std::uint64_t axis : sorted) {
    if (axis >= shape.size()) break;  // this and every larger axis is ignored
    // Sorting puts repeats side by side, so comparing with the last kept axis suffices: shape [2,
    // 3, 4] with axes {2, 0, 2} keeps {0, 2}.
    if (!out.kept.empty() && out.kept.back() == axis) continue;
    out.kept.push_back(static_cast<std::size_t>(axis));
  }
  std::size_t next = 0;
  for (std::size_t k = 0; k < shape.size(); ++k) {
    if (next < out.kept.size() && out.kept[next] == k) {
      out.removed.push_back(shape[k]);
      ++next;
      continue;
    }
    out.remaining.push_back(shape[k]);
  }
  return out;
}

ArrayIndex full_index(IndexView outer, const std::vector<std::size_t>& kept, IndexView sub) {
  ArrayIndex full;
  full.reserve(outer.size() + kept.size());
  full.assign(outer.begin(), outer.end());
  // Ascending order makes each kept[j] a final position: outer {7}, kept {0, 2}, sub {4, 5} grows
  // to {4, 7}, then {4, 7, 5}.
  for (std::size_t j = 0; j < kept.size(); ++j) {
    if (kept[j] > full.size() || j >= sub.size()) throw InternalError("Index out of bounds");
    full.insert(full.begin() + static_cast<std::ptrdiff_t>(kept[j]), sub[j]);
  }
  return full;
}

}  // namespace corvane::model::detail
