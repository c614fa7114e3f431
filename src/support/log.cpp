// The process-wide log sink.
#include "support/log.h"

#include <utility>

namespace corvane {

namespace {
LogSink& installed_log_sink() {
  static LogSink s;
  return s;
}
}  // namespace

LogSink set_log_sink(LogSink s) { return std::exchange(installed_log_sink(), std::move(s)); }

bool log_enabled() { return static_cast<bool>(installed_log_sink()); }

void log(LogLevel level, std::string_view target, std::string_view message) {
  if (auto& s = installed_log_sink()) s(level, target, message);
}

}  // namespace corvane
