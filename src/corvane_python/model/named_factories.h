// The factories NamedExpr, DependentVar and CategoryLabel of corvane.Problem,
// registered as a method block of that class.
#pragma once

namespace corvane::python {

// Does nothing; calling it from module initialisation keeps the file that
// registers the block in the link.
void link_named_factories();

}  // namespace corvane::python
