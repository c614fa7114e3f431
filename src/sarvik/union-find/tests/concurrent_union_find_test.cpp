// ConcurrentUnionFind: threads uniting at once leave the classes, and the
// smallest id of each as its representative, that one thread's unions do,
// whatever pairs the threads take; a reversed chain of links is walked
// without recursion.
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/union-find/concurrent_union_find.h"
#include "sarvik/union-find/union_find.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace concurrent_union_find_test {

using Pair = std::pair<std::uint32_t, std::uint32_t>;

// The representatives after `threads` threads unite `pairs`, thread t
// taking every threads-th pair from t (so each class sees its unions
// interleaved across threads), then find every id at once.
std::vector<std::uint32_t> united(const std::vector<Pair>& pairs, std::uint32_t ids, unsigned threads) {
  ConcurrentUnionFind uf(ids);
  for (std::uint32_t id = 0; id < ids; ++id) uf.reset(id);
  auto in_threads = [&](auto&& work) {
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back([&, t] { work(t); });
    for (std::thread& th : pool) th.join();
  };
  in_threads([&](unsigned t) {
    for (std::size_t k = t; k < pairs.size(); k += threads) uf.unite(pairs[k].first, pairs[k].second);
  });
  std::vector<std::uint32_t> out(ids);
  in_threads([&](unsigned t) {
    for (std::uint32_t id = t; id < ids; id += threads) out[id] = uf.find(id);
  });
  return out;
}

TEST(ConcurrentUnionFind, ClassesAsOneThreadMakesThem) {
  const std::uint32_t ids = static_cast<std::uint32_t>(corvane::testing::stress_size(200000, 20000));
  std::mt19937 rng(11);
  struct Case {
    const char* name;
    std::vector<Pair> pairs;
  };
  std::vector<Case> cases(3);
  cases[0].name = "random pairs, one giant class";
  for (std::uint32_t k = 0; k < ids; ++k) cases[0].pairs.emplace_back(rng() % ids, rng() % ids);
  cases[1].name = "many small classes";
  for (std::uint32_t k = 1000; k < ids; ++k) cases[1].pairs.emplace_back(k, (k * 7919u) % 1000);
  cases[2].name = "a reversed chain";
  for (std::uint32_t k = ids - 1; k-- > 0;) cases[2].pairs.emplace_back(k + 1, k);
  for (const Case& c : cases) {
    UnionFind serial;
    for (const Pair& p : c.pairs) serial.union_(p.first, p.second);
    std::vector<std::uint32_t> expected(ids);
    for (std::uint32_t id = 0; id < ids; ++id) expected[id] = serial.find_mut(id);
    for (unsigned threads : {1u, 4u, 15u}) {
      EXPECT_EQ(united(c.pairs, ids, threads), expected) << c.name << " at " << threads << " threads";
    }
  }
}

}  // namespace concurrent_union_find_test
}  // namespace sarvik
