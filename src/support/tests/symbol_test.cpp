// The interner: same text, same id; id 0 is never issued; fresh names are
// given back with their last holder, and their ids reused, also when
// holders are copied and dropped on many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/internal_error.h"
#include "support/symbol.h"
#include "support/tests/stress_size.h"

namespace corvane {
namespace symbol_test {

TEST(Symbol, SameTextSameId) {
  Symbol a = Symbol::intern("x");
  Symbol b = Symbol::intern(std::string("x"));
  EXPECT_EQ(a, b);
  EXPECT_NE(a.id(), 0u);
  EXPECT_EQ(a.str(), "x");
  EXPECT_NE(Symbol::intern("y"), a);
  EXPECT_TRUE(Symbol().is_none());
  EXPECT_THROW(Symbol::from_id(0), InternalError);
}

TEST(Symbol, AFreshNameLivesWhileHeldAndItsIdIsReused) {
  const std::size_t before = live_fresh_symbol_count();
  std::uint32_t id = 0;
  {
    HeldSymbol a = HeldSymbol::fresh("fresh_a_1");
    id = a.id();
    EXPECT_TRUE(a.is_counted());
    EXPECT_EQ(a.str(), "fresh_a_1");
    EXPECT_EQ(live_fresh_symbol_count(), before + 1);
    HeldSymbol copy = a;
    HeldSymbol again = HeldSymbol::fresh("fresh_a_1");  // the live name, held once more
    EXPECT_EQ(again, a);
    HeldSymbol moved = std::move(copy);
    EXPECT_TRUE(copy.is_none());
    { const HeldSymbol from_plain{Symbol(a)}; }
    a = HeldSymbol();
    again = moved;
    EXPECT_EQ(Symbol::from_id(id).str(), "fresh_a_1");  // still held twice
  }
  EXPECT_EQ(live_fresh_symbol_count(), before);
  EXPECT_THROW(Symbol::from_id(id), InternalError);
  // The slot goes to a later fresh name; the old id names nothing stale.
  std::vector<HeldSymbol> later;
  while (later.size() < 100000 && (later.empty() || later.back().id() != id)) {
    later.push_back(HeldSymbol::fresh("fresh_b_" + std::to_string(later.size())));
  }
  ASSERT_EQ(later.back().id(), id);
  EXPECT_EQ(later.back().str(), "fresh_b_" + std::to_string(later.size() - 1));
  later.clear();
  EXPECT_EQ(live_fresh_symbol_count(), before);
}

TEST(Symbol, InterningAFreshTextKeepsTheNameForGood) {
  Symbol kept;
  {
    HeldSymbol h = HeldSymbol::fresh("fresh_kept_7");
    kept = Symbol::intern("fresh_kept_7");
    EXPECT_EQ(kept, h);
  }
  EXPECT_EQ(kept.str(), "fresh_kept_7");
  EXPECT_EQ(Symbol::intern("fresh_kept_7"), kept);
  // A held copy of a kept name may be made from the plain symbol.
  const HeldSymbol again(kept);
  EXPECT_EQ(again.str(), "fresh_kept_7");
  // A text interned for good first stays an ordinary name.
  const Symbol plain = Symbol::intern("plain_name_3");
  const HeldSymbol h = HeldSymbol::fresh("plain_name_3");
  EXPECT_EQ(h, plain);
  EXPECT_FALSE(h.is_counted());
}

TEST(Symbol, HoldingANameAlreadyGivenBackIsAnInternalError) {
  Symbol stale;
  { stale = HeldSymbol::fresh("fresh_stale_5"); }
  EXPECT_THROW(HeldSymbol{stale}, InternalError);
  EXPECT_THROW(static_cast<void>(stale.str()), InternalError);
}

// Threads make fresh names from a small set of texts (so that they meet on
// the same entries), hand copies to each other through a shared pool, read
// the texts and drop everything; every text read back is the one the name
// was made from, and at the end every name has been given back.
TEST(Symbol, FreshNamesUnderConcurrentHoldersAndReleases) {
  const std::size_t before = live_fresh_symbol_count();
  constexpr std::size_t kThreads = 8;
  const std::size_t rounds = testing::stress_size(20000, 2000);
  constexpr std::size_t kTexts = 64;
  constexpr std::size_t kPool = 16;
  std::vector<std::atomic<HeldSymbol*>> pool(kPool);
  std::atomic<std::size_t> mismatches{0};
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<HeldSymbol> mine;
      for (std::size_t r = 0; r < rounds; ++r) {
        const std::string text = "stress_" + std::to_string((r * 7 + t * 13) % kTexts);
        HeldSymbol h = HeldSymbol::fresh(text);
        if (h.str() != text) mismatches.fetch_add(1);
        // Hand a copy over and take whatever another thread left.
        HeldSymbol* taken = pool[(r + t) % kPool].exchange(new HeldSymbol(h));
        if (taken != nullptr) {
          const std::string_view seen = taken->str();
          if (seen.substr(0, 7) != "stress_") mismatches.fetch_add(1);
          mine.push_back(*taken);
          delete taken;
        }
        if (mine.size() > 32) mine.erase(mine.begin(), mine.begin() + 16);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (auto& slot : pool) delete slot.exchange(nullptr);
  EXPECT_EQ(mismatches.load(), 0u);
  EXPECT_EQ(live_fresh_symbol_count(), before);
}

// Threads intern new names for good (enough of them to open new chunks of
// the table of kept texts) while every thread reads the texts of names
// the others interned, taken from a shared pool: a text read without the
// lock is always the one its name was interned from.
TEST(Symbol, KeptNamesReadWhileOthersAreInterned) {
  constexpr std::size_t kThreads = 8;
  const std::size_t rounds = testing::stress_size(6000, 2500);
  constexpr std::size_t kPool = 64;
  std::vector<std::atomic<std::uint64_t>> pool(kPool);  // thread, round and id of a name; 0 = empty
  std::atomic<std::size_t> mismatches{0};
  std::atomic<std::size_t> reads{0};
  auto text_of = [](std::uint64_t t, std::uint64_t r) {
    return "kept_stress_" + std::to_string(t) + "_" + std::to_string(r);
  };
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t r = 0; r < rounds; ++r) {
        const std::string text = text_of(t, r);
        const Symbol s = Symbol::intern(text);
        if (s.str() != text) mismatches.fetch_add(1);
        const std::uint64_t packed = (std::uint64_t{t} << 56) | (std::uint64_t{r} << 32) | s.id();
        const std::uint64_t other = pool[(r * 5 + t) % kPool].exchange(packed);
        if (other == 0) continue;
        const Symbol seen = Symbol::from_id(static_cast<std::uint32_t>(other));
        if (seen.str() != text_of(other >> 56, (other >> 32) & 0xFF'FFFFu)) mismatches.fetch_add(1);
        reads.fetch_add(1);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0u);
  EXPECT_GT(reads.load(), 0u);
  // The names stay for good and keep their ids.
  EXPECT_EQ(Symbol::intern(text_of(3, 17)).str(), text_of(3, 17));
}

}  // namespace symbol_test
}  // namespace corvane
