// InOrderBatches: every item done once, in hand-over order, by the pool's
// batches or, once the work turns one down, by the producer from the rest;
// what the work wrote seen whole after wait; the work's exception thrown
// again by wait; a producer that stops early leaving no task behind.
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/in_order_batches.h"
#include "sarvik/concurrency/worker_pool.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace in_order_batches_test {

// The state the work and the producer share, plain (not atomic): the
// order items were done in, by whichever side did them.
struct Done {
  std::vector<std::size_t> order;
};

// Hands over items 0..count-1, starting a batch whenever `batch` are
// pending and none is running (as the registration of a run does, so that
// the producer never waits), waiting now and then when `wait_every` is
// set; the work turns down item `turn_down` and may be slow at some items,
// the producer a little at every item.
// Returns the items the producer did itself from the rest.
std::vector<std::size_t> run(std::size_t count, std::size_t batch, std::optional<std::size_t> turn_down,
                             std::size_t wait_every, Done& done) {
  std::vector<std::size_t> own;
  InOrderBatches<std::size_t> batches([&](const std::size_t& item) {
    if (turn_down && item == *turn_down) return false;
    if (item % 97 == 0) {
      volatile std::size_t spin = 0;
      for (std::size_t i = 0; i < 20000; ++i) spin = spin + i;
    }
    done.order.push_back(item);
    return true;
  });
  for (std::size_t item = 0; item < count; ++item) {
    // The producer's own work on the item, during which batches run.
    volatile std::size_t spin = 0;
    for (std::size_t i = 0; i < 300; ++i) spin = spin + i;
    if (!batches.taking()) {
      batches.wait();
      for (std::size_t rest : batches.take_rest()) {
        own.push_back(rest);
        done.order.push_back(rest);
      }
      own.push_back(item);
      done.order.push_back(item);
      continue;
    }
    batches.add(item);
    const bool waits = wait_every > 0 && item % wait_every == 0;
    if (batches.pending() >= batch && (waits || !batches.busy())) {
      batches.wait();
      EXPECT_FALSE(batches.busy());
      batches.start();
    }
  }
  batches.wait();
  for (std::size_t rest : batches.take_rest()) {
    own.push_back(rest);
    done.order.push_back(rest);
  }
  return own;
}

TEST(InOrderBatches, EveryItemIsDoneOnceInOrderAndTheRestComesBackFromTheTurnedDownOne) {
  struct Case {
    std::size_t threads;
    std::size_t count;
    std::size_t batch;
    std::optional<std::size_t> turn_down;
    std::size_t wait_every;
  };
  const Case cases[] = {
      {15, 2000, 16, std::nullopt, 0},  // batches run beside the producer, which never waits
      {15, 2000, 16, std::nullopt, 7},  // the producer waits for some batches
      {15, 2000, 1, std::nullopt, 0},   // a batch of one item at a time
      {15, 2000, 16, 0, 0},             // the very first item is turned down
      {15, 2000, 16, 1000, 0},          // turned down inside a batch, later items go back too
      {15, 2000, 16, 1999, 0},          // the last item is turned down
      {15, 10, 64, std::nullopt, 0},    // fewer items than a batch: all come back pending
      {15, 0, 16, std::nullopt, 0},     // nothing handed over
      {1, 500, 8, 250, 0},              // batches queued on a pool of one
  };
  const std::size_t rounds = corvane::testing::stress_size(30, 4);
  for (const Case& c : cases) {
    ScopedThreadCount threads(c.threads);
    for (std::size_t round = 0; round < rounds; ++round) {
      Done done;
      const std::vector<std::size_t> own = run(c.count, c.batch, c.turn_down, c.wait_every, done);
      ASSERT_EQ(done.order.size(), c.count) << c.count << " items, batch " << c.batch;
      for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(done.order[i], i) << "item " << i;
      // The producer does a tail: at least from the turned-down item on
      // (more when the work had not reached it before the end), else the
      // items still pending at the end.
      if (c.turn_down) {
        ASSERT_GE(own.size(), c.count - *c.turn_down);
      }
      for (std::size_t i = 0; i < own.size(); ++i) ASSERT_EQ(own[i], c.count - own.size() + i);
    }
  }
}

TEST(InOrderBatches, TheWorksExceptionComesBackFromWait) {
  ScopedThreadCount threads(15);
  for (std::size_t failing : {std::size_t{0}, std::size_t{5}, std::size_t{31}}) {
    std::vector<std::size_t> done;
    InOrderBatches<std::size_t> batches([&](const std::size_t& item) {
      if (item == failing) throw std::runtime_error("item " + std::to_string(item));
      done.push_back(item);
      return true;
    });
    for (std::size_t item = 0; item < 32; ++item) batches.add(item);
    batches.start();
    try {
      batches.wait();
      ADD_FAILURE() << "item " << failing << " did not throw";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "item " + std::to_string(failing));
    }
    ASSERT_EQ(done.size(), failing) << "the items before the failing one are done, no later one";
  }
}

// A producer that stops with a batch running: the destructor waits for it
// before the work's state goes.
TEST(InOrderBatches, AProducerThatStopsEarlyLeavesNoTaskBehind) {
  ScopedThreadCount threads(15);
  const std::size_t rounds = corvane::testing::stress_size(100, 10);
  for (std::size_t round = 0; round < rounds; ++round) {
    auto done = std::make_unique<Done>();
    {
      InOrderBatches<std::size_t> batches([&](const std::size_t& item) {
        done->order.push_back(item);
        return true;
      });
      for (std::size_t item = 0; item < 64 + round % 64; ++item) batches.add(item);
      batches.start();
    }
    ASSERT_EQ(done->order.size(), 64 + round % 64);
    done.reset();
  }
}

}  // namespace in_order_batches_test
}  // namespace sarvik
