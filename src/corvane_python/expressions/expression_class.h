// The Python class `Expression`: a frozen object owning one located
// user-phase expression. Every operator, method and module function that
// builds an expression hands its result back through
// expression_into_pyobject; the other expression-like classes and the
// method blocks of other files reach the held value through
// expression_value / expression_receiver.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "corvane_ast/phase.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

// What an Expression object holds.
using ExpressionValue = ast::UserExpr;

// corvane.Expression; other files add method blocks with RegisterBlock.
PyClass& expression_class();

// A new Expression object owning `value`.
PyRef expression_into_pyobject(ast::UserExpr value);
// The same for a located expression known to be in the user phase.
PyRef expression_into_pyobject(ast::LExpr value);

// The value held by `object` when it is an Expression (or an instance of a
// subclass); nullptr otherwise. Sets no Python error.
const ast::UserExpr* expression_value(PyObject* object) noexcept;

// The value of a method's receiver: the binding layer's TypeError naming
// `Expression` when `self` is of another class.
const ast::UserExpr& expression_receiver(PyObject* self);

// The bodies of subscripting and of the shape queries, shared with the
// model classes that offer them. Each takes the caller's span itself.
// body[key]: a list or tuple key, or any other collections.abc.Sequence,
// gives one subscript per element (a str: TypeError "Can't extract `str`
// to `Vec`"); any other key gives one subscript. Conversion failures are
// raised unchanged.
ast::LExpr subscript_body(ast::LExpr body, PyObject* key);
// The length of `value` along `axis` (OverloadedShapeOp LenAt; operator and
// axis without span), custom LaTeX `latex` when given.
ast::LExpr len_at_body(ast::LExpr value, std::uint64_t axis, std::optional<std::string> latex);
// The shape of `value` (OverloadedShapeOp Shape, operator without span).
ast::LExpr shape_body(ast::LExpr value, std::optional<std::string> latex);

// The text of `repr` (and `str`): "Expression(" + the printed tree + ")".
std::string expression_repr_text(const ast::LExpr& value);
// The notebook display of an expression: "$$" + its LaTeX + "$$".
std::string expression_latex_text(const ast::LExpr& value);

}  // namespace corvane::python
