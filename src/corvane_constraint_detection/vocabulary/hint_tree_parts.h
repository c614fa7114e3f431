// The bookkeeping of reading a hint's tree of unions and families on an
// explicit stack, shared by the two roads that read one: from extracted
// terms and from an extraction's chosen rows. Each road reads its own
// nodes; both keep what a tree read so far, and finish a union or a
// family from the parts read before it, the same way.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "corvane_constraint_detection/vocabulary/detected_hints.h"

namespace corvane::detection {

// The values read so far, by part (a term, or an e-class). Most hint trees
// are a few parts, where a table made for each tree had cost an allocation
// at each of its growths: up to kListed parts are a list searched in
// order, and past that (a union chain of 10^6 parts) a table. The first
// value stored under a part is the one found, as a table's emplace keeps
// it.
template <class Key, class T>
class SeenParts {
 public:
  const T* find(Key key) const {
    if (!table_.empty()) {
      const auto it = table_.find(key);
      return it == table_.end() ? nullptr : &it->second;
    }
    for (const auto& [listed, value] : listed_) {
      if (listed == key) return &value;
    }
    return nullptr;
  }
  void add(Key key, const T& value) {
    if (table_.empty() && listed_.size() < kListed) {
      listed_.emplace_back(key, value);
      return;
    }
    if (table_.empty()) {
      for (auto& [listed, kept] : listed_) table_.emplace(listed, std::move(kept));
      listed_.clear();
    }
    table_.emplace(key, value);
  }

 private:
  static constexpr std::size_t kListed = 8;
  absl::InlinedVector<std::pair<Key, T>, kListed> listed_;
  absl::flat_hash_map<Key, T> table_;
};

// A part waiting on the stack: to be read, or to be finished from the
// parts read after it was pushed (a union's two, a family's body).
template <class Node>
struct TreeFrame {
  Node node;
  enum class Step { Read, JoinUnion, JoinFamily } step;
  std::vector<HintCondition> conditions;  // a family's, read before its body
};

// The parts of one tree read so far: the finished ones in a stack, the
// next join's operands on top, and every finished part by its key.
template <class Key, class T>
class TreeParts {
 public:
  // Finishes a join frame from the parts on top; false for a frame to read.
  template <class Node>
  bool join(Key key, TreeFrame<Node>& frame) {
    using Step = typename TreeFrame<Node>::Step;
    if (frame.step == Step::JoinUnion) {
      T right = pop();
      T left = pop();
      finish(key, T::union_of(std::move(left), std::move(right)));
      return true;
    }
    if (frame.step == Step::JoinFamily) {
      T body = pop();
      finish(key, T::family(std::move(frame.conditions), std::move(body)));
      return true;
    }
    return false;
  }
  // A part met again is the value read the first time; false for a new
  // one.
  bool reuse(Key key) {
    const T* found = seen_.find(key);
    if (found == nullptr) return false;
    done_.push_back(*found);
    return true;
  }
  void finish(Key key, T value) {
    seen_.add(key, value);
    done_.push_back(std::move(value));
  }
  // The root's value, once the stack of frames is empty.
  T take_root() { return std::move(done_.back()); }

 private:
  T pop() {
    T value = std::move(done_.back());
    done_.pop_back();
    return value;
  }

  // A hint's tree is a few levels (a sum of a row's variables): inline
  // room, where growing vectors had cost a heap block per part.
  absl::InlinedVector<T, 8> done_;
  SeenParts<Key, T> seen_;
};

}  // namespace corvane::detection
