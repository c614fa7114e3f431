// An iteration's report prints its rule-set report and its rebuild time.
#include <gtest/gtest.h>

#include "sarvik/sarvik-reports/iteration_report.h"

namespace sarvik::report {
namespace iteration_report_test {

TEST(IterationReport, DebugFormAndChangedFlag) {
  IterationReport r;
  EXPECT_FALSE(r.changed());
  r.rule_set_report.changed = true;
  r.rebuild_time = Duration(0, 7);
  EXPECT_TRUE(r.changed());
  EXPECT_EQ(debug(r),
            "IterationReport { rule_set_report: RuleSetReport { changed: true, rule_reports: {}, "
            "search_and_apply_time: Duration { secs: 0, nanos: 0 }, merge_time: Duration { secs: 0, nanos: 0 } }, "
            "rebuild_time: Duration { secs: 0, nanos: 7 } }");
}

}  // namespace iteration_report_test
}  // namespace sarvik::report
