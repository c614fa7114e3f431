// Durations add with a checked carry, and plans print in their structural
// debug form.
#include <gtest/gtest.h>

#include <limits>

#include "sarvik/sarvik-reports/rule_set_report.h"
#include "support/internal_error.h"

namespace sarvik::report {
namespace rule_set_report_test {

// The first case lands exactly on 10^9 nanoseconds, which must carry and leave 0; the second
// passes it, 1200000000 giving 1 second and 200000000; the third has no carry.
TEST(Duration, AddsWithCarryAndChecksOverflow) {
  struct Case {
    Duration a, b, sum;
  };
  const Case cases[] = {
      {Duration(1, 999999999), Duration(0, 1), Duration(2, 0)},
      {Duration(0, 600000000), Duration(0, 600000000), Duration(1, 200000000)},
      {Duration(3, 0), Duration(4, 5), Duration(7, 5)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a + c.b, c.sum) << c.sum.debug();
  EXPECT_EQ(Duration::from_nanos(2500000001).debug(), "Duration { secs: 2, nanos: 500000001 }");
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // The largest duration is itself valid: adding zero must not trip the overflow check.
  EXPECT_EQ(Duration(max, 999999999) + Duration(0, 0), Duration(max, 999999999));
  // Each addend reaches a different half of the check: one nanosecond overflows through the carry
  // alone, one second through the seconds themselves.
  for (const Duration& b : {Duration(0, 1), Duration(1, 0)}) {
    Duration a(max, 999999999);
    EXPECT_THROW(a += b, corvane::InternalError);
  }
  // Exactly 10^9 is the smallest value refused.
  EXPECT_THROW(Duration(0, 1000000000), corvane::InternalError);
}

TEST(Plan, DebugForms) {
  Plan p;
  p.stages.emplace_back(Intersect{{SingleScan{"R", {"y", 1}}, SingleScan{"S", {"y", 0}}}}, StageStats{4, 2},
                        std::vector<std::uint64_t>{1});
  // The quotes in the atom's name must come out escaped, and the missing statistics and successors
  // must print as None and [].
  p.stages.emplace_back(FusedIntersect{Scan{"T \"q\"", {{"a", 0}, {"b", 1}}}, {Scan{"U", {{"b", 0}}}}}, std::nullopt,
                        std::vector<std::uint64_t>{});
  EXPECT_EQ(debug(p),
            "Plan { stages: [(Intersect { scans: [SingleScan(\"R\", (\"y\", 1)), SingleScan(\"S\", (\"y\", 0))] }, "
            "Some(StageStats { num_candidates: 4, num_succeeded: 2 }), [1]), (FusedIntersect { cover: Scan(\"T "
            "\\\"q\\\"\", [(\"a\", 0), (\"b\", 1)]), to_intersect: [Scan(\"U\", [(\"b\", 0)])] }, None, [])] }");
  RuleSetReport r;
  // Adding "b" before "a" shows that the output follows insertion and not the alphabet.
  r.rule_reports["b"].push_back(RuleReport{std::nullopt, Duration(0, 3), 7});
  // The subscript alone creates the entry, so a name without reports prints as an empty list.
  r.rule_reports["a"];
  EXPECT_EQ(debug(r),
            "RuleSetReport { changed: false, rule_reports: {\"b\": [RuleReport { plan: None, search_and_apply_time: "
            "Duration { secs: 0, nanos: 3 }, num_matches: 7 }], \"a\": []}, search_and_apply_time: Duration { secs: 0, "
            "nanos: 0 }, merge_time: Duration { secs: 0, nanos: 0 } }");
}

}  // namespace rule_set_report_test
}  // namespace sarvik::report
