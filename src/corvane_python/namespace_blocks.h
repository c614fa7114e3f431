// The method blocks of corvane.Namespace written in files of their own,
// which namespace_class() registers itself.
#pragma once

#include <array>

#include "corvane_python/py_class.h"

namespace corvane::python {

inline std::array<MethodBlock*, 0> own_namespace_blocks() { return {}; }

}  // namespace corvane::python
