// The "_stub_records" function of a module. It alone reads the registries
// and calls the producers, and only when called: importing the module does
// neither.
#include "corvane_python/stubs/stub_records_py.h"

#include <string_view>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/stubs/stub_registry.h"

namespace corvane::python {
namespace {

using namespace stubs;

// The length is passed explicitly, so the view need not end in a null character. The bytes must be
// valid UTF-8, or Python returns null and check receives it.
PyRef text(std::string_view s) {
  return check(PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())));
}

// Py_True and Py_False are shared singletons, so the PyRef takes a reference of its own to balance
// the one it later gives up.
PyRef flag(bool b) { return PyRef::new_ref(PyBorrowed(b ? Py_True : Py_False)); }
PyRef none() { return PyRef::new_ref(PyBorrowed(Py_None)); }
// An unsigned long has at least 32 bits on every platform, which is enough for the line and column
// numbers passed here.
PyRef number(std::uint_least32_t n) { return check(PyLong_FromUnsignedLong(n)); }

// Builds one dictionary through chained set calls and hands it over with take. In a chain that
// starts from a temporary Record, the temporary lives until the end of the full expression, so
// take can still move the dictionary out.
class Record {
 public:
  Record() : dict_(check(PyDict_New())) {}
  Record& set(const char* key, PyRef value) {
    // PyDict_SetItemString adds its own reference and does not steal one, so value can release its
    // reference on return. Setting a key again replaces the earlier value.
    check_status(PyDict_SetItemString(dict_.get(), key, value.get()));
    return *this;
  }
  // This moves the dictionary out, so it has to be the last call on a Record.
  PyRef take() { return std::move(dict_); }

 private:
  PyRef dict_;
};

// Item is deduced from the span, so the argument must already be a std::span; a vector would not
// convert. An empty span gives an empty list and not None.
template <class Item, class Convert>
PyRef list_of(std::span<const Item> items, Convert convert) {
  PyRef list = check(PyList_New(0));
  // PyList_Append takes its own reference, and the temporary from convert releases its own at the
  // end of the statement.
  for (const Item& item : items) check_status(PyList_Append(list.get(), convert(item).get()));
  return list;
}

// A null producer means that no type was given and becomes None. Otherwise the producer runs here,
// once per call, and its imports and name references are copied into Python objects.
PyRef type_text(TypeProducer producer) {
  if (producer == nullptr) return none();
  StubTypeText t = producer();
  PyRef imports = check(PyList_New(0));
  for (const std::string& m : t.imports) check_status(PyList_Append(imports.get(), text(m).get()));
  PyRef references = check(PyDict_New());
  for (const auto& [name, module] : t.name_references) {
    check_status(PyDict_SetItem(references.get(), text(name).get(), text(module).get()));
  }
  return Record()
      .set("text", text(t.text))
      .set("defining_module", t.defining_module ? text(*t.defining_module) : none())
      .set("imports", std::move(imports))
      .set("name_references", std::move(references))
      .take();
}

// There are two levels of absence: without a text function the whole default is None, while a
// missing module function, or one that returns nothing, leaves just "module" as None.
PyRef default_value(const StubDefault& d) {
  if (d.text == nullptr) return none();
  std::optional<std::string> module = d.module != nullptr ? d.module() : std::nullopt;
  return Record().set("text", text(d.text())).set("module", module ? text(*module) : none()).take();
}

PyRef deprecation(const StubDeprecation* d) {
  if (d == nullptr) return none();
  return Record().set("since", text(d->since)).set("note", text(d->note)).take();
}

// The switch has no default label, so compilers can warn when a new enumerator lacks a case. The
// return after it covers values outside the enumeration.
const char* kind_name(ParameterKind kind) {
  switch (kind) {
    case ParameterKind::PositionalOnly:
      return "positional_only";
    case ParameterKind::PositionalOrKeyword:
      return "positional_or_keyword";
    case ParameterKind::KeywordOnly:
      return "keyword_only";
    case ParameterKind::VarPositional:
      return "var_positional";
  }
  return "positional_or_keyword";
}

const char* kind_name(MethodKind kind) {
  switch (kind) {
    case MethodKind::Instance:
      return "instance";
    case MethodKind::Static:
      return "static";
    case MethodKind::Constructor:
      return "constructor";
  }
  return "instance";
}

PyRef parameter(const StubParameter& p) {
  return Record()
      .set("name", text(p.name))
      .set("kind", text(kind_name(p.kind)))
      .set("type", type_text(p.type))
      .set("default", default_value(p.default_value))
      .take();
}

// Setters are converted by this function as well. The default is a type producer here, so it gives
// the dictionary of type_text and not the shorter one of default_value.
PyRef property(const StubProperty& p) {
  return Record()
      .set("deprecation", deprecation(p.deprecation))
      .set("name", text(p.name))
      .set("type", type_text(p.type))
      .set("doc", text(p.doc))
      .set("default", type_text(p.default_value))
      .take();
}

PyRef method(const StubMethod& m) {
  return Record()
      .set("deprecation", deprecation(m.deprecation))
      .set("suppress", list_of(m.suppress, [](std::string_view rule) { return text(rule); }))
      .set("name", text(m.name))
      .set("parameters", list_of(m.parameters, parameter))
      .set("result", type_text(m.result))
      .set("doc", text(m.doc))
      .set("kind", text(kind_name(m.kind)))
      .set("overload", flag(m.overload))
      .take();
}

