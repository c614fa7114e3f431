// The back-off scheduler's choices over a sequence of match counts, the
// fast-forward of can_stop, and its log records.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "sarvik-experimental/back_off_scheduler.h"
#include "sarvik-experimental/rational_sort.h"
#include "support/log.h"

namespace sarvik::experimental {
namespace back_off_scheduler_test {

using corvane::LogLevel;
constexpr const char* kTarget = BackOffScheduler::kLogTarget;

// n one-value tuples.
Matches matches_of(std::size_t n) {
  return Matches(std::vector<Value>(n, Value(7)), {ResolvedVar{"x", make_rational_sort(), false}});
}

bool filter(BackOffScheduler& s, const std::string& rule, std::size_t n) {
  Matches m = matches_of(n);
  const bool taken = s.filter_matches(rule, "rs", m);
  EXPECT_EQ(m.all_chosen(), taken) << rule << " " << n;
  EXPECT_TRUE(m.chosen().empty());
  return taken;
}

// Limit 10, ban 2: each ban doubles both, counted in filter calls.
TEST(BackOffScheduler, BansGrowWithTheLimitAndExpireByIteration) {
  BackOffScheduler s(10, 2);
  struct Step {
    std::size_t n;
    bool taken;
  };
  const Step steps[] = {
      {5, true},    // 1
      {11, false},  // 2: over 10, banned for 2 (until 4)
      {0, false},   // 3: still banned, whatever the count
      {15, true},   // 4: the limit is now 20
      {21, false},  // 5: banned for 4 (until 9)
      {0, false},  {0, false}, {0, false},
      {40, true},   // 9: exactly the limit 40 is taken
      {41, false},  // 10: banned for 8
  };
  corvane::ScopedLogCapture capture;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(filter(s, "r", steps[i].n), steps[i].taken) << "call " << i + 1;
  }
  EXPECT_EQ(s.stats().at("r"), (RuleStats{10, 3, 18, 3, 10, 2}));
  EXPECT_EQ(capture.messages(LogLevel::Info, kTarget),
            (std::vector<std::string>{"Banning r (1-1) for 2 iters: 10 < 11", "Banning r (2-2) for 4 iters: 20 < 21",
                                      "Banning r (3-3) for 8 iters: 40 < 41"}));
  const auto debug = capture.messages(LogLevel::Debug, kTarget);
  ASSERT_EQ(debug.size(), 7u);
  EXPECT_EQ(debug[0], "Choosing all matches for r (1-0)");
  EXPECT_EQ(debug[1], "Skipping r (1-1), banned until 4...");

