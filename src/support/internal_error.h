// InternalError: the one exception type of the core. It marks a broken
// invariant (never a user mistake) and reaches Python as the internal error
// of the call that hit it; the binding layer's entry guard translates it.
#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

class InternalError : public std::runtime_error {
 public:
  explicit InternalError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace corvane
