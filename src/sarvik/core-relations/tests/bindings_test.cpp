// Action batches: the column layout push gives, binding whole columns,
// taking a column out and putting it back, the batch limit, and row masks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sarvik/core-relations/action/bindings.h"
#include "sarvik/core-relations/action/mask.h"
#include "support/tests/fault_text.h"

namespace sarvik {
namespace bindings_test {

std::vector<std::uint32_t> raw(std::span<const Value> vs) {
  std::vector<std::uint32_t> out;
  for (Value v : vs) out.push_back(v.raw());
  return out;
}

using corvane::testing::fault_of;

DenseIdMap<Variable, Value> match(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> bound) {
  DenseIdMap<Variable, Value> m;
  for (auto [v, x] : bound) m.insert(Variable(v), Value(x));
  return m;
}

TEST(Bindings, PushFillsOnlyUsedColumnsAfterTheFirstMatch) {
  Bindings b(4);
  const std::vector<Variable> used = {Variable(0)};
  // Variable 1 is unbound in the first match: it gets no column.
  EXPECT_EQ(b.push(match({{0, 10}, {2, 20}}), used), 1u);
  EXPECT_EQ(b.push(match({{0, 11}, {2, 21}}), used), 2u);
  EXPECT_EQ(b.push(match({{0, 12}}), used), 3u);
  EXPECT_EQ(raw(b.column(Variable(0))), (std::vector<std::uint32_t>{10, 11, 12}));
  EXPECT_EQ(raw(b.column(Variable(2))), (std::vector<std::uint32_t>{20, 0xFFFFFFFF, 0xFFFFFFFF}));
  EXPECT_FALSE(b.is_bound(Variable(1)));
  EXPECT_EQ(fault_of([&] { (void)b.column(Variable(1)); }), "Variable(1) is not bound in this batch");
  b.push(match({{0, 13}}), used);
  EXPECT_EQ(fault_of([&] { b.push(match({{0, 14}}), used); }),
            "assertion failed: self.matches < self.max_batch_size");
  b.clear();
  EXPECT_EQ(b.matches(), 0u);
  EXPECT_EQ(b.push(match({{3, 1}}), {}), 1u);
  EXPECT_EQ(raw(b.column(Variable(3))), (std::vector<std::uint32_t>{1}));
}

// Whatever slots the first match makes, from none (one) to more than the
// batch holds (the batch's size), the columns read the same after a full
// batch, through the widenings and after a clear.
TEST(Bindings, TheFirstWidthLeavesTheColumnsAsPushed) {
  const std::vector<Variable> used = {Variable(0), Variable(2)};
  for (std::size_t first : {std::size_t{0}, std::size_t{1}, std::size_t{3}, Bindings::kFirstWidth, std::size_t{10},
                            std::size_t{64}}) {
    Bindings b(10, first);
    for (int round = 0; round < 2; ++round) {
      std::vector<std::uint32_t> zeros, twos;
      for (std::uint32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(b.push(match({{0, i}, {2, 100 + i}, {5, 7}}), used), i + 1);
        zeros.push_back(i);
        twos.push_back(100 + i);
      }
      EXPECT_EQ(raw(b.column(Variable(0))), zeros) << first;
      EXPECT_EQ(raw(b.column(Variable(2))), twos) << first;
      EXPECT_EQ(raw(b.column(Variable(5))), (std::vector<std::uint32_t>{7, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                                                        0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                                                        0xFFFFFFFF}))
          << first;
      b.clear();
    }
  }
}

// The batch vector keeps what earlier batches left past the match count:
// a push whose `used` leaves a column of the first match's unwritten reads
// stale there all the same, before and after a widening, and a column bound
// from one of the batch's own columns is copied before the vector grows.
TEST(Bindings, ColumnsReadOnlyTheirOwnBatchAfterEarlierOnes) {
  constexpr std::uint32_t kS = 0xFFFFFFFF;
  const std::vector<Variable> both = {Variable(0), Variable(2)};
  const std::vector<Variable> first_only = {Variable(0)};
  Bindings b(8, 8);
  for (std::uint32_t i = 0; i < 8; ++i) b.push(match({{0, i}, {2, 100 + i}}), both);
  b.clear();
  for (std::uint32_t i = 0; i < 2; ++i) b.push(match({{0, 10 + i}, {2, 110 + i}}), both);
  // After a batch of two, the next one's first match makes 4 slots a column,
  // which the fifth match doubles.
  b.clear();
  b.push(match({{0, 50}, {2, 60}, {5, 70}}), both);
  b.push(match({{0, 51}}), first_only);
  b.push(match({{0, 52}, {2, 62}}), both);
  b.push(match({{0, 53}, {2, 63}}), both);
  b.push(match({{0, 54}}), first_only);
  b.push(match({{0, 55}, {2, 65}}), both);
  EXPECT_EQ(raw(b.column(Variable(0))), (std::vector<std::uint32_t>{50, 51, 52, 53, 54, 55}));
  EXPECT_EQ(raw(b.column(Variable(2))), (std::vector<std::uint32_t>{60, kS, 62, 63, kS, 65}));
  EXPECT_EQ(raw(b.column(Variable(5))), (std::vector<std::uint32_t>{70, kS, kS, kS, kS, kS}));
  b.insert(Variable(9), b.column(Variable(0)));
  b.insert(Variable(10), b.column(Variable(9)));
  EXPECT_EQ(raw(b.column(Variable(10))), (std::vector<std::uint32_t>{50, 51, 52, 53, 54, 55}));
  EXPECT_EQ(raw(b.column(Variable(2))), (std::vector<std::uint32_t>{60, kS, 62, 63, kS, 65}));
  b.clear();
  // A first match binding fewer variables than the last batch had.
  b.push(match({{2, 7}}), std::vector<Variable>{Variable(2)});
  EXPECT_EQ(raw(b.column(Variable(2))), (std::vector<std::uint32_t>{7}));
  EXPECT_FALSE(b.is_bound(Variable(0)));
}

// A later match whose `used` differs from the last one only past its first
// variable, or names the same variables in another order, fills its own
// columns; the others read stale at its slot. A used variable the match
// leaves unbound, or that has no column, faults whether or not the
// previous match named the same variables.
TEST(Bindings, LaterMatchesFollowAChangedUsedList) {
  constexpr std::uint32_t kS = 0xFFFFFFFF;
  const std::vector<Variable> zero_two = {Variable(0), Variable(2)};
  const std::vector<Variable> zero_five = {Variable(0), Variable(5)};
  const std::vector<Variable> two_zero = {Variable(2), Variable(0)};
  Bindings b(8, 8);
  b.push(match({{0, 10}, {2, 20}, {5, 30}}), zero_two);
  b.push(match({{0, 11}, {2, 21}}), zero_two);
  b.push(match({{0, 12}, {5, 32}}), zero_five);
  b.push(match({{0, 13}, {2, 23}}), two_zero);
  b.push(match({{0, 14}, {2, 24}}), two_zero);
  EXPECT_EQ(raw(b.column(Variable(0))), (std::vector<std::uint32_t>{10, 11, 12, 13, 14}));
  EXPECT_EQ(raw(b.column(Variable(2))), (std::vector<std::uint32_t>{20, 21, kS, 23, 24}));
  EXPECT_EQ(raw(b.column(Variable(5))), (std::vector<std::uint32_t>{30, kS, 32, kS, kS}));
  const std::vector<Variable> zero_one = {Variable(0), Variable(1)};
  struct Case {
    const std::vector<Variable>* used;
    DenseIdMap<Variable, Value> m;
    std::string fault;
  };
  std::vector<Case> cases;
  // The last push named these same variables.
  cases.push_back({&two_zero, match({{0, 15}}), "a match leaves the used variable Variable(2) unbound"});
  cases.push_back({&zero_two, match({{2, 25}}), "a match leaves the used variable Variable(0) unbound"});
  // Variable 1 was not bound at the batch's first match.
  cases.push_back({&zero_one, match({{0, 15}, {1, 5}}), "Variable(1) is not bound in this batch"});
  cases.push_back({&zero_one, match({{0, 15}, {1, 5}}), "Variable(1) is not bound in this batch"});
  for (const Case& c : cases) EXPECT_EQ(fault_of([&] { b.push(c.m, *c.used); }), c.fault);
  EXPECT_EQ(b.matches(), 5u);
  EXPECT_EQ(b.push(match({{0, 15}, {2, 25}}), zero_two), 6u);
  EXPECT_EQ(raw(b.column(Variable(2))), (std::vector<std::uint32_t>{20, 21, kS, 23, 24, 25}));
  EXPECT_EQ(raw(b.column(Variable(5))), (std::vector<std::uint32_t>{30, kS, 32, kS, kS, kS}));
}

// Rows pushed in stretches of any length make the batch that pushing the
// same matches one by one makes, whatever slots the first match makes and
// in whatever order `used` names the variables; a clear starts over.
TEST(Bindings, PushRowsMakesTheColumnsOfPushingOneByOne) {
  const std::vector<Variable> used = {Variable(4), Variable(1), Variable(2)};
  struct Case {
    std::size_t first_width;
    std::vector<std::size_t> stretches;
  };
  for (const Case& c : {Case{Bindings::kFirstWidth, {10}}, Case{1, {1, 1, 3, 5}}, Case{0, {7, 3}},
                        Case{10, {2, 8}}, Case{64, {9, 1}}}) {
    SCOPED_TRACE(testing::Message() << "first width " << c.first_width << ", " << c.stretches.size() << " stretches");
    Bindings by_rows(10, c.first_width), by_match(10, c.first_width);
    for (int round = 0; round < 2; ++round) {
      std::uint32_t next = 0;
      for (std::size_t stretch : c.stretches) {
        std::vector<Value> rows;
        for (std::size_t r = 0; r < stretch; ++r, ++next) {
          const std::uint32_t a = next, b = 100 + next, d = 200 + next;
          rows.insert(rows.end(), {Value(a), Value(b), Value(d)});
          by_match.push(match({{4, a}, {1, b}, {2, d}}), used);
        }
        EXPECT_EQ(by_rows.push_rows(used, rows), next);
      }
      EXPECT_EQ(by_rows.matches(), by_match.matches());
      for (Variable v : used) EXPECT_EQ(raw(by_rows.column(v)), raw(by_match.column(v))) << v;
      EXPECT_FALSE(by_rows.is_bound(Variable(0)));
      EXPECT_FALSE(by_rows.is_bound(Variable(3)));
      by_rows.clear();
      by_match.clear();
    }
  }
}

TEST(Bindings, PushRowsRefusesWhatNoMatchCanBe) {
  const std::vector<Value> two = {Value(1), Value(2)};
  const std::vector<Variable> one_var = {Variable(0)};
  struct Case {
    std::vector<Variable> used;
    std::size_t max;
    std::string fault;
  };
  for (const Case& c :
       {Case{{}, 4, "assertion failed: rows of a batch are whole matches of at least one value"},
        Case{{Variable(0), Variable(1), Variable(2)}, 4,
             "assertion failed: rows of a batch are whole matches of at least one value"},
        Case{{Variable(1), Variable(1)}, 4, "assertion failed: a batch's rows name a variable twice"},
        Case{{Variable(0)}, 1, "assertion failed: self.matches < self.max_batch_size"}}) {
    Bindings b(c.max);
    EXPECT_EQ(fault_of([&] { b.push_rows(c.used, two); }), c.fault);
  }
  Bindings begun;
  begun.insert(Variable(0), std::vector<Value>{Value(1)});
  EXPECT_EQ(fault_of([&] { begun.push_rows(one_var, two); }),
            "assertion failed: a match pushed into a batch whose program has begun");
}

TEST(Bindings, InsertTakeAndReplace) {
  Bindings b;
  // A batch without variables takes its match count from the first column.
  const std::vector<Value> col = {Value(1), Value(2), Value(3)};
  b.insert(Variable(5), col);
  EXPECT_EQ(b.matches(), 3u);
  EXPECT_EQ(raw(b.column(Variable(5))), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(fault_of([&] { b.insert(Variable(6), std::vector<Value>{Value(1)}); }),
            "assertion failed: a column of 1 values bound in a batch of 3 matches");

  EXPECT_FALSE(b.take(Variable(6)).has_value());
  std::optional<ExtractedBinding> taken = b.take(Variable(5));
  ASSERT_TRUE(taken.has_value());
  EXPECT_FALSE(b.is_bound(Variable(5)));
  EXPECT_EQ(raw(*taken->vals), (std::vector<std::uint32_t>{1, 2, 3}));
  // The count stays fixed while the column is out.
  EXPECT_EQ(fault_of([&] { b.insert(Variable(6), std::vector<Value>{Value(1)}); }),
            "assertion failed: a column of 1 values bound in a batch of 3 matches");
  (*taken->vals)[1] = Value(42);
  b.replace(std::move(*taken));
  EXPECT_EQ(raw(b.column(Variable(5))), (std::vector<std::uint32_t>{1, 42, 3}));

  // Rebinding replaces the column.
  b.insert(Variable(5), std::vector<Value>{Value(7), Value(8), Value(9)});
  EXPECT_EQ(raw(b.column(Variable(5))), (std::vector<std::uint32_t>{7, 8, 9}));

  ExtractedBinding bad{Pooled<kValueVecs>(), 0, Variable(5)};
  bad.vals->push_back(Value(1));
  EXPECT_EQ(fault_of([&] { b.replace(std::move(bad)); }),
            "assertion failed: a column of 1 values put back in a batch of 3 matches");

  // Inserted columns hold just the match count, so no match can follow
  // them into the batch until it is cleared.
  EXPECT_EQ(fault_of([&] { b.push(match({{5, 1}}), std::vector<Variable>{Variable(5)}); }),
            "assertion failed: a match pushed into a batch whose program has begun");
  b.clear();
  EXPECT_EQ(b.push(match({{5, 1}}), std::vector<Variable>{Variable(5)}), 1u);
}

TEST(Bindings, OutputColumnsFollowAPushedBatchWithoutPadding) {
  // A one-match batch binding many outputs, as a one-off rule of a long
  // expression does: every column reads back whole and nothing overlaps.
  Bindings b(4);
  b.push(match({{0, 7}}), std::vector<Variable>{Variable(0)});
  for (std::uint32_t v = 1; v <= 1000; ++v) b.insert(Variable(v), std::vector<Value>{Value(v * 3)});
  EXPECT_EQ(raw(b.column(Variable(0))), (std::vector<std::uint32_t>{7}));
  for (std::uint32_t v = 1; v <= 1000; ++v) ASSERT_EQ(raw(b.column(Variable(v))), (std::vector<std::uint32_t>{v * 3}));
}

TEST(Bindings, ColumnsGrowAsMatchesArriveUpToTheBatchLimit) {
  // Columns start with a few slots (as many as the batch before a clear
  // needed) and grow as the batch fills: every match pushed before and
  // after a growth reads back in order, in every column, and an output
  // column bound afterwards follows without overlap. Each case fills a
  // batch, clears it and fills it again with another count.
  struct Case {
    std::size_t max_batch_size;
    std::size_t matches;
    std::size_t then;
  };
  for (const Case c : {Case{128, 1, 128}, Case{128, 4, 5}, Case{128, 5, 1}, Case{128, 9, 3}, Case{128, 128, 1},
                       Case{128, 128, 128}, Case{128, 33, 70}, Case{6, 6, 2}, Case{3, 3, 3}, Case{1, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "batch of " << c.max_batch_size << ", " << c.matches << " then " << c.then
                                    << " matches");
    Bindings b(c.max_batch_size);
    const std::vector<Variable> used = {Variable(0), Variable(2)};
    for (const std::size_t matches : {c.matches, c.then}) {
      b.clear();
      std::vector<std::uint32_t> first, second, stale_after_first;
      for (std::uint32_t i = 0; i < matches; ++i) {
        // Variable 1 is bound only in the first match; it keeps that value.
        const DenseIdMap<Variable, Value> m =
            i == 0 ? match({{0, 100 + i}, {1, 7}, {2, 500 + i}}) : match({{0, 100 + i}, {2, 500 + i}});
        ASSERT_EQ(b.push(m, used), i + 1);
        first.push_back(100 + i);
        second.push_back(500 + i);
        stale_after_first.push_back(i == 0 ? 7 : 0xFFFFFFFF);
      }
      std::vector<Value> output;
      for (std::uint32_t i = 0; i < matches; ++i) output.push_back(Value(900 + i));
      b.insert(Variable(3), output);
      EXPECT_EQ(raw(b.column(Variable(0))), first);
      EXPECT_EQ(raw(b.column(Variable(1))), stale_after_first);
      EXPECT_EQ(raw(b.column(Variable(2))), second);
      EXPECT_EQ(raw(b.column(Variable(3))), raw(output));
      std::optional<ExtractedBinding> taken = b.take(Variable(2));
      ASSERT_TRUE(taken.has_value());
      EXPECT_EQ(raw(*taken->vals), second);
      b.replace(std::move(*taken));
      EXPECT_EQ(raw(b.column(Variable(0))), first);
      EXPECT_EQ(raw(b.column(Variable(2))), second);
    }
    if (c.then == c.max_batch_size) {
      b.clear();
      for (std::size_t i = 0; i < c.max_batch_size; ++i) b.push(match({{0, 1}}), std::vector<Variable>{Variable(0)});
      EXPECT_EQ(fault_of([&] { b.push(match({{0, 1}}), std::vector<Variable>{Variable(0)}); }),
                "assertion failed: self.matches < self.max_batch_size");
    }
  }
}

TEST(Mask, KillsCountsAndCombinations) {
  Mask m(130);
  EXPECT_EQ(m.count_live(), 130u);
  Mask before = m.clone();
  for (std::size_t row : {0, 64, 129}) m.kill(row);
  EXPECT_EQ(m.count_live(), 127u);
  EXPECT_TRUE(before.is_live(64));
  EXPECT_EQ(fault_of([&] { m.kill(130); }), "row 130 is beyond a mask of 130 rows");

  // The rows a step killed, then merged back.
  Mask killed = m.clone();
  killed.xor_with(before);
  std::vector<std::size_t> rows;
  killed.for_each_live([&](std::size_t r) { rows.push_back(r); });
  EXPECT_EQ(rows, (std::vector<std::size_t>{0, 64, 129}));
  m.union_with(killed);
  EXPECT_EQ(m.count_live(), 130u);

  Mask other(3);
  EXPECT_EQ(fault_of([&] { m.xor_with(other); }), "combining a mask of 130 rows with one of 3");
  for (std::size_t r = 0; r < 3; ++r) other.kill(r);
  EXPECT_TRUE(other.is_empty());
  other.release();
  EXPECT_EQ(other.size(), 0u);
  EXPECT_TRUE(Mask(0).is_empty());
}

}  // namespace bindings_test
}  // namespace sarvik
