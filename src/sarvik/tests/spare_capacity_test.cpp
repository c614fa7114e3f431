// The capacity an instance keeps between runs: what comes back from a
// take, which lists a keep holds on to and its bound; an instance keeps
// its lists through push and pop, and extractions on an instance whose
// lists earlier, larger and smaller requests left print what they print
// on a fresh one, at 1 and 15 worker threads.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/driver/spare_capacity.h"
#include "sarvik/tests/program_text.h"

namespace sarvik {
namespace {

using program_text::run;
using program_text::run_fresh;

template <typename T>
struct ListOf final : SpareCapacity::Lists {
  std::vector<T> list;
  std::size_t bytes() const noexcept override { return list.capacity() * sizeof(T); }
};
using Ints = ListOf<int>;
using Chars = ListOf<char>;

template <typename L>
std::unique_ptr<L> with_room(std::size_t room) {
  auto lists = std::make_unique<L>();
  lists->list.reserve(room);
  return lists;
}

// A keep: of ints (else chars), with room for `room` elements.
struct Keep {
  bool ints;
  std::size_t room;
};

struct SpareCase {
  const char* name;
  std::vector<Keep> keeps;
  // The room of what a take of each type then gives, 0 for none.
  std::size_t ints;
  std::size_t chars;
};

constexpr std::size_t kBound = SpareCapacity::kMaxBytes;

const SpareCase kSpareCases[] = {
    {"nothing kept gives nothing", {}, 0, 0},
    {"kept lists come back with their room", {{true, 1000}}, 1000, 0},
    {"larger lists take the place of smaller ones", {{true, 100}, {true, 1000}}, 1000, 0},
    {"smaller lists leave larger ones in place", {{true, 1000}, {true, 100}}, 1000, 0},
    {"each type is kept on its own", {{true, 100}, {false, 50}}, 100, 50},
    {"lists past the bound are dropped", {{true, kBound / sizeof(int) + 1}}, 0, 0},
    {"lists exactly at the bound are kept", {{false, kBound}}, 0, kBound},
    {"the bound counts every type kept", {{false, kBound - 8}, {true, 4}}, 0, kBound - 8},
    // The ints replacing smaller ones count without those.
    {"a replacement is bounded without what it replaces", {{false, kBound - 400}, {true, 100}, {true, 100}},
     100, kBound - 400},
};

std::size_t room_of(std::unique_ptr<Ints> lists) { return lists == nullptr ? 0 : lists->list.capacity(); }
std::size_t room_of(std::unique_ptr<Chars> lists) { return lists == nullptr ? 0 : lists->list.capacity(); }

TEST(SpareCapacity, KeepsWhatTheBoundAllows) {
  for (const SpareCase& c : kSpareCases) {
    SpareCapacity spare;
    for (const Keep& keep : c.keeps) {
      if (keep.ints) {
        spare.keep(with_room<Ints>(keep.room));
      } else {
        spare.keep(with_room<Chars>(keep.room));
      }
    }
    EXPECT_EQ(spare.bytes(), c.ints * sizeof(int) + c.chars) << c.name;
    const SpareCapacity copy = spare;
    EXPECT_EQ(copy.bytes(), 0u) << c.name << ": a copy keeps nothing";
    EXPECT_EQ(room_of(spare.take<Ints>()), c.ints) << c.name;
    EXPECT_EQ(room_of(spare.take<Chars>()), c.chars) << c.name;
    EXPECT_EQ(spare.take<Ints>(), nullptr) << c.name << ": taken once";
    EXPECT_EQ(spare.bytes(), 0u) << c.name;
  }
}

// A chain of `length` rows, every fifth also reached the cheap way, and a
// rewrite run over it: a request whose lists grow with `length`.
std::string chain(int length) {
  std::string program = "(datatype N (Z) (Succ N) (Twice N :cost 9) (Cheap N :cost 0))\n(let $n0 (Z))\n";
  for (int i = 1; i <= length; ++i) {
    program += "(let $n" + std::to_string(i) + " (Succ $n" + std::to_string(i - 1) + "))\n";
    if (i % 5 == 0) program += "(union $n" + std::to_string(i) + " (Cheap (Twice $n" + std::to_string(i - 1) + ")))\n";
  }
  return program + "(rewrite (Twice x) (Succ (Succ x)))\n(run 1)\n(extract $n" + std::to_string(length) +
         ")\n(extract $n" + std::to_string(length / 2) + " 2)\n";
}

struct Request {
  const char* name;
  std::string program;
};

// Requests of several sizes and shapes in turn: chains of two lengths,
// containers whose costs change late, variants and ties.
std::vector<Request> requests() {
  return {
      {"a long chain", chain(400)},
      {"containers costed again after an element improves",
       "(datatype* (M (Leaf i64 :cost 4) (S M) (Pack V) (T M M) (Cheap :cost 1)) (sort V (Vec M)))\n"
       "(let $p (Pack (vec-of (S (S (Leaf 1))) (Leaf 1))))\n(let $q (T (S (S (S (Leaf 2)))) (S (Leaf 2))))\n"
       "(union (Leaf 1) (Cheap))\n(union (Leaf 2) (S (Cheap)))\n(extract $p)\n(extract $q 3)"},
      {"a short chain", chain(12)},
      {"variants cheapest first, ties by name",
       "(datatype M (Z) (W :cost 4) (Q :cost 2) (P :cost 2) (V :cost 7) (R :cost 3))\n"
       "(union (W) (Q))\n(union (W) (P))\n(union (W) (V))\n(union (W) (R))\n(extract (W) 3)"},
      {"a self-referring row is never chosen",
       "(datatype T (Leaf :cost 5) (F T))\n(let $a (Leaf))\n(union $a (F $a))\n(extract $a)\n(extract $a 3)"},
  };
}

class KeptLists : public ::testing::TestWithParam<unsigned> {};

TEST_P(KeptLists, AnInstanceKeepsItsListsThroughPushAndPop) {
  ScopedThreadCount threads(GetParam());
  EGraph egraph = EGraph::make_default();
  egraph.push();
  ASSERT_EQ(egraph.spare_capacity().bytes(), 0u);
  ASSERT_NE(run(egraph, chain(50)), "");
  const std::size_t kept = egraph.spare_capacity().bytes();
  EXPECT_GT(kept, 0u) << "an extraction leaves its lists";
  ASSERT_TRUE(egraph.pop().ok());
  EXPECT_EQ(egraph.spare_capacity().bytes(), kept) << "the restored instance keeps them";
  egraph.push();
  EXPECT_EQ(egraph.spare_capacity().bytes(), kept) << "a push leaves them with the live instance";
}

TEST_P(KeptLists, RequestsAfterOthersPrintWhatTheyPrintAlone) {
  ScopedThreadCount threads(GetParam());
  const std::vector<Request> all = requests();
  std::vector<std::string> alone;
  for (const Request& request : all) {
    alone.push_back(run_fresh(request.program));
    ASSERT_NE(alone.back().substr(0, 6), "error:") << request.name << ": " << alone.back();
  }
  EGraph egraph = EGraph::make_default();
  // Each in turn, then again in the reverse order: every request starts
  // from the lists of a larger one and of a smaller one.
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < all.size(); ++k) {
      const std::size_t i = round == 0 ? k : all.size() - 1 - k;
      egraph.push();
      EXPECT_EQ(run(egraph, all[i].program), alone[i]) << all[i].name << ", round " << round;
      ASSERT_TRUE(egraph.pop().ok());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, KeptLists, ::testing::Values(1u, 15u));

}  // namespace
}  // namespace sarvik
