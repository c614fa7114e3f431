// Kept instances: a returned lease comes back to the next caller as the
// instance was declared, whatever the run before it did.
#include <gtest/gtest.h>

#include <stdexcept>
#include <optional>
#include <string>

#include "corvane_sarvik/kept_egraphs.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/tests/program_text.h"

namespace corvane::sarvik_conversion {
namespace kept_egraphs_test {

sarvik::EGraph declare_edges() {
  sarvik::EGraph egraph = sarvik::EGraph::make_default();
  auto declared = egraph.parse_and_run_program(
      std::nullopt, "(relation edge (i64 i64))\n(relation path (i64 i64))\n(rule ((edge a b)) ((path a b)))\n"
                    "(rule ((path a b) (edge b c)) ((path a c)))\n");
  if (!declared.ok()) throw std::runtime_error(declared.error().to_string());
  return egraph;
}

std::string run_chain(sarvik::EGraph& egraph, int length) {
  std::string program;
  for (int i = 0; i < length; ++i) program += "(edge " + std::to_string(i) + " " + std::to_string(i + 1) + ")\n";
  program += "(run-schedule (saturate (run)))\n(print-size path)\n";
  return sarvik::program_text::run(egraph, program);
}

TEST(KeptEGraph, EachLeaseStartsFromTheDeclaredStateWithNoStatistics) {
  const KeptProgram program{"kept_egraphs_test.edges", &declare_edges};
  const std::size_t declared = kept_egraphs_declared();
  struct Case {
    int length;
    const char* size;
    // Restored by a task on 15 workers rather than by the lease's end.
    bool on_pool;
  };
  // Longer, shorter, then the first chain again: a lease that saw rows or
  // runs of an earlier one would print a larger size.
  std::string first_name;
  for (const Case& c : {Case{4, "10", false}, Case{2, "3", true}, Case{4, "10", true}, Case{3, "6", false}}) {
    SCOPED_TRACE(c.length);
    std::optional<sarvik::ScopedThreadCount> threads;
    if (c.on_pool) threads.emplace(15);
    KeptEGraph lease = lease_kept_egraph(program);
    EXPECT_TRUE(lease.egraph().overall_report().iterations.empty());
    // Every lease draws the names a fresh instance would, the ones the
    // first lease drew, whatever names the leases before it drew: a hint
    // ending in a digit sets the generator recording each name.
    const std::string name = lease.egraph().symbol_gen().fresh("v");
    if (first_name.empty()) first_name = name;
    EXPECT_EQ(name, first_name);
    for (int i = 0; i < c.length; ++i) lease.egraph().symbol_gen().fresh("v" + std::to_string(i));
    EXPECT_EQ(run_chain(lease.egraph(), c.length), std::string(c.size) + "\n");
    EXPECT_FALSE(lease.egraph().overall_report().iterations.empty());
    if (c.on_pool) {
      sarvik::TaskScope restoring;
      lease.restore_on(restoring);
      restoring.wait();
    }
  }
  // One instance served every lease.
  EXPECT_EQ(kept_egraphs_declared(), declared + 1);
}

}  // namespace kept_egraphs_test
}  // namespace corvane::sarvik_conversion