// The path from the source tree's src/ on (the compiler may have been given
// it absolute or relative to the build directory).
std::string_view source_file(const std::source_location& where) {
  // The view stays valid after the return because file_name points to a string with static
  // storage.
  std::string_view file = where.file_name();
  // The search runs from the end, so a checkout below another src directory still works:
  // "/home/src/app/src/corvane_python/a.cpp" gives "corvane_python/a.cpp". The 4 skips "src/"
  // itself, and a path without it is returned whole.
  std::size_t at = file.rfind("src/");
  return at == std::string_view::npos ? file : file.substr(at + 4);
}

// Adds the position to the caller's record and returns that same record, so that take can follow
// directly.
Record& located(Record& r, const std::source_location& where) {
  return r.set("file", text(source_file(where))).set("line", number(where.line())).set("column", number(where.column()));
}

// Kind appears in no parameter and must be named by the caller; it selects the registry to read.
// The list keeps the registry's order, and the pointers in it must not be null.
template <class Kind, class Convert>
PyRef all_of(Convert convert) {
  PyRef list = check(PyList_New(0));
  for (const Kind* record : stub_records<Kind>()) check_status(PyList_Append(list.get(), convert(*record).get()));
  return list;
}

PyRef stub_records_data() {
  Record out;
  out.set("classes", all_of<StubClass>([](const StubClass& c) {
    return Record()
        .set("module", text(c.module))
        .set("name", text(c.name))
        .set("doc", text(c.doc))
        .set("properties", list_of(c.properties, property))
        .set("setters", list_of(c.setters, property))
        .set("bases", list_of(c.bases, type_text))
        .set("key", text(c.key))
        .set("defines_equality", flag(c.defines_equality))
        .set("subclassable", flag(c.subclassable))
        .take();
  }));
  // Method blocks form a list of their own and refer to their class by class_key instead of being
  // nested in it, so several blocks can carry the same key.
  out.set("method_blocks", all_of<StubMethodBlock>([](const StubMethodBlock& b) {
    Record r;
    r.set("class_key", text(b.class_key))
        .set("attributes", list_of(b.attributes,
                                   [](const StubClassAttribute& a) {
                                     return Record().set("name", text(a.name)).set("type", type_text(a.type)).take();
                                   }))
        .set("properties", list_of(b.properties, property))
        .set("setters", list_of(b.setters, property))
        .set("methods", list_of(b.methods, method));
    return located(r, b.where).take();
  }));
  out.set("enums", all_of<StubEnum>([](const StubEnum& e) {
    return Record()
        .set("class_key", text(e.class_key))
        .set("name", text(e.name))
        .set("doc", text(e.doc))
        .set("members", list_of(e.members,
                                [](const StubEnumMember& m) {
                                  return Record().set("name", text(m.name)).set("doc", text(m.doc)).take();
                                }))
        .set("module", text(e.module))
        .take();
  }));
  // An empty module name is reported as None here, unlike in the other record kinds, which pass
  // the text on as it is.
  out.set("functions", all_of<StubFunction>([](const StubFunction& f) {
    Record r;
    r.set("deprecation", deprecation(f.deprecation))
        .set("name", text(f.name))
        .set("parameters", list_of(f.parameters, parameter))
        .set("result", type_text(f.result))
        .set("doc", text(f.doc))
        .set("module", f.module.empty() ? none() : text(f.module))
        .set("overload", flag(f.overload));
    return located(r, f.where).take();
  }));
  out.set("module_variables", all_of<StubModuleVariable>([](const StubModuleVariable& v) {
    return Record()
        .set("name", text(v.name))
        .set("module", text(v.module))
        .set("type", type_text(v.type))
        .set("default", default_value(v.default_value))
        .take();
  }));
  out.set("type_aliases", all_of<StubTypeAlias>([](const StubTypeAlias& a) {
    return Record()
        .set("name", text(a.name))
        .set("module", text(a.module))
        .set("type", type_text(a.type))
        .set("doc", text(a.doc))
        .take();
  }));
  out.set("reexports", all_of<StubReexport>([](const StubReexport& r) {
    return Record()
        .set("all_plus_names", flag(r.all_plus_names))
        .set("names", list_of(r.names, [](std::string_view n) { return text(n); }))
        .set("target", text(r.target))
        .set("source", text(r.source))
        .take();
  }));
  // The doc is a function here and is called while the list is built, whereas the doc fields of
  // the other kinds are plain data.
  out.set("module_docs", all_of<StubModuleDoc>([](const StubModuleDoc& d) {
    return Record().set("module", text(d.module)).set("doc", text(d.doc())).take();
  }));
  return out.take();
}

// The interpreter calls this from C, where a C++ exception must not pass through, so the work runs
// inside guard. METH_NOARGS means that the second argument carries nothing.
PyObject* stub_records_entry(PyObject*, PyObject*) {
  return guard([]() -> PyRef { return stub_records_data(); });
}

// The function object keeps a pointer to this definition and does not copy it, so it must have
// static storage. It is not const because the C API takes a plain PyMethodDef pointer.
PyMethodDef stub_records_def = {
    "_stub_records", &stub_records_entry, METH_NOARGS,
    "_stub_records()\n--\n\nThe type-stub records linked into this module, as dictionaries of their fields."};

}  // namespace

// Follows the C API convention: 0 on success, -1 with a Python exception set on failure. The
// module reference stays with the caller.
int add_stub_records_function(PyObject* module) {
  PyObject* function = PyCFunction_NewEx(&stub_records_def, nullptr, nullptr);
  if (function == nullptr) return -1;
  // PyModule_AddObject steals the reference only on success.
  if (PyModule_AddObject(module, "_stub_records", function) < 0) {
    Py_DECREF(function);
    return -1;
  }
  return 0;
}

}  // namespace corvane::python
