// Converters of the arguments whose accepted forms are not plain
// expressions: the `axis` of reductions, the `shape` of decision variables
// and of placeholders, the `dtype` of placeholders, and the functions given
// to map, filter and flat_map.
// Each throws PythonErrorSet with the exception pending; callers report it
// for their argument with extract_argument().
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "corvane_ast/phase.h"
#include "corvane_model/placeholder_decl.h"
#include "corvane_model/shape_entry.h"
#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// A non-negative integer (bool included) gives one axis; a sequence of such
// integers one axis per item, in order; each axis carries the caller's
// span. Anything else (a str, a negative integer, a float, a sequence with
// a bad item): InvalidAxes (E-TE0603) naming the short text of the value.
std::vector<ast::Located<std::uint64_t>> extract_axis(PyObject* value);

// Arguments read as a sequence: a str is refused with
// TypeError "Can't extract `str` to `Vec`", anything that is not a
// sequence with "'<type>' object cannot be cast as 'Sequence'".
void require_vec_sequence(PyObject* value);

// The `shape` of a decision variable: One or Many (in sequence order).
struct DvarShapeArgument {
  std::variant<ast::UserExpr, std::vector<ast::UserExpr>> v;  // variant order: One, Many
};
// A non-negative integer gives the span-less integer literal; an Expression
// its value; a Placeholder, DecisionVar or NamedExpr its reference at its
// declaration span; a str fails with "Can't extract `str` to `Vec`";
// anything else is read as a sequence whose items are converted as
// expression-like values (a non-sequence fails with the cast error naming
// 'Sequence').
DvarShapeArgument extract_dvar_shape(PyObject* value);

// The `shape` of a placeholder: One or Many shape entries (user phase).
struct PlaceholderShapeArgument {
  std::variant<model::ShapeEntry, std::vector<model::ShapeEntry>> v;  // variant order: One, Many
};
// As extract_dvar_shape, except that None (alone or as an item) is an open
// entry and a DecisionVar alone goes to the sequence reading.
PlaceholderShapeArgument extract_shape(PyObject* value);

// The `dtype` of a placeholder: a tuple (also a parameterised tuple type
// such as tuple[int, float]) element by element; a data-type designation
// (DataType member, NumPy dtype, Python or NumPy scalar class) as its
// scalar kind; a CategoryLabel by its name; any expression-like value as
// the bound of a natural range. Otherwise InvalidPlaceholderDtype
// (E-TE0608). Tuples nested beyond Python's recursion limit raise
// RecursionError.
model::DtypeAnnotation extract_type_annotation(PyObject* value);

// The object itself (a new reference) when Python reports it callable;
// otherwise NotACallable (E-TE0609) naming the type.
PyRef extract_callable(PyObject* value);

// The value's repr, "<unrepresentable>" when repr fails; more than 80
// characters are cut to the first 77 and "...". Leaves no error pending.
std::string short_value_text(PyObject* value);

}  // namespace corvane::python
