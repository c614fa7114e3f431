// What one iteration of the rule bridge did: the report of its rule-set
// run and the time its rebuild took (zero when nothing changed, so no
// rebuild ran).
#pragma once

#include <string>

#include "sarvik/sarvik-reports/rule_set_report.h"

namespace sarvik::report {

struct IterationReport {
  bool changed() const { return rule_set_report.changed; }

  RuleSetReport rule_set_report;
  Duration rebuild_time;
};

// "IterationReport { rule_set_report: RuleSetReport { ... }, rebuild_time:
// Duration { secs: 0, nanos: 0 } }"
std::string debug(const IterationReport& r);

}  // namespace sarvik::report
