// Scheduler matches (choosing, splitting), the match collector and its
// copy, a record's copy for a saved state, and the tuple variables of a
// scheduled rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sarvik/core-relations/action/execution_state.h"
#include "sarvik/driver/scheduler.h"
#include "support/internal_error.h"

namespace scheduler_test {

using sarvik::Matches;
using sarvik::ResolvedVar;
using sarvik::Value;

const sarvik::SortPtr kSort = std::make_shared<sarvik::EqSort>("M");
const sarvik::SortPtr kUnit = std::make_shared<sarvik::EqSort>("Unit");

ResolvedVar var(const char* name) { return ResolvedVar{name, kSort, false}; }

std::vector<Value> values(std::initializer_list<std::uint32_t> raw) {
  std::vector<Value> out;
  for (auto r : raw) out.push_back(Value(r));
  return out;
}

// Five tuples of two columns; tuple i is (10 i, 10 i + 1).
Matches five() {
  return Matches(values({0, 1, 10, 11, 20, 21, 30, 31, 40, 41}), {var("a"), var("b")});
}

TEST(Matches, ChoosingThreeOneThreeOfFive) {
  Matches m = five();
  EXPECT_EQ(m.match_size(), 5u);
  m.choose(3);
  m.choose(1);
  m.choose(3);
  auto split = std::move(m).split();
  EXPECT_EQ(split.chosen, values({30, 31, 10, 11, 30, 31}));
  EXPECT_EQ(split.remaining, values({0, 1, 40, 41, 20, 21}));
}

TEST(Matches, AllOrNothingAndOutOfRange) {
  Matches all = five();
  all.choose(2);
  all.choose_all();
  auto split = std::move(all).split();
  EXPECT_EQ(split.chosen.size(), 10u);
  EXPECT_TRUE(split.remaining.empty());

  auto none = five().split();
  EXPECT_TRUE(none.chosen.empty());
  EXPECT_EQ(none.remaining.size(), 10u);

  Matches m = five();
  EXPECT_THROW(m.choose(5), corvane::InternalError);
  EXPECT_THROW(Matches(values({1, 2, 3}), {var("a"), var("b")}), corvane::InternalError);
  EXPECT_THROW(Matches(values({}), {}), corvane::InternalError);
}

// Each unsorted run is put in order on its own, and only once a tuple is
// read or chosen; with nothing chosen the runs stay owed in the remainder.
TEST(Matches, UnsortedRunsAreOrderedOnFirstNeedEachOnItsOwn) {
  // Tuples 0 and 1 retained in order, 2 to 4 one run, 5 to 6 another.
  auto make = [] {
    return Matches(values({9, 9, 1, 2, 7, 0, 3, 5, 3, 4, 8, 1, 2, 6}), {var("a"), var("b")}, {2, 5});
  };
  const std::vector<Value> ordered = values({9, 9, 1, 2, 3, 4, 3, 5, 7, 0, 2, 6, 8, 1});

  auto untouched = make().split();
  EXPECT_TRUE(untouched.chosen.empty());
  EXPECT_EQ(untouched.remaining, values({9, 9, 1, 2, 7, 0, 3, 5, 3, 4, 8, 1, 2, 6}));
  EXPECT_EQ(untouched.unsorted, (std::vector<std::size_t>{2, 5}));

  Matches read = make();
  EXPECT_EQ(std::vector<Value>(read.tuple(2).begin(), read.tuple(2).end()), values({3, 4}));
  auto after_read = std::move(read).split();
  EXPECT_EQ(after_read.remaining, ordered);
  EXPECT_TRUE(after_read.unsorted.empty());

  Matches all = make();
  all.choose_all();
  EXPECT_EQ(std::move(all).split().chosen, ordered);

  Matches one = make();
  one.choose(6);
  auto split = std::move(one).split();
  EXPECT_EQ(split.chosen, values({8, 1}));
  EXPECT_EQ(split.remaining, values({9, 9, 1, 2, 3, 4, 3, 5, 7, 0, 2, 6}));
  EXPECT_TRUE(split.unsorted.empty());

  // Runs must ascend and start within the tuples.
  EXPECT_THROW(Matches(values({1, 2, 3, 4}), {var("a"), var("b")}, {1, 0}), corvane::InternalError);
  EXPECT_THROW(Matches(values({1, 2, 3, 4}), {var("a"), var("b")}, {3}), corvane::InternalError);
}

TEST(MatchCollector, AppendsWholeTuplesFromThreadsAndCopiesItsBuffer) {
  auto buffer = std::make_shared<sarvik::MatchBuffer>();
  sarvik::MatchCollector collector(buffer);
  std::vector<std::thread> threads;
  for (std::uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&collector, t] {
      sarvik::ExecutionState state;
      for (std::uint32_t i = 0; i < 500; ++i) {
        const Value tuple[] = {Value(t), Value(t)};
        collector.invoke(state, tuple);
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_EQ(buffer->values.size(), 4000u);
  for (std::size_t i = 0; i < buffer->values.size(); i += 2) EXPECT_EQ(buffer->values[i], buffer->values[i + 1]);

  auto copy = collector.clone();
  auto* copied = dynamic_cast<sarvik::MatchCollector*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied->buffer(), buffer);
  EXPECT_EQ(copied->buffer()->values, buffer->values);
  buffer->unsorted = {3};
  EXPECT_EQ(dynamic_cast<sarvik::MatchCollector&>(*collector.clone()).buffer()->unsorted,
            std::vector<std::size_t>{3});
  buffer->values.clear();
  EXPECT_EQ(copied->buffer()->values.size(), 4000u);
}

class ChooseNothing final : public sarvik::Scheduler {
 public:
  std::unique_ptr<Scheduler> clone() const override { return std::make_unique<ChooseNothing>(); }
  bool can_stop(const std::vector<std::string>&, const std::string&) override { return true; }
  bool filter_matches(const std::string&, const std::string&, Matches&) override { return true; }
};

// The saved state's record reads the buffer of the saved database's
// collector, not the live one.
TEST(SchedulerRecord, CopyPointsAtTheCopiedCollector) {
  sarvik::Database db;
  auto buffer = std::make_shared<sarvik::MatchBuffer>();
  buffer->values = values({5});
  const auto id = db.add_external_function(std::make_unique<sarvik::MatchCollector>(buffer));
  sarvik::SchedulerRecord record(std::make_unique<ChooseNothing>());
  record.rules().insert({"r", sarvik::SchedulerRuleInfo{{var("a")}, buffer, id, {}, {}, {}, true, {}, {}}});

  sarvik::Database saved(db);
  sarvik::SchedulerRecord copy = record.copy_for(saved);
  auto& info = copy.rules().at("r");
  EXPECT_NE(info.buffer, buffer);
  EXPECT_EQ(info.buffer, dynamic_cast<sarvik::MatchCollector&>(saved.external_function(id)).buffer());
  EXPECT_EQ(info.buffer->values, values({5}));
}

TEST(ScheduledTupleVars, BackwardWalkOverTheActions) {
  using sarvik::AtomTerm;
  using sarvik::CoreAction;
  const sarvik::Span span;
  auto v = [&](const char* n) { return AtomTerm::var(span, var(n)); };
  const sarvik::ResolvedCall call{};
  // (let t (f a b)) (union t c) (set (g d 1) $glob): walked from the end,
  // d first; then c (t joins and leaves again); then a and b.
  std::vector<CoreAction> actions = {
      CoreAction::Let{span, var("t"), call, {v("a"), v("b")}},
      CoreAction::Union{span, v("t"), v("c")},
      CoreAction::Set{span, call, {v("d"), AtomTerm::literal(span, sarvik::Literal::integer(1))},
                      AtomTerm::global(span, var("$glob"))},
  };
  sarvik::SymbolGen names;
  std::vector<std::string> got;
  for (const auto& x : sarvik::scheduled_tuple_vars(actions, kUnit, names)) got.push_back(x.name);
  EXPECT_EQ(got, (std::vector<std::string>{"d", "c", "a", "b"}));

  // Actions that read nothing of the query get one unit marker.
  std::vector<CoreAction> none = {CoreAction::Panic{span, "boom"}};
  auto marker = sarvik::scheduled_tuple_vars(none, kUnit, names);
  ASSERT_EQ(marker.size(), 1u);
  EXPECT_EQ(marker[0].sort->name(), "Unit");
  EXPECT_EQ(marker[0].name, "@match_marker");
}

}  // namespace scheduler_test
