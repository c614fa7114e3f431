// The operators of the five expression-like classes, put in place: the
// operator blocks are registered on each class while the module's code
// loads, and the NumPy deferral is set once the classes exist.
#pragma once

namespace corvane::python {

// Sets `__array_ufunc__ = None` on Expression, NamedExpr, Placeholder,
// DecisionVar and CategoryLabel (creating their type objects). Called by
// module initialisation; referencing it also keeps the registrations of
// this file in the link.
void defer_numpy_operations_of_expression_like_classes();

}  // namespace corvane::python
