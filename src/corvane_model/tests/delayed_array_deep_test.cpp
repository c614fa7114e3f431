// Long chains of wrapped element functions: built, cloned and released
// without recursion; an element call through them completes or stops with
// the stack guard's InternalError.
#include <gtest/gtest.h>

#include <string>

#include "corvane_model/delayed_array.h"
#include "corvane_model/delayed_array_zip.h"
#include "support/tests/deep_depth.h"

namespace corvane::model {
namespace delayed_array_deep_test {

TEST(DeepChains, MillionRollsCloneReleaseAndStopCleanly) {
  const int depth = corvane::testing::deep_test_depth();
  auto a = DelayedArray<int>::from_vec({10, 20, 30});
  for (int i = 0; i < depth; ++i) a = std::move(a).roll(0, 1);
  auto copy = a.clone();
  EXPECT_EQ(copy.element_fn().get(), a.element_fn().get());
  try {
    const int x = a.call_element(std::vector<std::uint64_t>{0});
    EXPECT_EQ(x, (std::vector<int>{10, 20, 30})[(3 - depth % 3) % 3]);
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "element functions of a delayed array nested too deeply for the remaining stack");
  }
  // Both handles go here; the chain is released by a loop.
}

TEST(DeepChains, MixedWrappersStopCleanly) {
  const int depth = corvane::testing::deep_test_depth();
  auto a = DelayedArray<std::string>::from_vec({"a", "b"});
  for (int i = 0; i < depth; ++i) {
    switch (i % 3) {
      case 0: a = std::move(a).map<std::string>([](std::string&& s) { return s; }); break;
      case 1: a = a.select(0, std::vector<std::uint64_t>{1, 0}); break;
      default: {
        auto z = zip_with(a, DelayedArray<int>::from_vec({0, 0}), [](std::string&& s, int) { return s; });
        a = std::move(z).value();
      }
    }
  }
  EXPECT_THROW((void)a.call_element(std::vector<std::uint64_t>{0}), InternalError);
}

TEST(DeepChains, ShortChainsComplete) {
  auto a = DelayedArray<int>::from_vec({10, 20, 30});
  for (int i = 0; i < 1000; ++i) a = std::move(a).roll(0, 1);
  EXPECT_EQ(a.call_element(std::vector<std::uint64_t>{0}), 30);  // shift 1000 = 1 mod 3
}

}  // namespace delayed_array_deep_test
}  // namespace corvane::model
