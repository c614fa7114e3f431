// Scheduled steps whose queries run on many workers: the collectors take
// tuples from every worker at once, and what the scheduler is offered, the
// rows and the checks are those of a run on one thread. Runs under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/driver/prelude.h"

namespace scheduled_step_stress_test {

using sarvik::Value;

// Chooses every match and remembers how many it was offered, per call.
class ChooseAll final : public sarvik::Scheduler {
 public:
  explicit ChooseAll(std::shared_ptr<std::vector<std::size_t>> offered) : offered_(std::move(offered)) {}
  std::unique_ptr<Scheduler> clone() const override { return std::make_unique<ChooseAll>(offered_); }
  bool can_stop(const std::vector<std::string>&, const std::string&) override { return true; }
  bool filter_matches(const std::string&, const std::string&, sarvik::Matches& matches) override {
    offered_->push_back(matches.match_size());
    matches.choose_all();
    return true;
  }

 private:
  std::shared_ptr<std::vector<std::size_t>> offered_;
};

struct Outcome {
  std::vector<std::size_t> offered;
  std::size_t add_rows = 0;
  std::uint64_t query_rows = 0;
  std::vector<std::uint64_t> query_data;
  std::string checked;
};

// The AC sum of `leaves` leaves saturated by scheduled steps, then asked
// from the host which classes have a leaf on the left, and checked for the
// reversed sum.
Outcome saturate_ac(std::size_t threads, int leaves) {
  sarvik::ScopedThreadCount scoped(threads);
  sarvik::EGraph egraph = sarvik::EGraph::make_default();
  std::string sum = "(Var 1)";
  std::string reversed = "(Var 1)";
  for (int i = 2; i <= leaves; ++i) {
    sum = "(Add " + sum + " (Var " + std::to_string(i) + "))";
    reversed = "(Add (Var " + std::to_string(i) + ") " + reversed + ")";
  }
  auto ran = egraph.parse_and_run_program(
      std::nullopt, "(datatype M (Var i64) (Add M M))\n(rewrite (Add a b) (Add b a))\n"
                    "(rewrite (Add (Add a b) c) (Add a (Add b c)))\n(let $root " + sum + ")");
  EXPECT_TRUE(ran.ok());
  auto offered = std::make_shared<std::vector<std::size_t>>();
  const auto id = egraph.add_scheduler(std::make_unique<ChooseAll>(offered));
  for (int step = 0; step < 40; ++step) {
    auto stepped = egraph.step_rules_with_scheduler(id, "");
    EXPECT_TRUE(stepped.ok());
    if (!stepped.ok() || !stepped.value().updated) break;
  }
  Outcome out;
  out.offered = *offered;
  out.add_rows = egraph.backend().table_size(egraph.functions().at("Add").backend_id);
  sarvik::Parser parser;
  auto fact = parser.parse_fact_from_text(std::nullopt, "(= e (Add (Var i) r))");
  EXPECT_TRUE(fact.ok());
  if (fact.ok()) {
    const auto m = egraph.type_info().get_sort_by_name("M");
    const auto i64 = egraph.type_info().get_sort_by_name("i64");
    auto rows = sarvik::prelude::query(egraph, {{"e", m}, {"i", i64}, {"r", m}}, {fact.value()});
    EXPECT_TRUE(rows.ok());
    if (rows.ok()) {
      out.query_rows = rows.value().rows;
      for (Value v : rows.value().data) out.query_data.push_back(v.raw());
    }
  }
  auto checked = egraph.parse_and_run_program(std::nullopt, "(check (= $root " + reversed + "))");
  out.checked = checked.ok() ? "held" : checked.error().to_string();
  return out;
}

// n leaves give 3^n - 2^(n+1) + 1 Add rows; a class summing the leaves S
// (|S| >= 2) has one row per leaf of S on the left, n * 2^(n-1) - n in all.
// Nine leaves take the tables past the backend's parallel threshold.
TEST(ScheduledStepStress, AcSaturationMatchesOneThread) {
  struct Case {
    int leaves;
    std::size_t add_rows;
    std::uint64_t query_rows;
  };
  for (const Case& c : {Case{7, 1932, 441}, Case{9, 18660, 2295}}) {
    SCOPED_TRACE(c.leaves);
    const Outcome one = saturate_ac(1, c.leaves);
    const Outcome many = saturate_ac(15, c.leaves);
    EXPECT_EQ(one.add_rows, c.add_rows);
    EXPECT_EQ(many.add_rows, one.add_rows);
    EXPECT_EQ(many.offered, one.offered);
    EXPECT_EQ(one.query_rows, c.query_rows);
    EXPECT_EQ(many.query_rows, one.query_rows);
    EXPECT_EQ(many.query_data, one.query_data);
    EXPECT_EQ(one.checked, "held");
    EXPECT_EQ(many.checked, "held");
  }
}

}  // namespace scheduled_step_stress_test
