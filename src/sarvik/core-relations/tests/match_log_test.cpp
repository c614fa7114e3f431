// Match logs: the depth-first reading that restores the serial match
// order, the first failure in that order, and trees as deep as a plan.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sarvik/core-relations/free_join/match_log.h"

namespace sarvik {
namespace match_log_test {

void push(MatchLog& log, std::uint32_t v) {
  const Value vals[1] = {Value(v)};
  log.push(vals);
}

void fail(MatchLog& log, const char* what) { log.fail(std::make_exception_ptr(std::runtime_error(what))); }

// The values read until `stop_after` matches (0: all) and the error met.
std::pair<std::vector<std::uint32_t>, std::string> read_all(const MatchLog& log, std::size_t stop_after = 0) {
  std::vector<std::uint32_t> seen;
  std::exception_ptr error = log.read([&](std::span<const Value> v) {
    seen.push_back(v[0].raw());
    return stop_after == 0 || seen.size() < stop_after;
  });
  std::string text;
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::runtime_error& e) {
      text = e.what();
    }
  }
  return {seen, text};
}

TEST(MatchLog, ReadsChildrenAtTheirPointsAndStopsAtTheFirstFailure) {
  // The logs are filled in another order than they are read, as tasks
  // would fill them.
  MatchLog root(1);
  push(root, 1);
  MatchLog& a = root.open_child();
  push(root, 5);
  MatchLog& b = root.open_child();
  push(root, 6);
  MatchLog& c = root.open_child();
  push(c, 7);
  fail(c, "c failed");
  fail(b, "b failed");
  push(a, 2);
  MatchLog& aa = a.open_child();
  push(a, 4);
  push(aa, 3);

  EXPECT_EQ(read_all(root), (std::pair<std::vector<std::uint32_t>, std::string>{{1, 2, 3, 4, 5}, "b failed"}));
  // A reader that stops early meets no failure.
  EXPECT_EQ(read_all(root, 3), (std::pair<std::vector<std::uint32_t>, std::string>{{1, 2, 3}, ""}));
  // A log's own failure comes after its children.
  MatchLog tail(1);
  MatchLog& last = tail.open_child();
  push(last, 9);
  fail(tail, "tail failed");
  EXPECT_EQ(read_all(tail), (std::pair<std::vector<std::uint32_t>, std::string>{{9}, "tail failed"}));
  // Matches without values are still counted.
  MatchLog bare(0);
  bare.push({});
  bare.open_child().push({});
  std::size_t n = 0;
  EXPECT_EQ(bare.read([&](std::span<const Value>) { return ++n > 0; }), nullptr);
  EXPECT_EQ(n, 2u);
}

// Reading in runs meets the matches of a reading one by one, in runs that
// end at the children's points (two children at one point, a child at the
// start and at the end), stops when told, and meets the same failure.
TEST(MatchLog, ReadingInRunsBreaksOnlyAtChildren) {
  MatchLog root(2);
  auto push2 = [](MatchLog& log, std::uint32_t v) {
    const Value vals[2] = {Value(v), Value(v + 100)};
    log.push(vals);
  };
  MatchLog& first = root.open_child();
  push2(first, 1);
  push2(root, 2);
  push2(root, 3);
  MatchLog& a = root.open_child();
  MatchLog& b = root.open_child();
  push2(root, 6);
  push2(b, 5);
  push2(a, 4);
  push2(root, 7);
  push2(root, 8);
  MatchLog& last = root.open_child();
  push2(last, 9);
  fail(last, "last failed");

  std::vector<std::vector<std::uint32_t>> runs;
  std::exception_ptr error = root.read_runs([&](std::span<const Value> values, std::size_t count) {
    EXPECT_EQ(values.size(), 2 * count);
    std::vector<std::uint32_t> run;
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(values[2 * i + 1].raw(), values[2 * i].raw() + 100);
      run.push_back(values[2 * i].raw());
    }
    runs.push_back(run);
    return true;
  });
  EXPECT_EQ(runs, (std::vector<std::vector<std::uint32_t>>{{1}, {2, 3}, {4}, {5}, {6, 7, 8}, {9}}));
  ASSERT_NE(error, nullptr);
  std::size_t seen = 0;
  EXPECT_EQ(root.read_runs([&](std::span<const Value>, std::size_t) { return ++seen < 3; }), nullptr);
  EXPECT_EQ(seen, 3u);
}

TEST(MatchLog, ATreeAsDeepAsAPlanIsReadAndDroppedWithoutRecursion) {
  constexpr std::uint32_t kDepth = 200000;
  std::vector<std::uint32_t> seen;
  {
    MatchLog root(1);
    MatchLog* log = &root;
    for (std::uint32_t i = 0; i < kDepth; ++i) {
      push(*log, i);
      log = &log->open_child();
    }
    EXPECT_EQ(root.read([&](std::span<const Value> v) {
      seen.push_back(v[0].raw());
      return true;
    }),
              nullptr);
  }
  ASSERT_EQ(seen.size(), kDepth);
  EXPECT_EQ(seen.back(), kDepth - 1);
}

}  // namespace match_log_test
}  // namespace sarvik
