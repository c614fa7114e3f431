// Pools: which objects are kept and what they count, the budgets, reuse of
// capacity, and objects returning to the pool set of the thread that drops
// them.
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/core-relations/action/instr.h"
#include "sarvik/core-relations/free_join/binding_info.h"
#include "sarvik/core-relations/pool.h"

namespace sarvik {
namespace pool_test {

// Each test starts from empty pools on its thread.
class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override { with_pool_set().clear(); }
  void TearDown() override { with_pool_set().clear(); }
};

template <std::size_t I>
void drop_vector_of_capacity(std::size_t capacity) {
  typename PoolKind<I>::Object v;
  v.reserve(capacity);
  Pooled<I> pooled(std::move(v));
}

TEST_F(PoolTest, VectorsAreKeptByTheirPoolsRules) {
  struct Case {
    const char* what;
    void (*drop)(std::size_t);
    std::size_t pool;
    std::size_t capacity;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {"256 values are freed", drop_vector_of_capacity<kRowVecs>, kRowVecs, 256, 0},
      {"257 values are kept", drop_vector_of_capacity<kRowVecs>, kRowVecs, 257, 1028},
      {"capacity 0 stores nothing", drop_vector_of_capacity<kOffsetVecs>, kOffsetVecs, 0, 0},
      {"one offset is kept", drop_vector_of_capacity<kOffsetVecs>, kOffsetVecs, 1, 4},
      {"exactly the budget is kept", drop_vector_of_capacity<kOffsetVecs>, kOffsetVecs, 262144, 1048576},
      {"4 bytes over the budget is freed", drop_vector_of_capacity<kOffsetVecs>, kOffsetVecs, 262145, 0},
      {"small constraint lists are freed", drop_vector_of_capacity<kConstraintVecs>, kConstraintVecs, 256, 0},
  };
  for (const Case& c : cases) {
    with_pool_set().clear();
    c.drop(c.capacity);
    EXPECT_EQ(with_pool_set().bytes(c.pool), c.bytes) << c.what;
  }
}

TEST_F(PoolTest, ATakenVectorIsEmptyWithItsFormerCapacity) {
  drop_vector_of_capacity<kValueVecs>(1000);
  EXPECT_EQ(with_pool_set().bytes(kValueVecs), 4000u);
  {
    Pooled<kValueVecs> taken;
    EXPECT_TRUE(taken->empty());
    EXPECT_EQ(taken->capacity(), 1000u);
    EXPECT_EQ(with_pool_set().bytes(kValueVecs), 0u);
    taken->push_back(Value(1));
  }
  // Back again, emptied, without having grown.
  EXPECT_EQ(with_pool_set().bytes(kValueVecs), 4000u);
  Pooled<kValueVecs> fresh;
  Pooled<kValueVecs> from_empty_pool;
  EXPECT_EQ(from_empty_pool->capacity(), 0u);
}

TEST_F(PoolTest, BitSetsAreCheckedByTheirLengthAndCountNothing) {
  {
    Pooled<kBitSets> fits;
    fits->resize(8388608);
    fits->set(5);
  }
  EXPECT_EQ(with_pool_set().pool<kBitSets>().stored(), 1u);
  // Made outside the pool, so that the stored set stays where it is.
  { Pooled<kBitSets> too_long(BitSet(8388616)); }
  EXPECT_EQ(with_pool_set().pool<kBitSets>().stored(), 1u);
  EXPECT_EQ(with_pool_set().bytes(kBitSets), 0u);
  Pooled<kBitSets> again;
  EXPECT_EQ(again->size(), 0u);
  again->resize(64);
  EXPECT_FALSE(again->any());
  { Pooled<kBitSets> empty; }
  EXPECT_EQ(with_pool_set().pool<kBitSets>().stored(), 0u);
}

TEST_F(PoolTest, AnObjectReturnsToTheDroppingThreadsPool) {
  std::vector<Value> v;
  v.reserve(1000);
  auto pooled = std::make_unique<Pooled<kValueVecs>>(std::move(v));
  std::uint64_t on_other_thread = 0;
  std::thread other([&] {
    pooled.reset();
    on_other_thread = with_pool_set().bytes(kValueVecs);
  });
  other.join();
  EXPECT_EQ(on_other_thread, 4000u);
  EXPECT_EQ(with_pool_set().bytes(kValueVecs), 0u);
  // The other thread has ended; its set stays reachable and is cleared
  // with every other thread's.
  EXPECT_GE(PoolSet::all_threads_bytes(), 4000u);
  PoolSet::clear_all_threads();
  EXPECT_EQ(PoolSet::all_threads_bytes(), 0u);
}

TEST_F(PoolTest, ACopyTakesFromThePoolAndCopiesTheContents) {
  Pooled<kValueVecs> a = pooled_values(std::vector<Value>{Value(1), Value(2)}.data(), 2);
  Pooled<kValueVecs> b = a;
  EXPECT_EQ(*b, *a);
  Pooled<kBitSets> mask = pooled_bit_range(3, 70);
  Pooled<kBitSets> copy = mask;
  EXPECT_EQ(copy->count(), 67u);
  EXPECT_TRUE(copy->test(69));
  EXPECT_FALSE(copy->test(2));
}

template <std::size_t... I>
std::vector<std::uint64_t> limits(std::index_sequence<I...>) {
  return {PoolKind<I>::kLimit...};
}

TEST_F(PoolTest, TheFifteenBudgets) {
  const std::uint64_t big = 32 * kMiB;
  const std::uint64_t one = kMiB;
  EXPECT_EQ(limits(std::make_index_sequence<kPoolCount>{}),
            (std::vector<std::uint64_t>{big, one / 4, big, one, one, one, one, one, one, big, one, one, one, 4 * kMiB, one}));
}

TEST_F(PoolTest, ColumnCachesAndInstructionListsReturnTheirVectors) {
  { ColumnCache cache(3); }
  EXPECT_EQ(with_pool_set().bytes(kHandleVecs), 3 * sizeof(OnceCell<ValueIndex>));
  {
    ColumnCache reused(2);
    EXPECT_EQ(reused.size(), 2u);
    EXPECT_EQ(with_pool_set().bytes(kHandleVecs), 0u);
  }
  drop_vector_of_capacity<kInstrVecs>(256);
  EXPECT_EQ(with_pool_set().bytes(kInstrVecs), 0u);
  drop_vector_of_capacity<kInstrVecs>(257);
  EXPECT_EQ(with_pool_set().bytes(kInstrVecs), 257 * sizeof(Instr));
}

// A set made with a budget shift keeps each kind's budget divided by two to
// the shift; the sets of an arena's workers are made so and keep a
// sixteenth, where the calling thread keeps the full budget.
TEST_F(PoolTest, WorkersKeepASixteenthOfEachBudget) {
  struct Case {
    unsigned shift;
    std::size_t offsets;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {4, 16384, 65536},  // exactly a sixteenth of 1 MiB is kept
      {4, 16385, 0},      // 4 bytes over it is freed
      {0, 16385, 65540},  // unshifted, the full budget holds it
      {2, 65536, 262144},
  };
  for (const Case& c : cases) {
    PoolSet set(c.shift);
    std::vector<RowId> v;
    v.reserve(c.offsets);
    set.pool<kOffsetVecs>().reclaim(std::move(v));
    EXPECT_EQ(set.bytes(kOffsetVecs), c.bytes) << c.shift << " " << c.offsets;
  }
  // 80 KiB an object: over a worker's 64 KiB, so whatever is kept is kept
  // by the calling thread, for the chunks it ran.
  PoolSet::clear_all_threads();
  ScopedThreadCount threads(15);
  parallel_for(64, [](std::size_t, std::size_t) { drop_vector_of_capacity<kOffsetVecs>(20480); });
  EXPECT_EQ(PoolSet::all_threads_bytes(), with_pool_set().total_bytes());
  drop_vector_of_capacity<kOffsetVecs>(20480);
  EXPECT_GE(with_pool_set().bytes(kOffsetVecs), 20480u * sizeof(RowId));
}

TEST_F(PoolTest, ClearingEmptiesEveryWorkersSet) {
  ScopedThreadCount threads(15);
  parallel_for(64, [](std::size_t, std::size_t) {
    drop_vector_of_capacity<kValueVecs>(1000);
    Pooled<kBitSets> mask = pooled_bit_range(0, 128);
  });
  EXPECT_GE(PoolSet::all_threads_bytes(), 4000u);
  PoolSet::clear_all_threads();
  EXPECT_EQ(PoolSet::all_threads_bytes(), 0u);
}

}  // namespace pool_test
}  // namespace sarvik
