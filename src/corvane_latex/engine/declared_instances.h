// Engine instances with the membership program declared, kept between
// calls: declaring the universe costs far more than a run, and a saved
// state restored with pop() is, to everything a run reads, the instance as
// it was declared. A lease hands one instance to one caller at a time;
// calls on several threads each get their own.
#pragma once

#include <cstddef>
#include <memory>

#include "sarvik/driver/egraph.h"

namespace corvane::latex_engine {

class InstanceLease {
 public:
  InstanceLease(InstanceLease&&) noexcept;
  InstanceLease& operator=(InstanceLease&&) = delete;
  // Restores the declared state and returns the instance for the next
  // call; an instance that does not restore is dropped.
  ~InstanceLease();

  sarvik::EGraph& egraph() { return *egraph_; }
  // The instance's state is unknown (a run threw): drop it, never reuse.
  void spoil() { spoiled_ = true; }

 private:
  friend InstanceLease lease_membership_instance(bool approximate);
  InstanceLease(bool approximate, std::unique_ptr<sarvik::EGraph> egraph);

  bool approximate_;
  bool spoiled_ = false;
  std::unique_ptr<sarvik::EGraph> egraph_;
};

// A declared instance for the flag (a kept one, or a new one declared with
// declare_membership_program), its declared state saved. A failed
// declaration is an InternalError.
InstanceLease lease_membership_instance(bool approximate);

// For tests and benchmarks: instances declared, and leases taken, so far.
std::size_t membership_instances_declared();
std::size_t membership_instance_leases();

}  // namespace corvane::latex_engine
