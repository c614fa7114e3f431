// The per-thread pool sets and the process-wide list of them.
#include "sarvik/core-relations/pool.h"

#include <mutex>

#include "sarvik/concurrency/worker_pool.h"

namespace sarvik {
namespace {

// Worker threads' pools keep their kinds' budgets divided by 2^this.
constexpr unsigned kWorkerBudgetShift = 4;

struct PoolSetList {
  std::mutex mutex;
  std::vector<PoolSet*> sets;
};

PoolSetList& pool_set_list() {
  // Never destroyed, like the sets: it keeps them reachable to the end.
  static PoolSetList* list = new PoolSetList();
  return *list;
}

}  // namespace

std::uint64_t PoolSet::total_bytes() const {
  std::uint64_t total = 0;
  for (const auto& p : pools_) {
    if (p) total += p->bytes();
  }
  return total;
}

void PoolSet::clear() {
  for (auto& p : pools_) {
    if (p) p->clear();
  }
}

void PoolSet::clear_all_threads() {
  PoolSetList& list = pool_set_list();
  std::lock_guard<std::mutex> lock(list.mutex);
  for (PoolSet* set : list.sets) set->clear();
}

std::uint64_t PoolSet::all_threads_bytes() {
  PoolSetList& list = pool_set_list();
  std::lock_guard<std::mutex> lock(list.mutex);
  std::uint64_t total = 0;
  for (PoolSet* set : list.sets) total += set->total_bytes();
  return total;
}

PoolSet& with_pool_set() {
  thread_local PoolSet* set = nullptr;
  if (set == nullptr) {
    // A worker the pools started (not a thread calling into them) keeps a
    // sixteenth of each budget: every worker keeps a set of its own, so
    // at 15 threads the full budgets counted fifteen times over, and the
    // workers' sets had held some 16 MiB of a saturation's peak that a
    // run on one thread did without, while a sixteenth cost no time seen.
    const unsigned shift = on_pool_worker() ? kWorkerBudgetShift : 0;
    auto made = std::make_unique<PoolSet>(shift);
    PoolSetList& list = pool_set_list();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.sets.push_back(made.get());
    set = made.release();
  }
  return *set;
}

Pooled<kValueVecs> pooled_values(const Value* values, std::size_t n) {
  Pooled<kValueVecs> out;
  out->assign(values, values + n);
  return out;
}

Pooled<kBitSets> pooled_bit_range(std::size_t begin, std::size_t end) {
  Pooled<kBitSets> out;
  out->set_range(begin, end);
  return out;
}

}  // namespace sarvik
