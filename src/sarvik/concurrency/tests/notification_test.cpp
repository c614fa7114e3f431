// Notifications wake every waiter once; NotifyOnDrop fires when its handle
// goes; NotificationList lists each marked id once, in first-marked order.
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sarvik/concurrency/notification.h"
#include "sarvik/concurrency/notification_list.h"
#include "sarvik/numeric-id/numeric_id.h"
#include "support/tests/stress_size.h"

namespace sarvik {
namespace notification_test {

SARVIK_ID_TYPE(TableId);

std::vector<std::uint32_t> raw(const NotificationList<TableId>::IdList& ids) {
  std::vector<std::uint32_t> out;
  for (TableId id : ids) out.push_back(id.raw());
  return out;
}

TEST(Notification, WakesEveryWaiterOnce) {
  auto n = std::make_shared<Notification>();
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 10; ++i) {
    waiters.emplace_back([&] {
      n->wait();
      woken.fetch_add(1);
    });
  }
  n->notify();
  n->notify();  // a second notify leaves it set
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 10);
  n->wait();  // returns at once
}

TEST(Notification, NotifyOnDropFiresWhenTheHandleGoes) {
  auto n = std::make_shared<Notification>();
  std::thread holder([guard = NotifyOnDrop(n)]() mutable { NotifyOnDrop gone = std::move(guard); });
  n->wait();
  holder.join();
  EXPECT_TRUE(n->has_been_notified());
}

TEST(NotificationList, ListsEachIdOnceInFirstMarkedOrder) {
  NotificationList<TableId> list;
  for (std::uint32_t id : {7, 2, 7, 5}) list.notify(TableId(id));
  EXPECT_EQ(raw(list.drain()), (std::vector<std::uint32_t>{7, 2, 5}));
  EXPECT_TRUE(list.drain().empty());
  // A drained id is listed again by its next notification.
  list.notify(TableId(2));
  EXPECT_EQ(raw(list.drain()), (std::vector<std::uint32_t>{2}));
  list.notify(TableId(100));
  EXPECT_EQ(list.flag_count(), 101u);
  EXPECT_EQ(raw(list.drain()), (std::vector<std::uint32_t>{100}));
}

// Many threads marking overlapping tables: each marked table is listed
// exactly once.
TEST(NotificationList, StressConcurrentMarks) {
  const std::size_t rounds = corvane::testing::stress_size(200, 20);
  NotificationList<TableId> list;
  for (std::size_t round = 0; round < rounds; ++round) {
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 6; ++t) {
      threads.emplace_back([&list, t] {
        for (std::uint32_t id = 0; id < 300; ++id) list.notify(TableId((id * 7 + t) % 300));
      });
    }
    for (auto& t : threads) t.join();
    auto drained = raw(list.drain());
    std::sort(drained.begin(), drained.end());
    ASSERT_EQ(drained.size(), 300u);
    for (std::uint32_t i = 0; i < 300; ++i) ASSERT_EQ(drained[i], i);
  }
}

}  // namespace notification_test
}  // namespace sarvik
