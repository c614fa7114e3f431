// The kept instances, by program.
#include "corvane_sarvik/kept_egraphs.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace corvane::sarvik_conversion {
namespace kept_egraphs_detail {

// More instances of one program than this are dropped on return: the runs
// of a process rarely overlap, and each instance holds a whole universe.
constexpr std::size_t kKeptPerProgram = 16;

// An instance at rest, its declared state saved, with the fresh names its
// declarations left.
struct Instance {
  std::unique_ptr<sarvik::EGraph> egraph;
  sarvik::SymbolGen::Mark declared;
};

struct Kept {
  std::mutex mutex;
  // Looked up only, never iterated.
  std::map<std::string, std::vector<Instance>, std::less<>> instances;
  std::atomic<std::size_t> declared{0};
  std::atomic<std::size_t> leases{0};
};

// Never destroyed: instances dropped at exit would outlive the engine's
// worker pool.
Kept& kept() {
  static Kept* const k = new Kept;
  return *k;
}

}  // namespace kept_egraphs_detail

using kept_egraphs_detail::kept;

KeptEGraph::KeptEGraph(std::string_view program, std::unique_ptr<sarvik::EGraph> egraph,
                       sarvik::SymbolGen::Mark declared)
    : program_(program), egraph_(std::move(egraph)), declared_(std::move(declared)) {}

KeptEGraph::KeptEGraph(KeptEGraph&& other) noexcept
    : program_(other.program_),
      spoiled_(other.spoiled_),
      egraph_(std::move(other.egraph_)),
      declared_(std::move(other.declared_)) {}

namespace {

// Restores the declared state of a lease's instance and keeps it for the
// next run; an instance that does not restore is dropped.
void restore_and_keep(std::string_view program, std::unique_ptr<sarvik::EGraph> egraph,
                      sarvik::SymbolGen::Mark declared) noexcept {
  try {
    if (!egraph->pop().ok()) return;
    // No lease reads the statistics of another; kept, they would grow with
    // every run the instance ever made. The names the run drew went with
    // its state.
    egraph->overall_report() = sarvik::report::RunReport();
    egraph->symbol_gen().rewind(declared);
    egraph->push();
    std::lock_guard lock(kept().mutex);
    auto& pool = kept().instances[std::string(program)];
    if (pool.size() < kept_egraphs_detail::kKeptPerProgram) {
      pool.push_back(kept_egraphs_detail::Instance{std::move(egraph), std::move(declared)});
    }
  } catch (...) {
    // Run where a destructor would run, so it never throws: the instance
    // is dropped instead.
  }
}

}  // namespace

KeptEGraph::~KeptEGraph() {
  if (egraph_ && !spoiled_) restore_and_keep(program_, std::move(egraph_), std::move(declared_));
}

void KeptEGraph::restore_on(sarvik::TaskScope& scope) {
  if (!egraph_ || spoiled_) return;
  scope.spawn(sarvik::owning_task(
      [program = program_, egraph = std::move(egraph_), declared = std::move(declared_)]() mutable {
        restore_and_keep(program, std::move(egraph), std::move(declared));
      }));
}

KeptEGraph lease_kept_egraph(const KeptProgram& program) {
  kept().leases.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard lock(kept().mutex);
    auto it = kept().instances.find(program.name);
    if (it != kept().instances.end() && !it->second.empty()) {
      kept_egraphs_detail::Instance instance = std::move(it->second.back());
      it->second.pop_back();
      return KeptEGraph(program.name, std::move(instance.egraph), std::move(instance.declared));
    }
  }
  auto egraph = std::make_unique<sarvik::EGraph>(program.declare());
  kept().declared.fetch_add(1, std::memory_order_relaxed);
  sarvik::SymbolGen::Mark declared = egraph->symbol_gen().mark();
  egraph->push();
  return KeptEGraph(program.name, std::move(egraph), std::move(declared));
}

std::size_t kept_egraphs_declared() { return kept().declared.load(std::memory_order_relaxed); }
std::size_t kept_egraph_leases() { return kept().leases.load(std::memory_order_relaxed); }

}  // namespace corvane::sarvik_conversion
