// Engine instances with a program declared, kept between runs: declaring a
// universe costs far more than most runs, and a saved state restored with
// pop() is, to everything a run reads, the instance as it was declared. A
// lease hands one instance to one caller at a time; runs on several
// threads at once each get their own. Every run so answers as it would on
// a fresh instance, down to the fresh names it draws: pop() keeps the
// names drawn, so that none repeats, but nothing a restored instance holds
// uses those of an undone run, and kept they grew with every run.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/sarvik-ast/symbol_gen.h"

namespace corvane::sarvik_conversion {

// A program: its name, and how a fresh instance gets it. `declare` throws
// corvane::InternalError when the declarations fail.
struct KeptProgram {
  std::string_view name;
  sarvik::EGraph (*declare)();
};

class KeptEGraph {
 public:
  KeptEGraph(KeptEGraph&&) noexcept;
  KeptEGraph& operator=(KeptEGraph&&) = delete;
  // Restores the declared state and keeps the instance for the next run;
  // an instance that does not restore is dropped.
  ~KeptEGraph();

  sarvik::EGraph& egraph() { return *egraph_; }
  // Restores and keeps the instance in a task of `scope` instead, which
  // its caller waits for later: restoring undoes the whole run, and work
  // done after the run need not wait for it. The lease holds nothing
  // afterwards.
  void restore_on(sarvik::TaskScope& scope);
  // The instance's state is unknown (a run threw): drop it, never reuse.
  void spoil() { spoiled_ = true; }

 private:
  friend KeptEGraph lease_kept_egraph(const KeptProgram& program);
  KeptEGraph(std::string_view program, std::unique_ptr<sarvik::EGraph> egraph, sarvik::SymbolGen::Mark declared);

  std::string_view program_;
  bool spoiled_ = false;
  std::unique_ptr<sarvik::EGraph> egraph_;
  // The fresh names as the declarations left them.
  sarvik::SymbolGen::Mark declared_;
};

// A declared instance of the program (a kept one, or a new one), its
// declared state saved.
KeptEGraph lease_kept_egraph(const KeptProgram& program);

// For tests and benchmarks: instances declared, and leases taken, so far,
// over all programs.
std::size_t kept_egraphs_declared();
std::size_t kept_egraph_leases();

}  // namespace corvane::sarvik_conversion
