// The slice rule and the path translation of subscripted jagged views.
#include "corvane_model/jagged_subscript.h"

#include <algorithm>
#include <limits>
#include <string>

#include "support/internal_error.h"

namespace corvane::model {

std::uint64_t SlicePositions::at(std::uint64_t i) const {
  if (i >= count) {
    throw InternalError("Index " + std::to_string(i) + " exceeds length " + std::to_string(count));
  }
  // first + i * step stays within 0..length-1, so the unsigned sum (two's
  // complement) is the position.
  return static_cast<std::uint64_t>(first) + i * static_cast<std::uint64_t>(step);
}

SlicePositions slice_positions(const JaggedSlice& s, std::uint64_t length) {
  const std::int64_t step = s.step.value_or(1);
  if (step == 0) throw InternalError("a slice step of 0 reached a jagged subscript");
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // Capping the length before the cast keeps len non-negative, so it can be compared with the
  // signed bounds.
  const std::int64_t len = static_cast<std::int64_t>(std::min(length, kMax));
  SlicePositions out;
  out.step = step;
  if (step > 0) {
    std::int64_t start = s.start ? std::min(*s.start, len) : 0;
    std::int64_t stop = s.stop ? std::min(*s.stop, len) : len;
    // Negative bounds are not counted from the end: a start of -2 becomes 0, and a negative stop
    // selects nothing.
    start = std::max<std::int64_t>(start, 0);
    if (start >= stop) return out;
    const std::uint64_t span = static_cast<std::uint64_t>(stop - start);
    out.first = start;
    // Division rounded up; span is at least 1 here, so span - 1 cannot wrap. Start 1, stop 6, step
    // 2: span 5, 4 / 2 + 1 = 3 positions, namely 1, 3, 5.
    out.count = (span - 1) / static_cast<std::uint64_t>(step) + 1;
    return out;
  }
  // With length 0 start is at most -1 and stop at least -1, so the test below returns no
  // positions.
  std::int64_t start = s.start ? std::min(*s.start, len - 1) : len - 1;
  std::int64_t stop = s.stop ? std::min(*s.stop, len) : -1;
  stop = std::max<std::int64_t>(stop, -1);
  if (start <= stop) return out;
  const std::uint64_t span = static_cast<std::uint64_t>(start - stop);
  // Unsigned negation gives the magnitude even for the smallest int64, where -step would overflow.
  const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(step);
  out.first = start;
  // Length 6 with step -2 and no bounds: start 5, stop -1, span 6, 5 / 2 + 1 = 3 positions, namely
  // 5, 3, 1.
  out.count = (span - 1) / magnitude + 1;
  return out;
}

JaggedSubscriptSpec::JaggedSubscriptSpec(std::vector<JaggedSubscript> items) : items_(std::move(items)) {
  for (std::size_t a = 0; a < items_.size(); ++a) {
    if (std::holds_alternative<JaggedSubscript::Fixed>(items_[a].v)) {
      ++fixed_count_;
      // Items are visited in order, so the last assignment leaves the deepest fixed level.
      deepest_fixed_ = a;
    }
  }
}

bool JaggedSubscriptSpec::fixed_positions_exist(const JaggedNodeFn& operand) const {
  if (!deepest_fixed_) return true;
  // Operand paths; the item that applies to a node is the one at its depth.
  std::vector<ArrayIndex> todo{ArrayIndex{}};
  while (!todo.empty()) {
    ArrayIndex q = std::move(todo.back());
    todo.pop_back();
    const std::size_t a = q.size();
    const JaggedNode node = operand.call(IndexPath(q.data(), q.size()));
    if (!node.is_node()) return false;
    const bool descend = a < *deepest_fixed_;
    // In range, because children are pushed only from depths above deepest_fixed_, so no path here
    // is longer than that index.
    const JaggedSubscript& item = items_[a];
    auto push = [&](std::uint64_t position) {
      ArrayIndex next = q;
      next.push_back(position);
      todo.push_back(std::move(next));
    };
    if (const auto* f = std::get_if<JaggedSubscript::Fixed>(&item.v)) {
      if (f->position >= node.count) return false;
      if (descend) push(f->position);
    } else if (const auto* s = std::get_if<JaggedSlice>(&item.v)) {
      if (!descend) continue;
      const SlicePositions positions = slice_positions(*s, node.count);
      // Pushed last to first, so the stack pops them in slice order. An empty slice pushes
      // nothing, and no fixed position below it is tested.
      for (std::uint64_t i = positions.count; i-- > 0;) push(positions.at(i));
    } else if (descend) {
      for (std::uint64_t j = node.count; j-- > 0;) push(j);
    }
  }
  return true;
}

std::optional<ArrayIndex> JaggedSubscriptSpec::translate(const JaggedNodeFn& operand, IndexPath path,
                                                         std::size_t* next_item) const {
  ArrayIndex q;
  q.reserve(path.size() + fixed_count_);
  std::size_t i = 0;
  std::size_t a = 0;
  for (; a < items_.size(); ++a) {
    const JaggedSubscript& item = items_[a];
    if (const auto* f = std::get_if<JaggedSubscript::Fixed>(&item.v)) {
      // A fixed item uses up no view position, and its existence is not tested here;
      // fixed_positions_exist does that.
      q.push_back(f->position);
      continue;
    }
    // Breaking only at an item that needs a position lets fixed items after the last one still
    // apply. Items (all, fixed 0) with path [3] give [3, 0] and next_item 2.
    if (i == path.size()) break;
    const std::uint64_t position = path[i++];
    if (const auto* s = std::get_if<JaggedSlice>(&item.v)) {
      // The slice's bounds depend on the child count of the very node reached so far, so the
      // operand is queried at the partial path.
      const JaggedNode node = operand.call(IndexPath(q.data(), q.size()));
      if (!node.is_node()) return std::nullopt;
      const SlicePositions positions = slice_positions(*s, node.count);
      if (position >= positions.count) return std::nullopt;
      q.push_back(positions.at(position));
    } else {
      q.push_back(position);
    }
  }
  // Positions beyond the last item address levels the subscript does not mention and pass
  // unchanged.
  for (; i < path.size(); ++i) q.push_back(path[i]);
  *next_item = a;
  return q;
}

JaggedNode JaggedSubscriptSpec::node_at(const JaggedNodeFn& operand, IndexPath path) const {
  std::size_t next_item = 0;
  std::optional<ArrayIndex> q = translate(operand, path, &next_item);
  if (!q) return JaggedNode::empty();
  JaggedNode node = operand.call(IndexPath(q->data(), q->size()));
  if (!node.is_node() || next_item >= items_.size()) return node;
  // A node whose children a slice selects has as many as the slice picks.
  if (const auto* s = std::get_if<JaggedSlice>(&items_[next_item].v)) {
    // A list of 10 children under a slice of step 3 answers 9 / 3 + 1 = 4 children.
    return JaggedNode::node(slice_positions(*s, node.count).count);
  }
  return node;
}

JaggedNodeFnRef subscripted_node_fn(Shared<JaggedSubscriptSpec> spec, JaggedNodeFnRef operand) {
  return make_node_fn([spec = std::move(spec), operand = std::move(operand)](IndexPath path) {
    // Runs before the operand is called, so a chain of nested views repeats the check at each
    // layer.
    check_element_call_stack();
    return spec->value.node_at(*operand, path);
  });
}

}  // namespace corvane::model
