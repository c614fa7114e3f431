// The expression-building methods (elementwise functions, logical
// negation and difference, comprehensions, roll, the sequence and
// dictionary views, reductions) of the five expression-like classes. One
// method table is generated per class from the class's receiver rule, and
// every method hands its converted receiver and arguments to the shared
// body of the same name (expression_bodies.h).
#pragma once

namespace corvane::python {

// The method blocks are registered on their classes by static objects of
// expression_methods.cpp; module initialisation calls this so that the
// linker keeps that object file.
void link_expression_methods();

}  // namespace corvane::python
