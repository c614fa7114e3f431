// Fuzz target: the reading of ZELQA_DEFAULT_ATOL, environment text from
// outside. Whatever the text, the tolerance is a positive number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "support/log.h"
#include "zelqa/scalars.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The log lines are built (the formatting is part of what runs) and dropped.
  static const bool quiet = (corvane::set_log_sink([](corvane::LogLevel, std::string_view, std::string_view) {}), true);
  (void)quiet;
  // The environment gives a NUL-terminated string: text up to the first NUL.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double atol = zelqa::detail::default_atol_from_env(text.c_str());
  corvane::fuzz::require(atol > 0, "the tolerance is not a positive number");
  return 0;
}
