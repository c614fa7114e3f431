// The kept instances of the membership program.
#include "corvane_latex/engine/declared_instances.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "corvane_latex/engine/membership_engine.h"
#include "sarvik-experimental/extended_egraph.h"
#include "support/internal_error.h"

namespace corvane::latex_engine {
namespace declared_instances_detail {

// More instances than this are dropped on return: the calls of a process
// rarely overlap, and each instance holds a whole universe.
constexpr std::size_t kKeptPerFlag = 16;

struct Kept {
  std::mutex mutex;
  std::vector<std::unique_ptr<sarvik::EGraph>> instances[2];
  std::atomic<std::size_t> declared{0};
  std::atomic<std::size_t> leases{0};
};

// Never destroyed: instances dropped at exit would outlive the engine's
// worker pool.
Kept& kept() {
  static Kept* const k = new Kept;
  return *k;
}

}  // namespace declared_instances_detail

using declared_instances_detail::kept;

InstanceLease::InstanceLease(bool approximate, std::unique_ptr<sarvik::EGraph> egraph)
    : approximate_(approximate), egraph_(std::move(egraph)) {}

InstanceLease::InstanceLease(InstanceLease&& other) noexcept
    : approximate_(other.approximate_), spoiled_(other.spoiled_), egraph_(std::move(other.egraph_)) {}

InstanceLease::~InstanceLease() {
  if (!egraph_ || spoiled_) return;
  try {
    if (!egraph_->pop().ok()) return;
    egraph_->push();
    std::lock_guard lock(kept().mutex);
    auto& pool = kept().instances[approximate_ ? 1 : 0];
    if (pool.size() < declared_instances_detail::kKeptPerFlag) pool.push_back(std::move(egraph_));
  } catch (...) {
    // A destructor never throws: the instance is dropped instead.
  }
}

InstanceLease lease_membership_instance(bool approximate) {
  kept().leases.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard lock(kept().mutex);
    auto& pool = kept().instances[approximate ? 1 : 0];
    if (!pool.empty()) {
      std::unique_ptr<sarvik::EGraph> egraph = std::move(pool.back());
      pool.pop_back();
      return InstanceLease(approximate, std::move(egraph));
    }
  }
  auto egraph = std::make_unique<sarvik::EGraph>(sarvik::experimental::new_experimental());
  auto declared = declare_membership_program(approximate, *egraph);
  if (!declared.ok()) {
    throw corvane::InternalError("the membership program did not declare on a fresh e-graph: " +
                                 declared.error().message());
  }
  kept().declared.fetch_add(1, std::memory_order_relaxed);
  egraph->push();
  return InstanceLease(approximate, std::move(egraph));
}

std::size_t membership_instances_declared() { return kept().declared.load(std::memory_order_relaxed); }
std::size_t membership_instance_leases() { return kept().leases.load(std::memory_order_relaxed); }

}  // namespace corvane::latex_engine
