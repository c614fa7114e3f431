// NotificationList<Id>: the set of tables with pending changes. Any thread
// marks a table when it stages a write for it; the merge takes the marked
// ids, each once, in the order they were first marked.
//
// `drain` must not overlap `notify` of the same id (a notify between the
// two steps of a drain would see the flag still set and list nothing): the
// database drains on its own thread once the parallel phase that marks
// tables has joined.
#pragma once

#include <absl/container/inlined_vector.h>

#include <atomic>
#include <cstdint>
#include <utility>

#include "sarvik/concurrency/concurrent_vec.h"
#include "sarvik/concurrency/poison_mutex.h"

namespace sarvik {

template <class Id>
class NotificationList {
 public:
  using IdList = absl::InlinedVector<Id, 4>;

  NotificationList() : flags_(128) {}

  void notify(Id id) {
    flags_.ensure_index(id.index());
    {
      auto view = flags_.read();
      std::atomic<std::uint8_t>& flag = view[id.index()].value;
      // A table marked already costs one load.
      if (flag.load(std::memory_order_acquire) != 0) return;
      if (flag.exchange(1, std::memory_order_acq_rel) != 0) return;
    }
    pending_.lock()->push_back(id);
  }

  // The marked ids in first-marked order; their flags are cleared, so a
  // later notify lists them again.
  IdList drain() {
    epoch_.fetch_add(1, std::memory_order_acq_rel);
    IdList taken;
    {
      auto pending = pending_.lock();
      taken = std::exchange(*pending, IdList());
    }
    auto view = flags_.read();
    for (Id id : taken) view[id.index()].value.store(0, std::memory_order_release);
    return taken;
  }

  std::size_t flag_count() const { return flags_.size(); }

  // The number of drains so far. A writer that marked an id in the current
  // epoch need not mark it again: the id stays listed until the next drain,
  // which cannot overlap marking.
  std::uint64_t epoch() const { return epoch_.load(std::memory_order_acquire); }

 private:
  ConcurrentVec<AtomicFlag> flags_;
  PoisonMutex<IdList> pending_;
  std::atomic<std::uint64_t> epoch_{0};
};

}  // namespace sarvik
