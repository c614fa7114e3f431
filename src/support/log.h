// The one logging facade of the core and the engine: records carry a level
// and a target. No sink is installed by default, so records are dropped
// unless an embedding application installs one. A filter may narrow which
// records reach the sink; log_lazy formats a record's text only when it
// would get there.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class LogLevel { Error, Warn, Info, Debug, Trace };

using LogSink = std::function<void(LogLevel, std::string_view target, std::string_view message)>;
// Whether a record of this level and target may reach the sink.
using LogFilter = std::function<bool(LogLevel, std::string_view target)>;

// Installs (or, with an empty function, removes) the process-wide sink and
// returns the previous one. Not meant to be called while other threads log.
LogSink set_log_sink(LogSink sink);
// Installs (or, with an empty function, removes: every record passes) the
// process-wide filter and returns the previous one. Same caveat as above.
LogFilter set_log_filter(LogFilter filter);

// Whether a sink is installed.
bool log_enabled();
// Whether a record of this level and target would reach the sink.
bool log_enabled(LogLevel level, std::string_view target);
// Hands the record to the sink when log_enabled(level, target).
void log(LogLevel level, std::string_view target, std::string_view message);

// Calls `make` (returning the text) only when the record would reach the
// sink, so that costly texts are never built for nothing.
template <class F>
void log_lazy(LogLevel level, std::string_view target, F&& make) {
  if (!log_enabled(level, target)) return;
  const std::string message = std::forward<F>(make)();
  log(level, target, message);
}

struct LogRecord {
  LogLevel level;
  std::string target;
  std::string message;
  friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

// For tests: while alive, every record goes into a list (from any thread)
// and nowhere else; the previous sink comes back on destruction. Only
// records of `max_level` or more severe pass, which also decides what
// log_enabled reports meanwhile.
class ScopedLogCapture {
 public:
  explicit ScopedLogCapture(LogLevel max_level = LogLevel::Trace);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<LogRecord> records() const;
  // The records of one target and level, their messages in order.
  std::vector<std::string> messages(LogLevel level, std::string_view target) const;

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
  LogSink previous_sink_;
  LogFilter previous_filter_;
};

}  // namespace corvane
