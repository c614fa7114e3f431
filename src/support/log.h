// The one logging facade of the core and the engine: records carry a level
// and a target. No sink is installed by default, so records are dropped
// unless an embedding application installs one.
#pragma once

#include <functional>
#include <string_view>

namespace corvane {

enum class LogLevel { Error, Warn, Info, Debug, Trace };

using LogSink = std::function<void(LogLevel, std::string_view target, std::string_view message)>;

// Installs (or, with an empty function, removes) the process-wide sink and
// returns the previous one. Not meant to be called while other threads log.
LogSink set_log_sink(LogSink sink);

bool log_enabled();
void log(LogLevel level, std::string_view target, std::string_view message);

}  // namespace corvane
