// The capacity of a run's largest scratch lists, kept by an engine instance
// from one run to the next. A run over thousands of facts writes lists of
// megabytes (the steps of its facts, the costs of its rows) and drops them
// at its end; the allocator hands that memory back to the system, and the
// next run's lists fault every page in again, a few thousand faults a run.
// Kept here, emptied, the next run writes into pages it already has. It
// holds no state of the instance: a saved state has none, and pop()
// leaves the live one's in place.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace sarvik {

class SpareCapacity {
 public:
  // The emptied lists of one user, kept whole: each user knows its lists'
  // element types, which are often its own.
  class Lists {
   public:
    virtual ~Lists() = default;
    // The memory the lists hold, by their capacity.
    virtual std::size_t bytes() const noexcept = 0;
  };

  // At most this much is kept; lists that would pass it are dropped as
  // before. It bounds what an idle kept instance holds beyond its state.
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

  SpareCapacity() = default;
  // A copy keeps nothing: the lists are no part of what is copied.
  SpareCapacity(const SpareCapacity&) noexcept {}
  SpareCapacity& operator=(const SpareCapacity&) noexcept { return *this; }
  SpareCapacity(SpareCapacity&&) noexcept = default;
  SpareCapacity& operator=(SpareCapacity&&) noexcept = default;

  // The lists of type L kept last, taken out; none when none are kept.
  template <typename L>
  std::unique_ptr<L> take() noexcept {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (dynamic_cast<L*>(it->get()) == nullptr) continue;
      std::unique_ptr<L> taken(static_cast<L*>(it->release()));
      kept_.erase(it);
      return taken;
    }
    return nullptr;
  }
  // Keeps the lists for the next take of their type, in place of smaller
  // ones kept before (larger ones stay instead); dropped when they would
  // pass kMaxBytes, or when there is no room to note them.
  void keep(std::unique_ptr<Lists> lists) noexcept;
  // What the kept lists hold.
  std::size_t bytes() const noexcept;

 private:
  std::vector<std::unique_ptr<Lists>> kept_;
};

}  // namespace sarvik
