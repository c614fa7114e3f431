// RunReport: what running a schedule did, summed over its rule-set runs:
// the iteration records in run order (shared, never changed once made),
// whether the database changed, and per rule and per rule set the times
// and match counts. The maps keep first-insertion order, which both
// printed forms show. Text and JSON writers are in run_report.cpp.
#pragma once

#include <tsl/ordered_map.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "sarvik/sarvik-reports/iteration_report.h"
#include "sarvik/sarvik-reports/rule_set_report.h"
#include "support/result.h"

namespace sarvik::report {

class RunReport {
 public:
  using DurationMap = NamedMap<Duration>;

  // The report of one run of `ruleset`.
  static RunReport singleton(const std::string& ruleset, IterationReport iteration);

  // Adds `other` into this report: its iterations after these, the
  // updated flags or-ed, the map entries summed name by name.
  void union_with(RunReport other);

  // One line per rule (shortest time first, ties in map order) and one
  // per rule set; empty for an empty report.
  void to_text(std::string& out) const;
  std::string to_text() const;

  // The compact and the two-space pretty JSON forms, streamed into `file`
  // one piece at a time. The first failed write or the final flush's
  // failure is returned; what was written before stays. Names that are
  // not UTF-8 are written with U+FFFD in place of their bad bytes.
  corvane::Result<corvane::Unit, std::error_code> to_json(std::FILE* file) const;
  corvane::Result<corvane::Unit, std::error_code> to_json_pretty(std::FILE* file) const;

  // "RunReport { iterations: [...], updated: false, ... }": the fields in
  // order, maps as {"name": value, ...} in their insertion order.
  std::string debug() const;

  std::vector<std::shared_ptr<const IterationReport>> iterations;
  bool updated = false;
  DurationMap search_and_apply_time_per_rule;
  NamedMap<std::uint64_t> num_matches_per_rule;
  DurationMap search_and_apply_time_per_ruleset;
  DurationMap merge_time_per_ruleset;
  DurationMap rebuild_time_per_ruleset;
};

}  // namespace sarvik::report
