// Rc: counting, and the iterative release of a very long chain.
#include <gtest/gtest.h>

#include "support/rc.h"

namespace corvane {
namespace {

struct Link : RcObject {
  explicit Link(Rc<const Link> n, int* live) : next(std::move(n)), live(live) { ++*live; }
  ~Link() override { --*live; }
  Rc<const Link> next;
  int* live;
};

TEST(Rc, CountsAndReleasesLongChainWithoutRecursion) {
  int live = 0;
  {
    Rc<const Link> head;
    for (int i = 0; i < 2'000'000; ++i) head = Rc<const Link>(new Link(head, &live));
    EXPECT_EQ(live, 2'000'000);
    Rc<const Link> copy = head;
    EXPECT_EQ(head->ref_count(), 2u);
  }
  EXPECT_EQ(live, 0);
}

}  // namespace
}  // namespace corvane
