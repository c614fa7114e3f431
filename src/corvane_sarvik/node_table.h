// NodeTable: what a program made of each distinct node, found through the
// nodes' stored scoped hashes. The first entry of each hash is in the map,
// entries of one hash are chained in insertion order, as the type table
// chains them: a node costs no heap block of its own, and a dropped table
// frees three arrays instead of a bucket per distinct node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

namespace corvane::sarvik_conversion {

template <class Node, class Value>
class NodeTable {
 public:
  const Value* find(const Node& n) const {
    auto it = first_.find(n.scoped_hash());
    if (it == first_.end()) return nullptr;
    for (std::size_t at = it->second; at != kNone; at = next_[at]) {
      if (entries_[at].first == n) return &entries_[at].second;
    }
    return nullptr;
  }
  // The two reads of a find that wait on memory, started ahead of it: the
  // map's slot of the node's hash, then, once that slot is near, the first
  // entry it names.
  void prefetch_slot(const Node& n) const { first_.prefetch(n.scoped_hash()); }
  void prefetch_entry(const Node& n) const {
    auto it = first_.find(n.scoped_hash());
    if (it != first_.end()) __builtin_prefetch(&entries_[it->second]);
  }
  // Only for a node that find did not find.
  const Value& add(const Node& n, Value value) {
    auto [it, fresh] = first_.try_emplace(n.scoped_hash(), entries_.size());
    if (!fresh) {
      std::size_t at = it->second;
      while (next_[at] != kNone) at = next_[at];
      next_[at] = entries_.size();
    }
    next_.push_back(kNone);
    entries_.emplace_back(n, std::move(value));
    return entries_.back().second;
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  std::vector<std::pair<Node, Value>> entries_;
  // Looked up only, never iterated.
  absl::flat_hash_map<std::uint64_t, std::size_t> first_;
  std::vector<std::size_t> next_;
};

}  // namespace corvane::sarvik_conversion
