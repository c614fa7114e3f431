// The conversion of any Python value that may stand for an expression
// (numbers, strings, the model classes, tuples, lists, dictionaries,
// slices, callables, NumPy scalars and arrays) into a located user-phase
// expression, and the hooks through which the model classes take part in it.
//
// The model classes (category labels, decision variables, named
// expressions, placeholders) live in files of their own; each registers a
// hook at load time, so this conversion needs no link-time knowledge of
// them and a class that is not linked in is simply never matched.
#pragma once

#include <cstdint>
#include <optional>

#include "corvane_ast/phase.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

// Tries the value's kinds in their fixed order: Expression (a copy with its
// own span), CategoryLabel, int/float/str/bool literals (a bool is the
// integer 0 or 1), DecisionVar, NamedExpr, Placeholder, tuple, other
// sequences, dict, slice, callable. Model objects and every new node are
// located at the caller's current span. Failure (PythonErrorSet, exception
// pending): NotAnExpression (E-TE0600) naming the value's type,
// InvalidTupleOfExpressions (E-TE0601) for a tuple element,
// CallableWithoutArguments (E-TE0602), or the error of a dictionary entry,
// of `inspect.signature` or of the callable itself. Containers nested to
// any depth are converted with an explicit stack.
ast::UserExpr extract_expression_like(PyObject* object);

// The same conversion; a failure clears the Python error and gives nothing
// (the number slots answer NotImplemented then).
std::optional<ast::UserExpr> try_extract_expression_like(PyObject* object);

enum class ExpressionLikeClass : std::uint8_t { CategoryLabel, DecisionVar, NamedExpr, Placeholder };

struct ExpressionLikeHook {
  // The class accessor.
  PyClass& (*cls)() = nullptr;
  // The object's reference expression located at its declaration span (the
  // FVar naming it, or the IterCategoryLabels node of a category label), or
  // nothing, with no Python error pending, when the value cannot be read
  // (exclusively borrowed). Called only with an instance of cls().
  std::optional<ast::UserExpr> (*reference)(PyObject* object) = nullptr;
};

// Installs the hook of one model class; a later registration replaces an
// earlier one. Safe during static initialisation.
void register_expression_like(ExpressionLikeClass which, ExpressionLikeHook hook) noexcept;

// A static instance registers its hook while the module's code loads:
//   const RegisterExpressionLike reg(ExpressionLikeClass::Placeholder,
//                                    {&placeholder_class, &placeholder_reference});
struct RegisterExpressionLike {
  RegisterExpressionLike(ExpressionLikeClass which, ExpressionLikeHook hook) noexcept {
    register_expression_like(which, hook);
  }
};

// True when `object` is an instance of the registered class (false when no
// hook is registered or the type object cannot be made; no error pending).
bool is_expression_like_instance(ExpressionLikeClass which, PyObject* object) noexcept;

// The reference expression at the declaration span, through the hook.
// Nothing when `object` is not an instance or cannot be read.
std::optional<ast::UserExpr> model_reference(ExpressionLikeClass which, PyObject* object);

// The located SliceSpec of a Python `slice` (exactly that type): start,
// stop and step read in that order, None giving an absent part and any
// other value converted; located at the caller's span taken after the
// three conversions. A part's failure is raised (PythonErrorSet).
ast::Located<ast::SliceSpec> extract_slice(PyObject* slice);

}  // namespace corvane::python
