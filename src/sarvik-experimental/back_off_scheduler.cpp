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
  // One hash of the rule's text whether or not it has counts yet: a rule's
  // name is its whole text, and can_stop drops the counts of every rule
  // that ran, so most iterations start by adding them again.
  auto found = stats_.try_emplace(rule, RuleStats{0, 0, 0, 0, default_match_limit_, default_ban_length_}).first;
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
  // The rules are found once each, and their entries changed in place or
  // dropped by moving the last entry into their slot: an erase that keeps
  // the map's order hashes the name of every entry after the erased one
  // again, and dropping each rule of a rule set from the front had hashed
  // its long rule texts a quadratic number of times. The map's order is
  // never read, only its entries.
  std::vector<char> listed(total, 0);
  std::vector<std::size_t> banned;
  struct Dropped {
    std::size_t hash;
    const std::string* rule;
  };
  std::vector<Dropped> dropped;
  for (const std::string& rule : rules) {
    const std::size_t hash = stats_.hash_function()(rule);
    auto found = stats_.find(rule, hash);
    // A rule never filtered has nothing to wait for; a rule listed twice
    // counts once.
    if (found == stats_.end()) continue;
    const auto slot = static_cast<std::size_t>(found - stats_.begin());
    if (listed[slot] != 0) continue;
    listed[slot] = 1;
    if (found->second.iteration < found->second.banned_until) {
      banned.push_back(slot);
    } else {
      dropped.push_back({hash, &rule});
    }
  }
  // By name, since each drop moves another entry into the freed slot; only
  // after the banned entries, found by slot, are done with.
  auto drop_all = [&] {
    for (const Dropped& d : dropped) stats_.unordered_erase(*d.rule, d.hash);
  };
  if (banned.empty()) {
    drop_all();
    return true;
  }

  std::uint64_t delta = std::numeric_limits<std::uint64_t>::max();
  for (std::size_t slot : banned) {
    const RuleStats& s = stats_.nth(slot)->second;
    delta = std::min(delta, s.banned_until - s.iteration);
  }
  std::vector<std::string> unbanned;
  for (std::size_t slot : banned) {
    auto entry = stats_.nth(slot);
    RuleStats& s = entry.value();
    s.banned_until -= delta;
    if (s.banned_until == s.iteration) unbanned.push_back(entry->first);
  }
  corvane::log_lazy(corvane::LogLevel::Info, kLogTarget, [&] {
    return fmt::format("Banned {}/{}, fast-forwarded by {} to unban {}", banned.size(), total, delta,
                       fmt::join(unbanned, ", "));
  });
  drop_all();
  return false;
}

}  // namespace sarvik::experimental
