// Python syntax objects of the decorator API.
#include "corvane_python/decorator/py_ast_builders.h"

#include <utility>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/string_argument.h"

namespace corvane::python {
namespace {

// Creates and reads `ast` nodes through ordinary Python attribute access and calls. An AstModule
// must exist before any node is built, since make_node looks up the node class through it. A
// typical builder converts its strings, gathers children in lists, passes the fields by keyword to
// make_node and then stamps the location with set_range. The finished node holds its own
// references to its children, so the builder's handles can go away.
PyRef long_object(long value) { return check(PyLong_FromLong(value)); }

// -1 is also a legal value, so only PyErr_Occurred tells a failed conversion from it.
long long_attribute(PyObject* node, const char* name) {
  PyRef value = attribute_of(node, name);
  long result = PyLong_AsLong(value.get());
  if (result == -1 && PyErr_Occurred()) throw PythonErrorSet{};
  return result;
}

// Fields given by keyword, the way `ast.<kind>(field=...)` is called.
PyRef make_node(const AstModule& ast, const char* kind, std::initializer_list<std::pair<const char*, PyObject*>> fields) {
  PyRef cls = ast.node_class(kind);
  PyRef kwargs = check(PyDict_New());
  // The dict takes its own reference to each value, so borrowed pointers suffice as long as the
  // caller's handles last until this call returns.
  for (const auto& [name, value] : fields) check_status(PyDict_SetItemString(kwargs.get(), name, value));
  PyRef empty = check(PyTuple_New(0));
  return check(PyObject_Call(cls.get(), empty.get(), kwargs.get()));
}

PyRef load_context(const AstModule& ast) {
  PyRef cls = ast.node_class("Load");
  return check(PyObject_CallNoArgs(cls.get()));
}

// Callers get a raw type pointer; the reference pushed into `keep` is what keeps it valid for the
// life of the AstModule. The type check guards the cast, as a module attribute can be rebound to
// something that is no class.
PyTypeObject* kind_type(const AstModule& ast, std::vector<PyRef>& keep, const char* kind) {
  PyRef cls = ast.node_class(kind);
  if (!PyType_Check(cls.get())) {
    PyErr_Format(PyExc_TypeError, "ast.%s is not a class", kind);
    throw PythonErrorSet{};
  }
  auto* type = reinterpret_cast<PyTypeObject*>(cls.get());
  keep.push_back(std::move(cls));
  return type;
}

}  // namespace

// module_ is set in the initialiser list because kind_type already calls node_class on this object
// in the body.
AstModule::AstModule() : module_(check(PyImport_ImportModule("ast"))) {
  name_type = kind_type(*this, kinds_, "Name");
  attribute_type = kind_type(*this, kinds_, "Attribute");
  call_type = kind_type(*this, kinds_, "Call");
  assign_type = kind_type(*this, kinds_, "Assign");
  ann_assign_type = kind_type(*this, kinds_, "AnnAssign");
  list_comp_type = kind_type(*this, kinds_, "ListComp");
  generator_exp_type = kind_type(*this, kinds_, "GeneratorExp");
  tuple_type = kind_type(*this, kinds_, "Tuple");
  function_def_type = kind_type(*this, kinds_, "FunctionDef");
  module_type = kind_type(*this, kinds_, "Module");
  // The common base serves is_ast, which accepts subclasses, whereas `is` compares the exact type.
  base_ = kind_type(*this, kinds_, "AST");
}

PyRef AstModule::node_class(const char* kind) const { return check(PyObject_GetAttrString(module_.get(), kind)); }

PyRef attribute_of(PyObject* o, const char* name) { return check(PyObject_GetAttrString(o, name)); }

PyRef list_field(PyObject* node, const char* name) {
  PyRef value = attribute_of(node, name);
  if (!PyList_Check(value.get())) {
    PyErr_Format(PyExc_TypeError, "the field '%s' of a syntax node is not a list", name);
    throw PythonErrorSet{};
  }
  return value;
}

AstRange range_of(PyObject* node) {
  AstRange r;
  r.line = long_attribute(node, "lineno");
  r.column = long_attribute(node, "col_offset");
  PyRef end_line = attribute_of(node, "end_lineno");
  PyRef end_column = attribute_of(node, "end_col_offset");
  // One missing half drops the whole end: end_line stays 0, which set_range later writes back as
  // None.
  if (end_line.get() == Py_None || end_column.get() == Py_None) return r;
  r.end_line = long_attribute(node, "end_lineno");
  r.end_column = long_attribute(node, "end_col_offset");
  return r;
}

// {3, 4, 0, 0} becomes {3, 4, 3, 4}, an empty span; a range that has an end passes unchanged.
AstRange closed(AstRange range) {
  if (range.end_line == 0) {
    range.end_line = range.line;
    range.end_column = range.column;
  }
  return range;
}

void set_range(PyObject* node, const AstRange& range) {
  check_status(PyObject_SetAttrString(node, "lineno", long_object(range.line).get()));
  check_status(PyObject_SetAttrString(node, "col_offset", long_object(range.column).get()));
  if (range.end_line == 0) {
    check_status(PyObject_SetAttrString(node, "end_lineno", Py_None));
    check_status(PyObject_SetAttrString(node, "end_col_offset", Py_None));
    return;
  }
  check_status(PyObject_SetAttrString(node, "end_lineno", long_object(range.end_line).get()));
  check_status(PyObject_SetAttrString(node, "end_col_offset", long_object(range.end_column).get()));
}

// The end of `first` is ignored and the order of the two is not checked. {2, 4, 2, 9} with {3, 0,
// 0, 0} gives {2, 4, 3, 0}.
AstRange spanning(const AstRange& first, const AstRange& last) {
  const AstRange end = closed(last);
  return AstRange{first.line, first.column, end.end_line, end.end_column};
}

PyRef list_of(std::vector<PyRef> items) {
  PyRef list = check(PyList_New(static_cast<Py_ssize_t>(items.size())));
  // A new list has null slots, and PyList_SET_ITEM steals the reference it is given, so release()
  // hands each one over. Nothing in the loop can fail and leave the list half filled.
  for (std::size_t i = 0; i < items.size(); ++i) PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), items[i].release());
  return list;
}

