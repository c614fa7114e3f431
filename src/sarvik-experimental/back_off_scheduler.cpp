#include "sarvik-experimental/back_off_scheduler.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "support/log.h"

namespace sarvik::experimental {

namespace back_off_detail {

// x << bits, saturating at 2^64 - 1: a shift of 64 or more is undefined,
// and a shift that pushes set bits out would wrap a doubled limit back to
// a small one.
std::uint64_t shifted(std::uint64_t x, std::uint64_t bits) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (x == 0) return 0;
  if (bits >= 64 || x > (kMax >> bits)) return kMax;
  return x << bits;
}

// a + b, saturating at 2^64 - 1, so that a saturated ban ends at the last
// iteration instead of wrapping to one already past.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return b > kMax - a ? kMax : a + b;
}

}  // namespace back_off_detail

bool BackOffScheduler::filter_matches(const std::string& rule, const std::string&, Matches& matches) {
  using corvane::LogLevel;
  auto found = stats_.find(rule);
  if (found == stats_.end()) {
    found = stats_.emplace(rule, RuleStats{0, 0, 0, 0, default_match_limit_, default_ban_length_}).first;
  }
  RuleStats& s = found.value();
  s.iteration += 1;
  if (s.iteration < s.banned_until) {
    corvane::log_lazy(LogLevel::Debug, kLogTarget, [&] {
      return fmt::format("Skipping {} ({}-{}), banned until {}...", rule, s.times_applied, s.times_banned,
                         s.banned_until);
    });
    return false;
  }
  const std::uint64_t threshold = back_off_detail::shifted(s.match_limit, s.times_banned);
  const std::uint64_t n = matches.match_size();
  if (n > threshold) {
    const std::uint64_t ban = back_off_detail::shifted(s.ban_length, s.times_banned);
    s.times_banned += 1;
    s.banned_until = back_off_detail::saturating_add(s.iteration, ban);
    corvane::log_lazy(LogLevel::Info, kLogTarget, [&] {
      return fmt::format("Banning {} ({}-{}) for {} iters: {} < {}", rule, s.times_applied, s.times_banned, ban,
                         threshold, n);
    });
    return false;
  }
  s.times_applied += 1;
  corvane::log_lazy(LogLevel::Debug, kLogTarget, [&] {
    return fmt::format("Choosing all matches for {} ({}-{})", rule, s.times_applied, s.times_banned);
  });
  matches.choose_all();
  return true;
}

bool BackOffScheduler::can_stop(const std::vector<std::string>& rules, const std::string&) {
  const std::size_t total = stats_.size();
  std::vector<std::pair<std::string, RuleStats>> banned;
  for (const std::string& rule : rules) {
    auto found = stats_.find(rule);
    // A rule never filtered has nothing to wait for.
    if (found == stats_.end()) continue;
    RuleStats s = found->second;
    stats_.erase(found);
    if (s.iteration < s.banned_until) banned.emplace_back(rule, s);
  }
  if (banned.empty()) return true;

  std::uint64_t delta = std::numeric_limits<std::uint64_t>::max();
  for (const auto& [rule, s] : banned) delta = std::min(delta, s.banned_until - s.iteration);
  std::vector<std::string> unbanned;
  for (auto& [rule, s] : banned) {
    s.banned_until -= delta;
    if (s.banned_until == s.iteration) unbanned.push_back(rule);
  }
  corvane::log_lazy(corvane::LogLevel::Info, kLogTarget, [&] {
    return fmt::format("Banned {}/{}, fast-forwarded by {} to unban {}", banned.size(), total, delta,
                       fmt::join(unbanned, ", "));
  });
  for (auto& [rule, s] : banned) stats_.insert_or_assign(rule, s);
  return false;
}

}  // namespace sarvik::experimental
