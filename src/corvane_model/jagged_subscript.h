// Subscripted views of jagged arrays: the subscript items (a fixed
// position, a slice, a full level), the slice rule, and the translation of
// a view's index paths into the operand's. A slice takes its bound from the
// child count of each node it applies to, and fixed positions may follow
// full or sliced levels: the view answers every node and element query
// level by level. Building a view first checks, over the nodes above the
// deepest fixed level, that every fixed position exists in every node it
// applies to, so no view has an Empty child under a Node.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "corvane_model/jagged_fn.h"
#include "corvane_model/shared_value.h"

namespace corvane::model {

// start:stop:step; each part optional, step 1 when absent, never 0.
struct JaggedSlice {
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> stop;
  std::optional<std::int64_t> step;
  friend bool operator==(const JaggedSlice&, const JaggedSlice&) = default;
};

struct JaggedSubscript {
  struct Fixed {
    std::uint64_t position;
    friend bool operator==(const Fixed&, const Fixed&) = default;
  };
  struct All {
    friend bool operator==(const All&, const All&) = default;
  };
  std::variant<Fixed, JaggedSlice, All> v;

  static JaggedSubscript fixed(std::uint64_t position) { return {Fixed{position}}; }
  static JaggedSubscript slice(JaggedSlice s) { return {s}; }
  static JaggedSubscript all() { return {All{}}; }
  friend bool operator==(const JaggedSubscript&, const JaggedSubscript&) = default;
};

// The positions a slice selects among `length` children: first, first +
// step, ... (count of them).
struct SlicePositions {
  std::int64_t first = 0;
  std::int64_t step = 1;
  std::uint64_t count = 0;
  std::uint64_t at(std::uint64_t i) const;  // InternalError beyond count
};

// The slice rule: with step s > 0, start defaults to 0 and stop to the
// length; with s < 0, start defaults to length - 1 and stop to -1 (before
// position 0); given bounds are capped at the length (start at length - 1
// for s < 0), and positions outside 0..length-1 are never selected. A step
// of 0 is an InternalError (the evaluator refuses it first).
SlicePositions slice_positions(const JaggedSlice& s, std::uint64_t length);

// The items of one subscript, shared by a view's two callables.
class JaggedSubscriptSpec {
 public:
  explicit JaggedSubscriptSpec(std::vector<JaggedSubscript> items);

  std::size_t size() const { return items_.size(); }
  std::uint64_t fixed_count() const { return fixed_count_; }

  // Whether every fixed position exists in every operand node it applies
  // to (node queries only, over the nodes above the deepest fixed level).
  bool fixed_positions_exist(const JaggedNodeFn& operand) const;

  // The operand path of a view path, or nothing when the view path leads
  // past the end of a slice or through a non-list where a slice applies.
  // `next_item` receives the index of the first item not yet applied (the
  // item that governs the children of the node reached).
  std::optional<ArrayIndex> translate(const JaggedNodeFn& operand, IndexPath path, std::size_t* next_item) const;

  // The view's answer at a path.
  JaggedNode node_at(const JaggedNodeFn& operand, IndexPath path) const;

 private:
  std::vector<JaggedSubscript> items_;
  std::uint64_t fixed_count_ = 0;
  std::optional<std::size_t> deepest_fixed_;
};

JaggedNodeFnRef subscripted_node_fn(Shared<JaggedSubscriptSpec> spec, JaggedNodeFnRef operand);

template <class T>
JaggedElementFnRef<T> subscripted_element_fn(Shared<JaggedSubscriptSpec> spec, JaggedElementFnRef<T> element,
                                             JaggedNodeFnRef node) {
  return make_jagged_element_fn<T>(
      [spec = std::move(spec), element = std::move(element), node = std::move(node)](
          IndexPath path) -> std::optional<T> {
        check_element_call_stack();
        std::size_t next_item = 0;
        std::optional<ArrayIndex> q = spec->value.translate(*node, path, &next_item);
        if (!q) return std::nullopt;
        return element->call(IndexPath(q->data(), q->size()));
      });
}

}  // namespace corvane::model
