// InOrderChunks: every chunk prepared once and seen whole by the consumer
// in order, whatever thread prepared it; a chunk's exception thrown again
// by its await; a consumer that stops early leaving no task behind.
#include <atomic>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/in_order_chunks.h"
#include "sarvik/concurrency/worker_pool.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace in_order_chunks_test {

constexpr std::size_t kValuesPerChunk = 64;

// What chunk `chunk` writes at `i`, told apart from every other chunk's.
std::size_t value_of(std::size_t chunk, std::size_t i) { return chunk * 1000003 + i * 7 + 1; }

// Chunks of plain (not atomic) values, each written by whichever thread
// prepares it, with a count of its preparations; some chunks take longer,
// so that the consumer both waits on pool threads and prepares for itself.
struct Loop {
  explicit Loop(std::size_t count) : values(count * kValuesPerChunk), prepared(count) {}
  void prepare(std::size_t chunk) {
    prepared[chunk].fetch_add(1, std::memory_order_relaxed);
    const std::size_t rounds = chunk % 5 == 0 ? 2000 : 1;
    for (std::size_t round = 0; round < rounds; ++round) {
      for (std::size_t i = 0; i < kValuesPerChunk; ++i) values[chunk * kValuesPerChunk + i] = value_of(chunk, i);
    }
  }
  std::vector<std::size_t> values;
  std::vector<std::atomic<int>> prepared;
};

TEST(InOrderChunks, TheConsumerSeesEveryChunkWholeAndEachPreparedOnce) {
  struct Case {
    std::size_t threads;
    std::size_t chunks;
    std::size_t tasks;
  };
  const Case cases[] = {
      {15, 200, 14},  // the pool and the consumer race for chunks
      {15, 3, 14},    // more tasks than chunks
      {15, 200, 0},   // no task: the consumer prepares every chunk
      {15, 0, 14},    // nothing to prepare
      {1, 50, 4},     // tasks queued on a pool of one
  };
  const std::size_t rounds = corvane::testing::stress_size(40, 6);
  for (const Case& c : cases) {
    ScopedThreadCount threads(c.threads);
    for (std::size_t round = 0; round < rounds; ++round) {
      Loop loop(c.chunks);
      {
        InOrderChunks chunks(c.chunks, c.tasks, [&](std::size_t chunk) { loop.prepare(chunk); });
        ASSERT_EQ(chunks.size(), c.chunks);
        for (std::size_t chunk = 0; chunk < c.chunks; ++chunk) {
          chunks.await(chunk);
          for (std::size_t i = 0; i < kValuesPerChunk; ++i) {
            ASSERT_EQ(loop.values[chunk * kValuesPerChunk + i], value_of(chunk, i))
                << "chunk " << chunk << " of " << c.chunks << ", " << c.tasks << " tasks";
          }
        }
      }
      for (std::size_t chunk = 0; chunk < c.chunks; ++chunk) {
        ASSERT_EQ(loop.prepared[chunk].load(), 1) << "chunk " << chunk << " of " << c.chunks;
      }
    }
  }
}

TEST(InOrderChunks, AChunksExceptionComesBackFromItsAwait) {
  ScopedThreadCount threads(15);
  for (std::size_t failing : {std::size_t{0}, std::size_t{17}, std::size_t{63}}) {
    Loop loop(64);
    InOrderChunks chunks(64, 14, [&](std::size_t chunk) {
      if (chunk == failing) throw std::runtime_error("chunk " + std::to_string(chunk));
      loop.prepare(chunk);
    });
    for (std::size_t chunk = 0; chunk < 64; ++chunk) {
      if (chunk != failing) {
        chunks.await(chunk);
        EXPECT_EQ(loop.values[chunk * kValuesPerChunk], value_of(chunk, 0));
        continue;
      }
      try {
        chunks.await(chunk);
        ADD_FAILURE() << "chunk " << failing << " did not throw";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "chunk " + std::to_string(failing));
      }
    }
  }
}

// A consumer that stops after a few chunks: the destructor ends the tasks
// before the loop's storage goes, and no chunk is prepared twice.
TEST(InOrderChunks, AConsumerThatStopsEarlyLeavesNoTaskBehind) {
  ScopedThreadCount threads(15);
  const std::size_t rounds = corvane::testing::stress_size(100, 10);
  for (std::size_t round = 0; round < rounds; ++round) {
    auto loop = std::make_unique<Loop>(300);
    {
      InOrderChunks chunks(300, 14, [&](std::size_t chunk) { loop->prepare(chunk); });
      for (std::size_t chunk = 0; chunk < round % 4; ++chunk) chunks.await(chunk);
    }
    for (std::size_t chunk = 0; chunk < 300; ++chunk) ASSERT_LE(loop->prepared[chunk].load(), 1);
    loop.reset();
  }
}

}  // namespace in_order_chunks_test
}  // namespace sarvik
