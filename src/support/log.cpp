// The process-wide log sink and filter, and the capturing sink of tests.
#include "support/log.h"

#include <utility>

namespace corvane {

namespace {
// Records pass through one process-wide sink and one optional filter, kept in function-local
// statics that start empty. log() asks log_enabled first, which consults the filter only once a
// sink exists. ScopedLogCapture swaps in its own pair and restores the earlier one, so nested
// captures must end in reverse order.
LogSink& installed_log_sink() {
  static LogSink s;
  return s;
}
LogFilter& installed_log_filter() {
  static LogFilter f;
  return f;
}
}  // namespace

LogSink set_log_sink(LogSink s) { return std::exchange(installed_log_sink(), std::move(s)); }

LogFilter set_log_filter(LogFilter f) { return std::exchange(installed_log_filter(), std::move(f)); }

bool log_enabled() { return static_cast<bool>(installed_log_sink()); }

bool log_enabled(LogLevel level, std::string_view target) {
  if (!installed_log_sink()) return false;
  const auto& filter = installed_log_filter();
  return !filter || filter(level, target);
}

void log(LogLevel level, std::string_view target, std::string_view message) {
  if (!log_enabled(level, target)) return;
  installed_log_sink()(level, target, message);
}

ScopedLogCapture::ScopedLogCapture(LogLevel max_level) {
  previous_sink_ = set_log_sink([this](LogLevel level, std::string_view target, std::string_view message) {
    // Records may arrive from several threads, so the list is locked; the views are copied into
    // strings to outlive the call.
    std::lock_guard lock(mutex_);
    records_.push_back(LogRecord{level, std::string(target), std::string(message)});
  });
  // Levels grow from Error to Trace: with Warn as the limit, Error and Warn pass and Info does
  // not.
  previous_filter_ = set_log_filter([max_level](LogLevel level, std::string_view) { return level <= max_level; });
}

ScopedLogCapture::~ScopedLogCapture() {
  set_log_filter(std::move(previous_filter_));
  // The capturing sink holds `this`, so it must be gone before the members are destroyed.
  set_log_sink(std::move(previous_sink_));
}

std::vector<LogRecord> ScopedLogCapture::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<std::string> ScopedLogCapture::messages(LogLevel level, std::string_view target) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& r : records_) {
    if (r.level == level && r.target == target) out.push_back(r.message);
  }
  return out;
}

}  // namespace corvane
