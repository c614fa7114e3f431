// Python syntax objects for the decorator API: reading a node's source
// range and building the few node kinds the desugaring adds (names,
// attributes, module calls, lambdas, name tuples, string constants,
// keywords and the import of the package), as objects of CPython's own
// `ast` module, so that `compile` takes the rewritten tree directly.
//
// Every builder makes new objects (expression contexts included), never a
// shared one, and gives each located node the range it is handed. Ranges
// are CPython's: 1-based lines, 0-based UTF-8 byte columns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

struct AstRange {
  long line = 0;
  long column = 0;
  long end_line = 0;  // 0: no end position
  long end_column = 0;
};

// A name bound by a comprehension target, with the range of that name.
struct BoundName {
  std::string id;
  AstRange range;
};

// The `ast` module of one pass and the node classes the pass tests for.
// The classes are borrowed from the module, which the holder keeps alive.
class AstModule {
 public:
  AstModule();

  PyObject* module() const { return module_.get(); }
  // The class `ast.<kind>`, looked up by name.
  PyRef node_class(const char* kind) const;

  bool is_ast(PyObject* o) const { return PyObject_TypeCheck(o, base_) != 0; }
  bool is(PyObject* o, PyTypeObject* kind) const { return Py_TYPE(o) == kind; }

  PyTypeObject* name_type = nullptr;
  PyTypeObject* attribute_type = nullptr;
  PyTypeObject* call_type = nullptr;
  PyTypeObject* assign_type = nullptr;
  PyTypeObject* ann_assign_type = nullptr;
  PyTypeObject* list_comp_type = nullptr;
  PyTypeObject* generator_exp_type = nullptr;
  PyTypeObject* tuple_type = nullptr;
  PyTypeObject* function_def_type = nullptr;
  PyTypeObject* module_type = nullptr;

 private:
  PyRef module_;
  std::vector<PyRef> kinds_;
  PyTypeObject* base_ = nullptr;
};

// `getattr(o, name)`; a failure is the pending exception (PythonErrorSet).
PyRef attribute_of(PyObject* o, const char* name);
// The list held in a node's field (`args`, `body`, ...); TypeError when
// the field holds something else.
PyRef list_field(PyObject* node, const char* name);
// A node's `lineno`, `col_offset`, `end_lineno` and `end_col_offset`; an
// end that is None gives no end position.
AstRange range_of(PyObject* node);
// The same range with a missing end replaced by the start.
AstRange closed(AstRange range);
// Sets the four location attributes (the end ones to None when there is
// no end).
void set_range(PyObject* node, const AstRange& range);
// The range from the start of `first` to the end of `last`.
AstRange spanning(const AstRange& first, const AstRange& last);

PyRef ast_name(const AstModule& ast, std::string_view id, const AstRange& range);
PyRef ast_attribute(const AstModule& ast, PyRef value, std::string_view attr, const AstRange& range);
PyRef ast_call(const AstModule& ast, PyRef func, std::vector<PyRef> args, std::vector<PyRef> keywords,
               const AstRange& range);
PyRef ast_string(const AstModule& ast, std::string_view text, const AstRange& range);
PyRef ast_keyword(const AstModule& ast, std::string_view arg, PyRef value, const AstRange& range);
// `lambda n1, n2, ...: body`: plain positional parameters, each located at
// its name; no annotations, defaults or other parameter kinds.
PyRef ast_lambda(const AstModule& ast, const std::vector<BoundName>& params, PyRef body, const AstRange& range);
// `(n1, n2, ...)` in load context, each name at its own range.
PyRef ast_name_tuple(const AstModule& ast, const std::vector<BoundName>& names, const AstRange& range);
// `import <module> as <alias>`.
PyRef ast_import_as(const AstModule& ast, std::string_view module, std::string_view alias, const AstRange& range);

// A new list holding `items`.
PyRef list_of(std::vector<PyRef> items);

}  // namespace corvane::python
