// Rc: counting, and the iterative release of a very long chain.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "support/rc.h"

namespace corvane {
namespace rc_test {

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

// A node with many children, so that releasing it queues them all.
struct Fan : RcObject {
  std::vector<Rc<const Fan>> kids;
  Rc<const Link> chain;
};

int live_at_exit = 0;

struct ReportAtExit {
  ~ReportAtExit() { std::fprintf(stderr, "live after release: %d\n", live_at_exit); }
};

// At exit the thread's own thread-local objects are destroyed before
// statics, so a tree held by a static is released after the reusable
// release list is gone; that release must neither touch the destroyed list
// nor recurse down the chain.
void release_static_tree_at_exit() {
  static ReportAtExit report;  // destroyed after the tree below
  static const Rc<const Fan> tree = [] {
    auto* root = new Fan();
    for (int i = 0; i < 100; ++i) root->kids.push_back(Rc<const Fan>(new Fan()));
    for (int i = 0; i < 1'000'000; ++i) root->chain = Rc<const Link>(new Link(root->chain, &live_at_exit));
    return Rc<const Fan>(root);
  }();
  { Rc<const Link> warm(new Link(Rc<const Link>(new Link({}, &live_at_exit)), &live_at_exit)); }
  std::exit(0);
}

TEST(RcDeathTest, TreeHeldByAStaticIsReleasedAfterThreadLocalsAtExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(release_static_tree_at_exit(), ::testing::ExitedWithCode(0), "live after release: 0");
}

}  // namespace rc_test
}  // namespace corvane
