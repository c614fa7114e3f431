// DenseIdMap<K, V>: per-id data of a dense id type, kept in an array indexed
// by the id rather than in a hash map. Slots only grow (but for an explicit
// `resize`); a slot is empty or holds one value, which the map owns.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sarvik/numeric-id/numeric_id.h"
#include "support/internal_error.h"

namespace sarvik {

template <class K, class V>
class DenseIdMap {
 public:
  DenseIdMap() = default;

  // An empty map with room for n ids; the id n - 1 must be in range.
  static DenseIdMap with_capacity(std::size_t n) {
    if (n > 0) (void)K::from_usize(n - 1);
    DenseIdMap map;
    map.slots_.reserve(n);
    return map;
  }

  std::size_t slot_count() const { return slots_.size(); }
  // Slot i holds the value of id i, if any: for loops that read many ids
  // of one map, which would reload the vector's bounds at every get.
  std::span<const std::optional<V>> slots() const { return slots_; }
  // The id just past the last slot; the id type's overflow fault beyond
  // its range.
  K next_id() const { return K::from_usize(slots_.size()); }

  // The value of `id`, or null when its slot is empty or beyond the slot
  // count. Never grows the map.
  const V* get(K id) const {
    if (id.index() >= slots_.size() || !slots_[id.index()]) return nullptr;
    return &*slots_[id.index()];
  }
  V* get(K id) {
    if (id.index() >= slots_.size() || !slots_[id.index()]) return nullptr;
    return &*slots_[id.index()];
  }
  bool contains(K id) const { return get(id) != nullptr; }

  // Stores `value` in the slot of `id`, destroying the value it held.
  void insert(K id, V value) { slot(id) = std::move(value); }

  // The value of `id`, made by `make()` first when the slot is empty.
  template <class Make>
  V& get_or_insert_with(K id, Make&& make) {
    std::optional<V>& s = slot(id);
    if (!s) s.emplace(std::forward<Make>(make)());
    return *s;
  }

  // Empties the slot of `id` and returns what it held.
  std::optional<V> take(K id) {
    std::optional<V>& s = slot(id);
    std::optional<V> out = std::move(s);
    s.reset();
    return out;
  }

  // As `take`, for a slot the caller knows to be filled.
  V remove_expect(K id) {
    std::optional<V> out = take(id);
    if (!out) throw corvane::InternalError(fmt::format("removing an empty slot of {}", id));
    return std::move(*out);
  }
  V unwrap_val(K id) { return remove_expect(id); }

  // Appends one slot holding `value`, returning its id.
  K push(V value) {
    K id = next_id();
    slots_.emplace_back(std::move(value));
    return id;
  }

  // Grows to n slots with empty ones, or shrinks to n destroying the
  // values of the slots removed.
  void resize(std::size_t n) { slots_.resize(n); }

  void clear() { slots_.clear(); }

  // Iteration over the filled slots, as (id, value) in ascending id order.
  template <class Map, class Ref>
  class Iter {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<K, Ref>;
    using difference_type = std::ptrdiff_t;

    Iter(Map* map, std::size_t i) : map_(map), i_(i) { skip(); }
    value_type operator*() const { return {K::from_usize(i_), *map_->slots_[i_]}; }
    Iter& operator++() {
      ++i_;
      skip();
      return *this;
    }
    bool operator==(const Iter& other) const { return i_ == other.i_; }

   private:
    void skip() {
      while (i_ < map_->slots_.size() && !map_->slots_[i_]) ++i_;
    }
    Map* map_;
    std::size_t i_;
  };
  using iterator = Iter<DenseIdMap, V&>;
  using const_iterator = Iter<const DenseIdMap, const V&>;

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, slots_.size()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, slots_.size()); }

 private:
  // The slot of `id`, growing the array with empty slots up to it. The
  // growth is out of line, so that a store into a slot there is is inlined:
  // the join stores a binding per match.
  std::optional<V>& slot(K id) {
    if (id.index() >= slots_.size()) [[unlikely]] grow_to(id.index() + 1);
    return slots_[id.index()];
  }
  [[gnu::noinline]] void grow_to(std::size_t n) { slots_.resize(n); }

  std::vector<std::optional<V>> slots_;
};

}  // namespace sarvik
