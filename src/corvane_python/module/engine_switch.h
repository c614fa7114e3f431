// _set_latex_engine(enabled): whether LaTeX rendering and the conversions
// run their simplifications on the engine (the module's default) or the
// declining simplifier answers instead; returns the previous setting.
// Tests compare every display with and without the engine.
// _latex_engine_counts(): the kept engine instances declared, and the runs
// on them, so far, for the benchmarks.
#pragma once

#include <Python.h>

namespace corvane::python {

void add_engine_switch(PyObject* module);

}  // namespace corvane::python