  // Defaults, and a copy that goes its own way.
  BackOffScheduler d;
  EXPECT_EQ(d.default_match_limit(), 1000u);
  EXPECT_EQ(d.default_ban_length(), 5u);
  EXPECT_TRUE(filter(d, "r", 1000));
  auto copy = d.clone();
  EXPECT_FALSE(filter(d, "r", 1001));
  Matches m = matches_of(1001);
  EXPECT_FALSE(copy->filter_matches("r", "rs", m));
  EXPECT_EQ(dynamic_cast<BackOffScheduler&>(*copy).stats().at("r").banned_until, 7u);
  EXPECT_EQ(d.stats().at("r").banned_until, 7u);
}

// A stalled iteration with banned rules shortens every ban by the
// smallest remaining one; rules not banned start afresh.
TEST(BackOffScheduler, CanStopFastForwardsToTheSoonestUnban) {
  BackOffScheduler s(1, 5);
  corvane::ScopedLogCapture capture;
  EXPECT_FALSE(filter(s, "c", 2));  // c banned until 6
  EXPECT_FALSE(s.can_stop({"c"}, "rs"));
  EXPECT_EQ(s.stats().at("c").banned_until, 1u);
  EXPECT_FALSE(filter(s, "c", 3));  // limit 2: banned for 10, until 12
  EXPECT_FALSE(filter(s, "a", 2));  // a banned until 6
  EXPECT_TRUE(filter(s, "b", 1));
  EXPECT_FALSE(s.can_stop({"a", "b", "c"}, "rs"));
  EXPECT_EQ(s.stats().size(), 2u);
  EXPECT_EQ(s.stats().at("a").banned_until, 1u);
  EXPECT_EQ(s.stats().at("c").banned_until, 7u);
  EXPECT_EQ(capture.messages(LogLevel::Info, kTarget),
            (std::vector<std::string>{"Banning c (0-1) for 5 iters: 1 < 2", "Banned 1/1, fast-forwarded by 5 to unban c",
                                      "Banning c (0-2) for 10 iters: 2 < 3", "Banning a (0-1) for 5 iters: 1 < 2",
                                      "Banned 2/3, fast-forwarded by 5 to unban a"}));

  // a runs again (limit now 2); once nothing is banned the run may stop
  // and the counts are gone.
  EXPECT_TRUE(filter(s, "a", 2));
  s = BackOffScheduler(1, 5);
  EXPECT_TRUE(filter(s, "a", 1));
  EXPECT_TRUE(s.can_stop({"a"}, "rs"));
  EXPECT_TRUE(s.stats().empty());
}

// can_stop drops the counts of each listed rule that is not banned and
// fast-forwards each banned one exactly once, wherever its entry sits among
// those of rules it was not asked about (another rule set's) and however
// often the list names it.
TEST(BackOffScheduler, CanStopTouchesEachListedRuleOnce) {
  struct Kept {
    std::string rule;
    std::uint64_t banned_until;
    std::uint64_t times_applied;
  };
  struct Case {
    const char* what;
    // Limit 1, ban 5: a count of 2 bans the rule until its 6th call.
    std::vector<std::pair<std::string, std::size_t>> filtered;
    std::vector<std::string> listed;
    bool stops;
    std::vector<Kept> kept;
  };
  const Case cases[] = {
      {"banned rules named twice are shortened once; the unlisted one keeps its counts",
       {{"a", 2}, {"b", 1}, {"c", 1}, {"d", 2}, {"e", 1}},
       {"b", "a", "c", "a", "d", "b"},
       false,
       {{"a", 1, 0}, {"d", 1, 0}, {"e", 0, 1}}},
      {"unlisted rules first and last survive the drops around them",
       {{"x", 1}, {"p", 1}, {"q", 2}, {"r", 1}, {"y", 2}},
       {"r", "p", "r", "q", "missing"},
       false,
       {{"x", 0, 1}, {"q", 1, 0}, {"y", 6, 0}}},
      {"nothing banned: every listed rule is dropped, duplicates and all",
       {{"x", 1}, {"p", 1}, {"q", 1}, {"r", 1}},
       {"r", "p", "r", "q", "p"},
       true,
       {{"x", 0, 1}}},
  };
  for (const Case& c : cases) {
    BackOffScheduler s(1, 5);
    for (const auto& [rule, n] : c.filtered) filter(s, rule, n);
    EXPECT_EQ(s.can_stop(c.listed, "rs"), c.stops) << c.what;
    EXPECT_EQ(s.stats().size(), c.kept.size()) << c.what;
    for (const Kept& k : c.kept) {
      ASSERT_TRUE(s.stats().contains(k.rule)) << c.what << ": " << k.rule;
      EXPECT_EQ(s.stats().at(k.rule).banned_until, k.banned_until) << c.what << ": " << k.rule;
      EXPECT_EQ(s.stats().at(k.rule).times_applied, k.times_applied) << c.what << ": " << k.rule;
    }
    // The map still finds every kept rule after the entries moved.
    for (const Kept& k : c.kept) EXPECT_TRUE(filter(s, k.rule, 0) || k.banned_until > 2) << c.what;
  }
}

// Limit 0 bans at every unbanned call, and each ban doubles: from the
// 64th on the ban length is saturated (3 << 63 would wrap to 2^63), the
// iteration it ends at saturates too, and can_stop still fast-forwards it.
TEST(BackOffScheduler, SeventyBansSaturateInsteadOfWrapping) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  BackOffScheduler s(0, 3);
  corvane::ScopedLogCapture capture;
  for (int i = 0; i < 70; ++i) {
    ASSERT_FALSE(filter(s, "r", 1)) << "ban " << i + 1;
    ASSERT_FALSE(s.can_stop({"r"}, "rs")) << "ban " << i + 1;
    const RuleStats& st = s.stats().at("r");
    ASSERT_EQ(st.banned_until, st.iteration) << "ban " << i + 1;
  }
  const auto info = capture.messages(LogLevel::Info, kTarget);
  ASSERT_EQ(info.size(), 140u);
  EXPECT_EQ(info[2 * 62], "Banning r (0-63) for 13835058055282163712 iters: 0 < 1");
  EXPECT_EQ(info[2 * 63], "Banning r (0-64) for 18446744073709551615 iters: 0 < 1");
  EXPECT_EQ(info[2 * 63 + 1], "Banned 1/1, fast-forwarded by 18446744073709551551 to unban r");
  EXPECT_EQ(info[2 * 69], "Banning r (0-70) for 18446744073709551615 iters: 0 < 1");
  EXPECT_EQ(info[2 * 69 + 1], "Banned 1/1, fast-forwarded by 18446744073709551545 to unban r");
  EXPECT_EQ(s.stats().at("r").times_banned, 70u);
  EXPECT_LT(s.stats().at("r").iteration, kMax);
}

}  // namespace back_off_scheduler_test
}  // namespace sarvik::experimental