// The context is Load, so the node can be read from but not assigned to; `compile` rejects a
// target without Store.
PyRef ast_name(const AstModule& ast, std::string_view id, const AstRange& range) {
  PyRef text = string_object(id);
  PyRef ctx = load_context(ast);
  PyRef node = make_node(ast, "Name", {{"id", text.get()}, {"ctx", ctx.get()}});
  set_range(node.get(), range);
  return node;
}

PyRef ast_attribute(const AstModule& ast, PyRef value, std::string_view attr, const AstRange& range) {
  PyRef text = string_object(attr);
  PyRef ctx = load_context(ast);
  PyRef node = make_node(ast, "Attribute", {{"value", value.get()}, {"attr", text.get()}, {"ctx", ctx.get()}});
  set_range(node.get(), range);
  return node;
}

// Both vectors are consumed: their references move into the new lists, with `args` kept in
// positional order.
PyRef ast_call(const AstModule& ast, PyRef func, std::vector<PyRef> args, std::vector<PyRef> keywords,
               const AstRange& range) {
  PyRef arg_list = list_of(std::move(args));
  PyRef keyword_list = list_of(std::move(keywords));
  PyRef node = make_node(ast, "Call", {{"func", func.get()}, {"args", arg_list.get()}, {"keywords", keyword_list.get()}});
  set_range(node.get(), range);
  return node;
}

PyRef ast_string(const AstModule& ast, std::string_view text, const AstRange& range) {
  PyRef value = string_object(text);
  // `kind` is None for a plain string; the parser sets it only for a literal with the u prefix.
  PyRef node = make_node(ast, "Constant", {{"value", value.get()}, {"kind", Py_None}});
  set_range(node.get(), range);
  return node;
}

PyRef ast_keyword(const AstModule& ast, std::string_view arg, PyRef value, const AstRange& range) {
  PyRef text = string_object(arg);
  PyRef node = make_node(ast, "keyword", {{"arg", text.get()}, {"value", value.get()}});
  set_range(node.get(), range);
  return node;
}

PyRef ast_lambda(const AstModule& ast, const std::vector<BoundName>& params, PyRef body, const AstRange& range) {
  std::vector<PyRef> args;
  args.reserve(params.size());
  for (const BoundName& param : params) {
    PyRef id = string_object(param.id);
    PyRef arg = make_node(ast, "arg", {{"arg", id.get()}, {"annotation", Py_None}, {"type_comment", Py_None}});
    set_range(arg.get(), param.range);
    args.push_back(std::move(arg));
  }
  PyRef positional = list_of(std::move(args));
  // Separate empty lists, because nodes are mutable and a shared list would let an edit to one
  // field show up in another.
  PyRef none = list_of({});
  PyRef kwonly = list_of({});
  PyRef kw_defaults = list_of({});
  PyRef defaults = list_of({});
  // With `defaults` empty, each parameter is required. `arguments` has no location attributes in
  // `ast`, hence no set_range for it.
  PyRef arguments = make_node(ast, "arguments",
                              {{"posonlyargs", none.get()},
                               {"args", positional.get()},
                               {"vararg", Py_None},
                               {"kwonlyargs", kwonly.get()},
                               {"kw_defaults", kw_defaults.get()},
                               {"kwarg", Py_None},
                               {"defaults", defaults.get()}});
  PyRef node = make_node(ast, "Lambda", {{"args", arguments.get()}, {"body", body.get()}});
  set_range(node.get(), range);
  return node;
}

// Empty `names` gives `()`, and a single name gives a one-element tuple rather than the bare name.
PyRef ast_name_tuple(const AstModule& ast, const std::vector<BoundName>& names, const AstRange& range) {
  std::vector<PyRef> elements;
  elements.reserve(names.size());
  for (const BoundName& name : names) elements.push_back(ast_name(ast, name.id, name.range));
  PyRef list = list_of(std::move(elements));
  PyRef ctx = load_context(ast);
  PyRef node = make_node(ast, "Tuple", {{"elts", list.get()}, {"ctx", ctx.get()}});
  set_range(node.get(), range);
  return node;
}

// A dotted `module` stays one string: `a.b` with alias `c` gives `import a.b as c`, which binds
// `c` to the submodule, not to `a`.
PyRef ast_import_as(const AstModule& ast, std::string_view module, std::string_view alias, const AstRange& range) {
  PyRef name = string_object(module);
  PyRef asname = string_object(alias);
  PyRef entry = make_node(ast, "alias", {{"name", name.get()}, {"asname", asname.get()}});
  set_range(entry.get(), range);
  PyRef names = list_of({});
  check_status(PyList_Append(names.get(), entry.get()));
  PyRef node = make_node(ast, "Import", {{"names", names.get()}});
  set_range(node.get(), range);
  return node;
}

}  // namespace corvane::python
