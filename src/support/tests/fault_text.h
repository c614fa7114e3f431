// The text of the internal error a call raises, for tests that compare
// fault messages exactly.
#pragma once

#include <functional>
#include <string>

#include "support/internal_error.h"

namespace corvane::testing {

// The message of the InternalError `f` throws, or "no fault".
inline std::string fault_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const InternalError& e) {
    return e.what();
  }
  return "no fault";
}

}  // namespace corvane::testing
