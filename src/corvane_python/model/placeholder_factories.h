// Problem.Placeholder and its shorthands (Integer, Float, Binary, Natural,
// Length, Dim, PartialDict, TotalDict, Graph), registered as a method block
// of the Problem class.
#pragma once

namespace corvane::python {

// The block is registered by a static object of placeholder_factories.cpp;
// module initialisation calls this, before the Problem class is made, so
// that the linker keeps that object file.
void link_placeholder_factories();

}  // namespace corvane::python
