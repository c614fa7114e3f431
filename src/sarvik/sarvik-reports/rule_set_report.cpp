// Durations and the debug forms of run reports.
#include "sarvik/sarvik-reports/rule_set_report.h"

#include <fmt/format.h>

#include <limits>

#include "support/internal_error.h"
#include "support/print_quote.h"

namespace sarvik::report {
namespace rule_set_report_detail {

// The constructor's range check, the split in from_nanos and the carry in operator+= share this
// bound, so the three agree on what one second is.
constexpr std::uint64_t kNanosPerSec = 1000000000;

// The separator goes before each item but the first, so an empty vector gives "[]" and two items
// give "[x, y]".
template <class T, class F>
std::string list(const std::vector<T>& items, F&& show) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += show(items[i]);
  }
  return out + "]";
}

std::string var_column(const VarColumn& vc) { return fmt::format("({}, {})", corvane::quoted(vc.first), vc.second); }

std::string scan(const Scan& s) {
  return fmt::format("Scan({}, {})", corvane::quoted(s.atom), list(s.columns, var_column));
}

}  // namespace rule_set_report_detail

using namespace rule_set_report_detail;

// Every nonzero Duration starts here, and operator+= relies on the bound: two parts below 10^9 sum
// to at most 1999999998, so one carry is enough.
Duration::Duration(std::uint64_t secs, std::uint32_t nanos) : secs_(secs), nanos_(nanos) {
  if (nanos >= kNanosPerSec) throw corvane::InternalError("a duration's nanoseconds must be below one second");
}

// The remainder is below 10^9, so the narrowing cast loses nothing and the constructor cannot
// throw: 2500000001 becomes 2 seconds and 500000001 nanoseconds.
Duration Duration::from_nanos(std::uint64_t nanos) {
  return Duration(nanos / kNanosPerSec, static_cast<std::uint32_t>(nanos % kNanosPerSec));
}

Duration Duration::since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  // A start later than now gives a negative count, which the unsigned cast would turn into a huge
  // time; it counts as zero.
  return from_nanos(ns < 0 ? 0 : static_cast<std::uint64_t>(ns));
}

Duration& Duration::operator+=(const Duration& other) {
  std::uint64_t nanos = std::uint64_t{nanos_} + other.nanos_;
  std::uint64_t carry = nanos >= kNanosPerSec ? 1 : 0;
  nanos -= carry * kNanosPerSec;
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // The first test shows that the two seconds add without wrapping, which the second needs before
  // it can leave room for the carry. Both run before any member is written, so a throw leaves this
  // duration as it was.
  if (secs_ > max - other.secs_ || secs_ + other.secs_ > max - carry) {
    throw corvane::InternalError("overflow when adding durations");
  }
  secs_ += other.secs_ + carry;
  nanos_ = static_cast<std::uint32_t>(nanos);
  return *this;
}

std::string Duration::debug() const { return fmt::format("Duration {{ secs: {}, nanos: {} }}", secs_, nanos_); }

std::string debug(const StageStats& s) {
  return fmt::format("StageStats {{ num_candidates: {}, num_succeeded: {} }}", s.num_candidates, s.num_succeeded);
}

std::string debug(const Stage& s) {
  // Stage has two alternatives, so a null here means FusedIntersect, and the std::get below then
  // succeeds.
  if (const auto* i = std::get_if<Intersect>(&s)) {
    return fmt::format("Intersect {{ scans: {} }}", list(i->scans, [](const SingleScan& sc) {
                         return fmt::format("SingleScan({}, {})", corvane::quoted(sc.atom), var_column(sc.var));
                       }));
  }
  const auto& f = std::get<FusedIntersect>(s);
  return fmt::format("FusedIntersect {{ cover: {}, to_intersect: {} }}", scan(f.cover), list(f.to_intersect, scan));
}

std::string debug(const Plan& p) {
  return fmt::format("Plan {{ stages: {} }}", list(p.stages, [](const StageEntry& e) {
                       const auto& [stage, stats, next] = e;
                       // Optional values print as Some(...) or None, here for the statistics and
                       // in the rule report for the plan.
                       const std::string shown = stats ? fmt::format("Some({})", debug(*stats)) : "None";
                       return fmt::format("({}, {}, {})", debug(stage), shown,
                                          list(next, [](std::uint64_t i) { return std::to_string(i); }));
                     }));
}

std::string debug(const RuleReport& r) {
  const std::string plan = r.plan ? fmt::format("Some({})", debug(*r.plan)) : "None";
  return fmt::format("RuleReport {{ plan: {}, search_and_apply_time: {}, num_matches: {} }}", plan,
                     r.search_and_apply_time.debug(), r.num_matches);
}

std::string debug(const RuleSetReport& r) {
  std::string reports = "{";
  bool first = true;
  // The map iterates in insertion order, so the rules print in the order they were first added.
  for (const auto& [name, rules] : r.rule_reports) {
    if (!first) reports += ", ";
    first = false;
    reports += fmt::format("{}: {}", corvane::quoted(name), list(rules, [](const RuleReport& x) { return debug(x); }));
  }
  reports += "}";
  return fmt::format("RuleSetReport {{ changed: {}, rule_reports: {}, search_and_apply_time: {}, merge_time: {} }}",
                     r.changed, reports, r.search_and_apply_time.debug(), r.merge_time.debug());
}

}  // namespace sarvik::report
