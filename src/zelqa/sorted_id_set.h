// zelqa::SortedIdSet: membership of the keys of an id-sorted record map,
// asked once per term of every function when an instance is built. Ids
// are usually dense (a compilation numbers its variables from zero), so
// they go into a bit per id of their span, which stays in cache where a
// hash set of 10^6 ids does not; sparse ids fall back to a hash set, so
// the memory stays within a word per id either way.
#pragma once

#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <iterator>
#include <vector>

namespace zelqa {

class SortedIdSet {
 public:
  // `map` is walked in key order; its keys have a `value` member.
  template <class Map>
  static SortedIdSet of_keys(const Map& map) {
    if (map.empty()) return SortedIdSet();
    return of_ids(map.begin()->first.value, std::prev(map.end())->first.value, map.size(), [&map](auto add) {
      for (const auto& entry : map) add(entry.first.value);
    });
  }

  // `count` ids from `first` to `last`, which `walk(add)` hands to `add`
  // one by one in ascending order.
  template <class Walk>
  static SortedIdSet of_ids(std::uint64_t first, std::uint64_t last, std::uint64_t count, Walk&& walk) {
    SortedIdSet out;
    const std::uint64_t words = (last - first) / 64 + 1;
    if (words <= count) {
      out.dense_ = true;
      out.first_ = first;
      out.words_.assign(words, 0);
      walk([&out, first](std::uint64_t id) {
        const std::uint64_t bit = id - first;
        out.words_[bit / 64] |= std::uint64_t{1} << (bit % 64);
      });
      return out;
    }
    out.sparse_.reserve(count);
    walk([&out](std::uint64_t id) { out.sparse_.insert(id); });
    return out;
  }

  bool contains(std::uint64_t id) const {
    if (!dense_) return sparse_.contains(id);
    if (id < first_) return false;
    const std::uint64_t bit = id - first_;
    if (bit / 64 >= words_.size()) return false;
    return (words_[bit / 64] >> (bit % 64) & 1) != 0;
  }

 private:
  bool dense_ = false;
  std::uint64_t first_ = 0;
  std::vector<std::uint64_t> words_;
  absl::flat_hash_set<std::uint64_t> sparse_;
};

}  // namespace zelqa
