// The deep-stack runner: direct and worker runs, results and exceptions
// carried back, no second measurement when nested, deep recursion on the
// worker and a clean stop beyond the capped stack.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/deep_stack.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"
#include "support/tests/deep_depth.h"

namespace corvane {
namespace deep_stack_test {

constexpr std::size_t kReserve = 256 * 1024;

// A recursive function that keeps a frame of at least `Pad` bytes per level
// (the read of `pad` after the call prevents a tail call) and stops cleanly
// when the stack runs low. At the bottom it records its frame address.
template <std::size_t Pad = 16>
[[gnu::noinline]] std::size_t recurse(std::size_t n, std::uintptr_t* bottom) {
  volatile char pad[Pad] = {};
  pad[0] = static_cast<char>(n & 1);
  if (n == 0) {
    *bottom = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return 0;
  }
  if (stack_nearly_exhausted(kReserve)) throw InternalError("stack nearly exhausted");
  return recurse<Pad>(n - 1, bottom) + 1 + static_cast<std::size_t>(pad[1]);
}

// Stack bytes per level of `recurse<Pad>` in this build.
template <std::size_t Pad = 16>
std::size_t recurse_bytes_per_level() {
  constexpr std::size_t kLevels = 1000;
  std::uintptr_t bottom = 0;
  const auto top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  (void)recurse<Pad>(kLevels, &bottom);
  return (top - bottom) / kLevels + 1;
}

// Depth measurements that force each path, counting how often they run.
struct CountingMeasure {
  std::size_t depth;
  int* calls;
  std::size_t operator()() const {
    ++*calls;
    return depth;
  }
};

constexpr std::size_t kWorkerDepth = std::size_t{1} << 30;  // times 1 byte: beyond any main-thread stack

TEST(DeepStack, ShallowInputRunsDirectlyDeepInputOnAWorker) {
  int calls = 0;
  const auto caller = std::this_thread::get_id();
  EXPECT_FALSE(inside_deep_stack_run());
  auto direct = run_with_deep_stack(CountingMeasure{10, &calls}, 64, [&] {
    EXPECT_TRUE(inside_deep_stack_run());
    return std::this_thread::get_id();
  });
  EXPECT_EQ(direct, caller);
  auto worker = run_with_deep_stack(CountingMeasure{kWorkerDepth, &calls}, 1, [&] {
    EXPECT_TRUE(inside_deep_stack_run());
    return std::this_thread::get_id();
  });
  EXPECT_NE(worker, caller);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(inside_deep_stack_run());
}

TEST(DeepStack, ResultsAndExceptionsComeBackFromTheWorker) {
  int calls = 0;
  // A move-only result is moved back.
  auto owned = run_with_deep_stack(CountingMeasure{kWorkerDepth, &calls}, 1,
                                   [] { return std::make_unique<std::string>("from the worker"); });
  ASSERT_TRUE(owned);
  EXPECT_EQ(*owned, "from the worker");

  // A reference result refers to the caller's object.
  std::string target = "x";
  std::string& ref = run_with_deep_stack(CountingMeasure{kWorkerDepth, &calls}, 1,
                                         [&]() -> std::string& { return target; });
  EXPECT_EQ(&ref, &target);

  // A void job runs once.
  int runs = 0;
  run_with_deep_stack(CountingMeasure{kWorkerDepth, &calls}, 1, [&] { ++runs; });
  EXPECT_EQ(runs, 1);

  // The exception thrown on the worker is rethrown in the caller, with its
  // type and text.
  try {
    (void)run_with_deep_stack(CountingMeasure{kWorkerDepth, &calls}, 1, []() -> int {
      throw InternalError("thrown on the worker");
    });
    FAIL() << "expected InternalError";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "thrown on the worker");
  }
  EXPECT_EQ(calls, 4);
  EXPECT_FALSE(inside_deep_stack_run());
}

TEST(DeepStack, NestedEntriesNeitherMeasureNorSpawn) {
  for (std::size_t outer_depth : {std::size_t{10}, kWorkerDepth}) {
    int outer_calls = 0;
    int inner_calls = 0;
    bool same_thread = false;
    run_with_deep_stack(CountingMeasure{outer_depth, &outer_calls}, 1, [&] {
      const auto outer_thread = std::this_thread::get_id();
      // Even an inner input that alone would need a worker stays on the
      // outer run's thread.
      run_with_deep_stack(CountingMeasure{kWorkerDepth, &inner_calls}, 1,
                          [&] { same_thread = std::this_thread::get_id() == outer_thread; });
    });
    EXPECT_EQ(outer_calls, 1) << outer_depth;
    EXPECT_EQ(inner_calls, 0) << outer_depth;
    EXPECT_TRUE(same_thread) << outer_depth;
  }
}

TEST(DeepStack, DeepRecursionRunsOnTheWorker) {
  const auto depth = static_cast<std::size_t>(corvane::testing::deep_test_depth());
  const std::size_t per_level = recurse_bytes_per_level();
  int calls = 0;
  std::uintptr_t bottom = 0;
  const auto caller = std::this_thread::get_id();
  auto [levels, thread] = run_with_deep_stack(CountingMeasure{depth, &calls}, per_level, [&] {
    return std::make_pair(recurse(depth, &bottom), std::this_thread::get_id());
  });
  EXPECT_EQ(levels, depth);
  EXPECT_EQ(calls, 1);
  // 10^6 levels need far more than a main thread's usual 8 MiB.
  if (depth * per_level > (std::size_t{64} << 20)) {
    EXPECT_NE(thread, caller);
  }
}

TEST(DeepStack, InputBeyondTheCapStopsWithAnInternalError) {
  const std::size_t previous = set_max_deep_stack_bytes_for_testing(std::size_t{8} << 20);
  // Wide frames fill the capped stack in fewer levels than the 64Ki calls
  // that ThreadSanitizer's record of a thread's calls holds.
  constexpr std::size_t kWide = 512;
  const std::size_t per_level = recurse_bytes_per_level<kWide>();
  const std::size_t depth = (std::size_t{64} << 20) / per_level;  // eight times the capped stack
  std::uintptr_t bottom = 0;
  EXPECT_THROW(
      (void)run_with_deep_stack([&] { return depth; }, per_level, [&] { return recurse<kWide>(depth, &bottom); }),
      InternalError);
  // Input that fits the capped stack still runs.
  const std::size_t fits = (std::size_t{2} << 20) / per_level;
  EXPECT_EQ(run_with_deep_stack([&] { return std::size_t{1} << 30; }, 1, [&] { return recurse(fits, &bottom); }),
            fits);
  set_max_deep_stack_bytes_for_testing(previous);
  EXPECT_GE(max_deep_stack_bytes(), std::size_t{256} << 20);
}

}  // namespace deep_stack_test
}  // namespace corvane
