// The 24 interval functions: arguments read by the module's number rule,
// the ends built by the function's bound kinds.
#include "corvane_python/generation/interval_functions.h"

#include <cstdint>
#include <optional>
#include <variant>

#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/module_registry.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/scalar_conversions.h"
#include "corvane_python/errors/entry_guard.h"

namespace corvane::python {

namespace {

enum class End : std::uint8_t { Included, Excluded, Unbounded };

// The bound kinds of each function, in the docstring table's order.
struct Shape {
  End start;
  End end;
};
// Indexed by the same f as kIntervalFunctionDocs: reordering one table alone would give a function
// the bounds of another.
constexpr std::array<Shape, 8> kShapes = {{
    {End::Included, End::Unbounded},  // at_least
    {End::Unbounded, End::Included},  // at_most
    {End::Excluded, End::Excluded},   // open
    {End::Excluded, End::Included},   // open_closed
    {End::Included, End::Excluded},   // closed_open
    {End::Included, End::Included},   // closed
    {End::Excluded, End::Unbounded},  // greater_than
    {End::Unbounded, End::Excluded},  // less_than
}};

// The bound's type decides the Python number: an inclusive 3 becomes {"Included": 3} for a size
// and {"Included": 3.0} for a value. An unbounded side is a plain str, not a dict.
template <class T>
PyRef bound_to_py(const compiler::RangeBound<T>& b) {
  using B = compiler::RangeBound<T>;
  auto one = [](const char* key, T value) {
    // Both branches are compiled for either T, hence the casts, but just the matching one runs.
    PyRef number = std::is_same_v<T, double> ? check(PyFloat_FromDouble(static_cast<double>(value)))
                                             : check(PyLong_FromUnsignedLongLong(static_cast<std::uint64_t>(value)));
    PyRef d = check(PyDict_New());
    check_status(PyDict_SetItemString(d.get(), key, number.get()));
    return d;
  };
  if (const auto* in = std::get_if<typename B::Included>(&b.v)) return one("Included", in->value);
  if (const auto* ex = std::get_if<typename B::Excluded>(&b.v)) return one("Excluded", ex->value);
  return check(PyUnicode_FromString("Unbounded"));
}

// Uses the key and variant names that deserialize_range reads, so a range returned to Python can
// be passed back as a bounds dict.
template <class R>
PyRef range_dict(const R& r) {
  PyRef d = check(PyDict_New());
  PyRef start = bound_to_py(r.start);
  check_status(PyDict_SetItemString(d.get(), "start", start.get()));
  PyRef end = bound_to_py(r.end);
  check_status(PyDict_SetItemString(d.get(), "end", end.get()));
  return d;
}

// `value` is ignored for Unbounded. The final return sits after the switch so that each path
// yields a bound.
template <class T>
compiler::RangeBound<T> make_bound(End kind, T value) {
  switch (kind) {
    case End::Included:
      return compiler::RangeBound<T>::included(value);
    case End::Excluded:
      return compiler::RangeBound<T>::excluded(value);
    case End::Unbounded:
      break;
  }
  return compiler::RangeBound<T>::unbounded();
}

// The range of function `f` from its one or two arguments: the one
// argument is the start of at_least and greater_than, the end of the other
// one-bound functions.
template <class R, class T>
R build(std::size_t f, T first, T second, bool two) {
  // closed_open(2, 5) has f = 4 and gives [2, 5). With one argument `second` is unused: at_most(5)
  // has f = 1 and an unbounded start, so 5 becomes the inclusive end, while greater_than(5) has f
  // = 6 and takes 5 as the exclusive start.
  const Shape s = kShapes[f];
  if (two) return R{make_bound(s.start, first), make_bound(s.end, second)};
  if (s.start == End::Unbounded) return R{make_bound(End::Unbounded, T{}), make_bound(s.end, first)};
  return R{make_bound(s.start, first), make_bound(End::Unbounded, T{})};
}

// Selects the parameter names and the number type: Size reads unsigned integers, Value reads
// reals, and Generation decides from the arguments.
enum class Family : std::uint8_t { Generation, Value, Size };

// The parameter names of function f in a family.
struct Names {
  std::array<std::string_view, 2> names;
  bool two;
};
Names names_of(std::size_t f, Family family) {
  const std::string_view params =
      family == Family::Generation ? kIntervalFunctionDocs[f].generation_params : kIntervalFunctionDocs[f].submodule_params;
  // The match is on the exact text, including the space; other text is taken whole as one
  // parameter name. at_least thus has the keyword `bd` in Generation and `arg` in the other two
  // families.
  if (params == "lb, ub") return {{"lb", "ub"}, true};
  return {{params, ""}, false};
}

// Family and index are template arguments because the C signature gives the function no other sign
// of which entry was called; the module argument is ignored.
template <Family F, std::size_t I>
PyObject* interval_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&]() -> PyRef {
    const Names n = names_of(I, F);
    std::array<Param, 2> params = {required(n.names[0]), required(n.names[1])};
    std::array<PyObject*, 2> bound{};
    // A one-argument function has an empty second name, so the spans are cut to length 1 to keep
    // that entry out of the binding.
    bind_arguments(kIntervalFunctionDocs[I].name, std::span<const Param>(params.data(), n.two ? 2 : 1), false,
                   CallArgs{args, nargs, kwnames}, std::span<PyObject*>(bound.data(), n.two ? 2 : 1), nullptr);
    const std::size_t count = n.two ? 2 : 1;
    if constexpr (F == Family::Size) {
      // For a one-argument function v[1] stays 0 and build does not use it.
      std::array<std::uint64_t, 2> v{};
      for (std::size_t k = 0; k < count; ++k) {
        extract_argument(n.names[k], [&] {
          if (!extract_u64(bound[k], v[k])) throw PythonErrorSet{};
        });
      }
      return range_to_py(build<compiler::SizeRange>(I, v[0], v[1], n.two));
    } else if constexpr (F == Family::Value) {
      std::array<double, 2> v{};
      for (std::size_t k = 0; k < count; ++k) {
        extract_argument(n.names[k], [&] {
          if (!extract_real(bound[k], v[k])) throw PythonErrorSet{};
        });
      }
      return range_to_py(build<compiler::ValueRange>(I, v[0], v[1], n.two));
    } else {
      std::array<PyIntOrFloat, 2> v{PyIntOrFloat{std::uint64_t{0}}, PyIntOrFloat{std::uint64_t{0}}};
      for (std::size_t k = 0; k < count; ++k) {
        // All arguments are extracted before the size or value form is chosen, so an unreadable
        // second argument fails whatever the first one is.
        v[k] = extract_argument(n.names[k], [&] { return PyIntOrFloat::extract(bound[k]); });
      }
      // The size form when every argument is exactly an unsigned integer
      // (the second is converted only after the first).
      std::array<std::uint64_t, 2> u{};
      bool all_unsigned = true;
      // Stops at the first argument that is not unsigned. closed(1, 5) gives a size range with
      // ints; closed(-1, 5) and closed(1, 2.5) give value ranges, where the integer arguments
      // become floats too and the partly filled `u` is dropped.
      for (std::size_t k = 0; k < count && all_unsigned; ++k) {
        std::optional<std::uint64_t> x = v[k].to_unsigned();
        if (x) u[k] = *x;
        all_unsigned = x.has_value();
      }
      if (all_unsigned) return range_to_py(build<compiler::SizeRange>(I, u[0], u[1], n.two));
      return range_to_py(build<compiler::ValueRange>(I, v[0].as_float(), v[1].as_float(), n.two));
    }
  });
}

