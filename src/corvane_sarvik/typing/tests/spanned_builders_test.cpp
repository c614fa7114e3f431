// The builders' spans name the line that called them, however often that
// line runs and on whichever thread, since an engine message about a rule
// points there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "corvane_sarvik/typing/spanned_builders.h"

namespace corvane::sarvik_typing {
namespace spanned_builders_test {

struct Built {
  std::uint32_t line;
  sarvik::Span span;
};

// Two parts from two lines, each line run three times.
std::vector<Built> build_twice_three_times() {
  std::vector<Built> out;
  for (int round = 0; round < 3; ++round) {
    const std::uint32_t call_line = __LINE__ + 1;
    sarvik::Expr e = call("Pair", {var("a"), var("b")});
    out.push_back(Built{call_line, e.span()});
    const std::uint32_t set_line = __LINE__ + 1;
    sarvik::Action a = set("f", {}, std::move(e));
    out.push_back(Built{set_line, a.span()});
  }
  return out;
}

void expect_own_lines(const std::vector<Built>& built) {
  ASSERT_EQ(built.size(), 6u);
  for (const Built& b : built) {
    const sarvik::Span::CodeRecord* record = b.span.code_record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->line, b.line);
    EXPECT_NE(record->file.find("spanned_builders_test.cpp"), std::string::npos) << record->file;
  }
}

TEST(SpannedBuilders, EachPartNamesTheLineThatBuiltItOnEveryRunAndThread) {
  expect_own_lines(build_twice_three_times());
  std::vector<Built> other;
  std::thread([&] { other = build_twice_three_times(); }).join();
  expect_own_lines(other);
}

}  // namespace spanned_builders_test
}  // namespace corvane::sarvik_typing
