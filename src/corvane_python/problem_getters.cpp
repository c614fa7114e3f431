// The reading members of corvane.Problem: the objective, the constraints,
// the four definition tables, the placeholders it uses and its namespace.
#include "corvane_python/entry_guard.h"
#include "corvane_python/problem_blocks.h"
#include "corvane_python/problem_class.h"

namespace corvane::python {
namespace {

PyGetSetDef getsets[] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

MethodBlock block{nullptr, getsets, nullptr};

}  // namespace

MethodBlock& problem_getters_block() { return block; }

}  // namespace corvane::python
