// Result: values, errors, the early-return macro, and reading the wrong side.
#include <string>

#include <gtest/gtest.h>

#include "support/result.h"

namespace corvane {
namespace result_test {

Result<int, std::string> half(int x) {
  if (x % 2) return err(std::string("odd"));
  return x / 2;
}

Result<int, std::string> quarter(int x) {
  int h = CORVANE_TRY(half(x));
  return CORVANE_TRY(half(h));
}

TEST(Result, ValueErrorAndTry) {
  EXPECT_EQ(quarter(8).value(), 2);
  EXPECT_EQ(quarter(6).error(), "odd");
  EXPECT_THROW((void)half(3).value(), InternalError);
  EXPECT_THROW((void)half(2).error(), InternalError);
  auto mapped = half(4).map([](int v) { return v + 1; });
  EXPECT_EQ(mapped.value(), 3);
}

}  // namespace result_test
}  // namespace corvane
