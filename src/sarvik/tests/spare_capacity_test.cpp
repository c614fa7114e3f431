// The capacity an instance keeps between runs: what comes back from a
// take, which lists a keep holds on to and its bound.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "sarvik/driver/spare_capacity.h"

namespace sarvik {
namespace {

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

}  // namespace
}  // namespace sarvik
