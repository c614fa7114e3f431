// Dropping a merge's staged batches on the pool: a large merge frees
// thousands of batches, each a row buffer and a hash vector, and the calling
// thread freed them one by one while every worker waited for its next step.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"

namespace sarvik {

// Batches per chunk of the pool's drop, unless the caller says otherwise:
// fixed, so the chunks (and the task keys they draw) are the same at every
// thread count.
inline constexpr std::size_t kDropChunk = 16;

// From this many staged rows on, their batches are dropped on the pool:
// below it the calling thread frees them in less than the pool takes to
// start (a merge runs on the pool from the same count).
inline constexpr std::size_t kDropParallelRows = 20000;

// Empties `items`, the batches of `rows` staged rows. When the rows are
// many and there are threads to spare, `release(item)` first frees each
// item's storage on the pool, `chunk` items at a time; else the calling
// thread drops them. Only storage may be freed: nothing flushes or stages.
// `release` frees outright rather than into the worker's pool set, which
// would keep up to its budget for each thread besides the caller's.
template <class T, class Release>
void drop_on_pool(std::vector<T>& items, std::size_t rows, std::size_t chunk, Release&& release) {
  if (rows > kDropParallelRows && thread_count() > 1 && items.size() > chunk) {
    parallel_for(
        items.size(),
        [&](std::size_t begin, std::size_t end) {
          for (std::size_t i = begin; i < end; ++i) release(items[i]);
        },
        chunk);
  }
  items.clear();
}

}  // namespace sarvik
