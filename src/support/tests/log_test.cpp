// The log facade: filtering by level and target, lazy formatting, and the
// capturing sink restoring what it replaced.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/log.h"

namespace log_test {

using corvane::LogLevel;

TEST(Log, WithoutSinkNothingIsFormatted) {
  // The sink is shared by the whole process, so the one replaced here is kept and put back at the
  // end; later tests then start from the state this one found.
  auto previous = corvane::set_log_sink({});
  int calls = 0;
  corvane::log_lazy(LogLevel::Error, "sarvik", [&] { return std::to_string(++calls); });
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(corvane::log_enabled(LogLevel::Error, "sarvik"));
  corvane::set_log_sink(std::move(previous));
}

TEST(Log, CaptureFiltersByLevelAndFormatsOnlyWhatPasses) {
  int formatted = 0;
  {
    corvane::ScopedLogCapture capture(LogLevel::Info);
    EXPECT_TRUE(corvane::log_enabled(LogLevel::Warn, "sarvik"));
    EXPECT_FALSE(corvane::log_enabled(LogLevel::Debug, "sarvik"));
    corvane::log_lazy(LogLevel::Debug, "sarvik", [&] { ++formatted; return std::string("hidden"); });
    corvane::log_lazy(LogLevel::Info, "sarvik", [&] { ++formatted; return std::string("shown"); });
    corvane::log(LogLevel::Debug, "sarvik", "dropped");
    corvane::log(LogLevel::Warn, "sarvik::extract", "other target");
    // Only the two lazy calls can raise this count. The Debug one is turned away before its lambda
    // runs, which leaves 1.
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(capture.messages(LogLevel::Info, "sarvik"), std::vector<std::string>{"shown"});
    // Four calls were made and the two at Debug were dropped. The rest stay in call order, so
    // index 0 is "shown" and index 1 the Warn record.
    EXPECT_EQ(capture.records().size(), 2u);
    EXPECT_EQ(capture.records()[1], (corvane::LogRecord{LogLevel::Warn, "sarvik::extract", "other target"}));
  }
  // The capture is gone: no sink again.
  EXPECT_FALSE(corvane::log_enabled());
}

TEST(Log, FilterByTarget) {
  corvane::ScopedLogCapture capture;
  // The comparison is on the whole target, so "sarvik::extract" is refused although it begins with
  // "sarvik".
  auto previous = corvane::set_log_filter([](LogLevel, std::string_view target) { return target == "sarvik"; });
  corvane::log(LogLevel::Info, "sarvik", "a");
  corvane::log(LogLevel::Info, "sarvik::extract", "b");
  corvane::set_log_filter(std::move(previous));
  corvane::log(LogLevel::Info, "sarvik::extract", "c");
  // "a" passed the filter, "b" did not, and "c" came after the earlier filter was back: two
  // records.
  EXPECT_EQ(capture.records().size(), 2u);
  EXPECT_EQ(capture.messages(LogLevel::Info, "sarvik::extract"), std::vector<std::string>{"c"});
}

// Records from several threads arrive whole.
TEST(Log, CaptureFromThreads) {
  corvane::ScopedLogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) corvane::log(LogLevel::Info, "sarvik", "record");
    });
  }
  // Every writer must have finished before the count is read: 4 threads times 200 records gives
  // 800.
  for (auto& t : threads) t.join();
  EXPECT_EQ(capture.messages(LogLevel::Info, "sarvik").size(), 800u);
}

}  // namespace log_test
