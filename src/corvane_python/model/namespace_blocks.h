// The method blocks of corvane.Namespace written in files of their own,
// which namespace_class() registers itself.
#pragma once

#include <array>

#include "corvane_python/binding/py_class.h"

namespace corvane::python {

MethodBlock& namespace_placeholders_block();

inline std::array<MethodBlock*, 1> own_namespace_blocks() { return {&namespace_placeholders_block()}; }

}  // namespace corvane::python