// "closed(lb, ub)\n--\n\n" and the docstring, per family.
struct Docs {
  // Text in the form "name(params)\n--\n\n" is CPython's convention for built-ins: it is exposed
  // as __text_signature__ and left out of __doc__.
  std::array<std::string, 8> generation, submodule;
  Docs() {
    for (std::size_t f = 0; f < 8; ++f) {
      const auto& d = kIntervalFunctionDocs[f];
      generation[f] = std::string(d.name) + "(" + std::string(d.generation_params) + ")\n--\n\n" + std::string(d.doc);
      submodule[f] = std::string(d.name) + "(" + std::string(d.submodule_params) + ")\n--\n\n" + std::string(d.doc);
    }
  }
};
const Docs& docs() {
  // Built on first use and kept in static storage, because the method tables hold c_str() pointers
  // into these strings.
  static const Docs d;
  return d;
}

using Fn = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

template <Family F, std::size_t... I>
std::array<Fn, 8> functions_of(std::index_sequence<I...>) {
  // The pack expands in index order, so element f is the function instantiated for table entry f.
  return {&interval_function<F, I>...};
}

// The method tables live as long as the process: function objects keep
// pointers into them.
template <Family F>
PyMethodDef* method_table() {
  // One table per family, since each instantiation has its own static.
  static std::array<PyMethodDef, 8> table = [] {
    std::array<PyMethodDef, 8> t{};
    const auto fns = functions_of<F>(std::make_index_sequence<8>{});
    for (std::size_t f = 0; f < 8; ++f) {
      const std::string& doc = F == Family::Generation ? docs().generation[f] : docs().submodule[f];
      // PyMethodDef needs a NUL-terminated name; data() provides one because each name views a
      // whole string literal, which a substring would not. The METH flags make Python call through
      // the four-argument signature, so they must match the cast function.
      t[f] = PyMethodDef{kIntervalFunctionDocs[f].name.data(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fns[f])),
                         METH_FASTCALL | METH_KEYWORDS, doc.c_str()};
    }
    return t;
  }();
  return table.data();
}

template <Family F>
void add_all(PyObject* module) {
  PyMethodDef* table = method_table<F>();
  // Passes the address of the table entry itself, not of a copy, since the function object goes on
  // using it.
  for (std::size_t f = 0; f < 8; ++f) module_add_function(module, &table[f]);
}

}  // namespace

PyRef range_to_py(const compiler::SizeRange& range) { return range_dict(range); }
PyRef range_to_py(const compiler::ValueRange& range) { return range_dict(range); }

void add_interval_functions(PyObject* generation, PyObject* value, PyObject* size) {
  // The same eight names go into each module with different results: closed(1, 2) gives int bounds
  // in `generation` and `size` but float bounds in `value`.
  add_all<Family::Generation>(generation);
  add_all<Family::Value>(value);
  add_all<Family::Size>(size);
}

}  // namespace corvane::python
