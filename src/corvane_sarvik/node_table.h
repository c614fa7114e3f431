// NodeTable: what a program made of each distinct node, found through the
// nodes' stored scoped hashes. The first entry of each hash is in the map,
// entries of one hash are chained in insertion order, as the type table
// chains them: a node costs no heap block of its own, and a dropped table
// frees two arrays instead of a bucket per distinct node. Each entry holds
// its chain's next link, in what would be the padding after a small value:
// a separate array of links had been one more write per node, at another
// place in memory.
//
// An entry points at a handle rather than holding one. A node added with
// `add` is held by the table, its handle copied once; a node added with
// `add_inside` is a handle within another node the table holds (`add` or
// `hold`): nodes never change, so that handle stays where it is for as long
// as the outer node lives. Holding a count on every sub-node had been an
// atomic update per distinct node going in and another coming out, a fifth
// of writing a constraint's steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "support/internal_error.h"

namespace corvane::sarvik_conversion {

template <class Node, class Value>
class NodeTable {
 public:
  const Value* find(const Node& n) const {
    auto it = first_.find(key(n));
    if (it == first_.end()) return nullptr;
    for (std::uint32_t at = it->second; at != kNone; at = entries_[at].next) {
      if (*entries_[at].node == n) return &entries_[at].value;
    }
    return nullptr;
  }
  // The two reads of a find that wait on memory, started ahead of it: the
  // map's slot of the node's hash, then, once that slot is near, the first
  // entry it names.
  void prefetch_slot(const Node& n) const { first_.prefetch(key(n)); }
  void prefetch_entry(const Node& n) const {
    auto it = first_.find(key(n));
    if (it != first_.end()) __builtin_prefetch(&entries_[it->second]);
  }
  // Only for a node that find did not find; the table holds it.
  const Value& add(const Node& n, Value value) { return add_at(hold(n), std::move(value)); }
  // As add, for a handle within a node the table holds, which the table
  // then points at without holding.
  const Value& add_inside(const Node& n, Value value) { return add_at(n, std::move(value)); }
  // Keeps a node alive for the handles within it given to add_inside; the
  // handle the table holds.
  const Node& hold(const Node& n) {
    held_.push_back(n);
    return held_.back();
  }
  std::size_t size() const { return entries_.size(); }
  // Room for `more` nodes beyond those held, so that a writer that knows
  // roughly how many it will add (a long list of alike constraints) grows
  // the entries and the map once, rather than copying them over and
  // rehashing every first entry at each doubling.
  void reserve(std::size_t more) {
    entries_.reserve(entries_.size() + more);
    first_.reserve(first_.size() + more);
  }

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  // The map's key: the node's hash folded into 32 bits, which halves the
  // map's slots (tens of thousands of nodes had spread their probes over
  // megabytes); nodes whose folded hashes meet share a chain, told apart
  // by comparing them as the chain is walked.
  static std::uint32_t key(const Node& n) {
    const std::uint64_t hash = n.scoped_hash();
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
  }

  struct Entry {
    const Node* node;
    Value value;
    std::uint32_t next;
  };

  const Value& add_at(const Node& n, Value value) {
    // Links are 32 bits wide; billions of nodes would not fit in memory.
    if (entries_.size() >= kNone) throw corvane::InternalError("a node table outgrew its 32-bit links");
    const auto added = static_cast<std::uint32_t>(entries_.size());
    auto [it, fresh] = first_.try_emplace(key(n), added);
    if (!fresh) {
      std::uint32_t at = it->second;
      while (entries_[at].next != kNone) at = entries_[at].next;
      entries_[at].next = added;
    }
    entries_.push_back(Entry{&n, std::move(value), kNone});
    return entries_.back().value;
  }

  std::vector<Entry> entries_;
  // Looked up only, never iterated.
  absl::flat_hash_map<std::uint32_t, std::uint32_t> first_;
  // A deque: the handles entries point at must not move as it grows.
  std::deque<Node> held_;
};

}  // namespace corvane::sarvik_conversion
