// The version of the package, as corvane.__version__ reports it.
#pragma once

namespace corvane::python {

inline constexpr char kVersion[] = "2.6.0";

}  // namespace corvane::python
