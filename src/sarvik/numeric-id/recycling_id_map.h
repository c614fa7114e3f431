// RecyclingIdMap<K, V>: a DenseIdMap whose freed ids are handed out again,
// last freed first, for entities that come and go (external functions,
// rules).
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "sarvik/numeric-id/dense_id_map.h"

namespace sarvik {

template <class K, class V>
class RecyclingIdMap {
 public:
  K add(V value) {
    K id;
    if (!free_.empty()) {
      id = free_.back();
      free_.pop_back();
    } else {
      id = map_.next_id();
    }
    map_.insert(id, std::move(value));
    return id;
  }

  // Empties the slot of `id`; a slot that held a value frees its id. An
  // empty slot frees nothing, so no id is ever free twice.
  std::optional<V> take(K id) {
    std::optional<V> out = map_.take(id);
    if (out) free_.push_back(id);
    return out;
  }

  const V* get(K id) const { return map_.get(id); }
  V* get(K id) { return map_.get(id); }

  const DenseIdMap<K, V>& map() const { return map_; }
  const std::vector<K>& free_ids() const { return free_; }
  // A copy whose values are made by `copy` (for values that are not
  // copyable themselves), with the same free ids.
  template <class F>
  RecyclingIdMap copy_with(F&& copy) const {
    RecyclingIdMap out;
    // All slots at once: inserting id by id would grow the array a slot
    // at a time.
    out.map_.resize(map_.slot_count());
    for (std::size_t i = 0; i < map_.slot_count(); ++i) {
      K id = K::from_usize(i);
      if (const V* v = map_.get(id)) out.map_.insert(id, copy(*v));
    }
    out.free_ = free_;
    return out;
  }
  auto begin() const { return map_.begin(); }
  auto end() const { return map_.end(); }
  auto begin() { return map_.begin(); }
  auto end() { return map_.end(); }

 private:
  DenseIdMap<K, V> map_;
  std::vector<K> free_;
};

}  // namespace sarvik
