// BackOffScheduler: applies all of a rule's matches unless there are more
// than its limit, in which case the rule is banned for some iterations.
// Each ban doubles both the limit and the next ban's length, so a rule
// that keeps exploding runs ever more rarely but is never starved for good.
#pragma once

#include <tsl/ordered_map.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sarvik/driver/scheduler.h"

namespace sarvik::experimental {

// Per rule, from its first filter call under the scheduler (or its first
// after can_stop discarded an unbanned rule's counts).
struct RuleStats {
  // Filter calls so far.
  std::uint64_t iteration = 0;
  // Calls that chose all matches.
  std::uint64_t times_applied = 0;
  // Banned while iteration < banned_until.
  std::uint64_t banned_until = 0;
  std::uint64_t times_banned = 0;
  std::uint64_t match_limit = 0;
  std::uint64_t ban_length = 0;
  friend bool operator==(const RuleStats&, const RuleStats&) = default;
};

class BackOffScheduler final : public Scheduler {
 public:
  static constexpr std::uint64_t kDefaultMatchLimit = 1000;
  static constexpr std::uint64_t kDefaultBanLength = 5;
  static constexpr const char* kLogTarget = "sarvik_experimental::scheduling::schedulers";

  explicit BackOffScheduler(std::uint64_t match_limit = kDefaultMatchLimit,
                            std::uint64_t ban_length = kDefaultBanLength)
      : default_match_limit_(match_limit), default_ban_length_(ban_length) {}

  std::unique_ptr<Scheduler> clone() const override { return std::make_unique<BackOffScheduler>(*this); }
  // False while some rule is banned: the bans are then shortened so that
  // the soonest-expiring rules run in the next iteration.
  bool can_stop(const std::vector<std::string>& rules, const std::string& ruleset) override;
  // Chooses all matches, or none while banned or when there are too many.
  bool filter_matches(const std::string& rule, const std::string& ruleset, Matches& matches) override;

  std::uint64_t default_match_limit() const { return default_match_limit_; }
  std::uint64_t default_ban_length() const { return default_ban_length_; }
  const tsl::ordered_map<std::string, RuleStats>& stats() const { return stats_; }

 private:
  tsl::ordered_map<std::string, RuleStats> stats_;
  std::uint64_t default_match_limit_;
  std::uint64_t default_ban_length_;
};

}  // namespace sarvik::experimental
