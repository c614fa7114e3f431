// The debug form of an iteration's report.
#include "sarvik/sarvik-reports/iteration_report.h"

#include <fmt/format.h>

namespace sarvik::report {

std::string debug(const IterationReport& r) {
  return fmt::format("IterationReport {{ rule_set_report: {}, rebuild_time: {} }}", debug(r.rule_set_report),
                     r.rebuild_time.debug());
}

}  // namespace sarvik::report
