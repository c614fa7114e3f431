// The process-wide log sink of the SDK.
#include "zelqa/log.h"

#include <utility>

namespace zelqa {

namespace {
LogSink& sink() {
  static LogSink s;
  return s;
}
}  // namespace

LogSink set_log_sink(LogSink s) { return std::exchange(sink(), std::move(s)); }

bool log_enabled() { return static_cast<bool>(sink()); }

void log(LogLevel level, std::string_view target, std::string_view message) {
  if (auto& s = sink()) s(level, target, message);
}

}  // namespace zelqa
