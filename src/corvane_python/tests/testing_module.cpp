// _corvane_testing: a test-only extension module that drives the binding
// layer from pytest (python/tests/test_module.py). It adds nothing to the
// public module; each function exercises one path of the entry guard,
// argument extraction, type creation, module registration or OnceCell.
#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/gil.h"
#include "corvane_python/binding/module_registry.h"
#include "corvane_python/binding/type_check.h"
#include "corvane_python/binding/type_spec.h"
#include "corvane_python/errors/entry_guard.h"
#include "support/internal_error.h"

namespace corvane::python {

// The capture and conversion entries (testing_convert.cpp).
int add_convert_testing_entries(PyObject* module);
// The test classes of the class layer (testing_classes.cpp).
int add_class_testing_entries(PyObject* module);
// The coded-error entries (testing_raise.cpp).
int add_raise_testing_entries(PyObject* module);
// The numeric buffer bridge entry (testing_numeric.cpp).
int add_numeric_testing_entries(PyObject* module);
// Defined elsewhere like its neighbours; exec_testing calls it between the numeric and the
// instance-data entries and hands its result to check_status.
int add_generation_testing_entries(PyObject* module);
// The instance-data reader entries (testing_instance_data.cpp).
int add_instance_data_testing_entries(PyObject* module);
// The evaluation tool entry (testing_eval.cpp).
int add_eval_testing_entries(PyObject* module);
// The compilation entry, forwarded to the main module (testing_compile.cpp).
int add_compile_testing_entries(PyObject* module);
// The subscript item entries (testing_subscripts.cpp).
int add_subscript_testing_entries(PyObject* module);
// The writer's failures (testing_protobuf.cpp).
int add_protobuf_testing_entries(PyObject* module);
// The road through the e-graph and this module's expression API
// (testing_egraph.cpp).
int add_egraph_testing_entries(PyObject* module);
// The LaTeX engine switch, forwarded to the main module (testing_latex.cpp).
int add_latex_testing_entries(PyObject* module);

namespace {

// Per-module state, allocated zeroed by the interpreter, so counter_type is null until
// exec_testing stores a strong reference there. traverse_testing and clear_testing must cover
// every owned reference added here.
struct TestingState {
  PyObject* counter_type;
};

// Counters alive in the whole process, shared by all instances of the module. make_counter and
// counter_add count up, counter_dealloc counts down, so a new way to create a Counter must count
// up too or the balance drifts.
std::atomic<long> live_counters{0};

// The module must have been created from testing_module: the state pointer is dereferenced without
// a null check.
TestingState& testing_state(PyObject* module) { return *static_cast<TestingState*>(PyModule_GetState(module)); }

// Copies the text out, so the result does not depend on the Python object's lifetime. An argument
// that is neither bytes nor str, or a str with lone surrogates, leaves a Python exception set and
// throws PythonErrorSet; callers therefore run it inside guard.
std::string utf8(PyObject* text) {
  // bytes are taken as they are, to build messages that are not UTF-8.
  if (PyBytes_Check(text)) return std::string(PyBytes_AS_STRING(text), static_cast<std::size_t>(PyBytes_GET_SIZE(text)));
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text, &size);
  if (data == nullptr) throw PythonErrorSet{};
  return std::string(data, static_cast<std::size_t>(size));
}

using Fastcall = PyObject* (*)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*);

// The bound arguments as a dict of the parameters that received a value,
// plus "*args" for extra positional arguments.
template <std::size_t N>
PyRef bound_as_dict(const Signature<N>& signature, const BoundArgs<N>& bound) {
  PyRef result = check(PyDict_New());
  for (std::size_t i = 0; i < N; ++i) {
    // A null entry is a parameter that got no value. It is left out rather than shown as None, so
    // a test can tell an omitted argument from an explicit None.
    if (bound[i] == nullptr) continue;
    std::string name(signature.params[i].name);
    check_status(PyDict_SetItemString(result.get(), name.c_str(), bound[i]));
  }
  // With varargs the "*args" key is present even when no extra arguments came; it then holds an
  // empty tuple.
  if (signature.varargs) {
    PyRef extra = check(PyTuple_New(static_cast<Py_ssize_t>(bound.extra.size())));
    for (std::size_t i = 0; i < bound.extra.size(); ++i) {
      // PyTuple_SET_ITEM steals a reference, while the bound arguments are only borrowed from the
      // caller, so a new reference is made and released into the tuple.
      PyTuple_SET_ITEM(extra.get(), static_cast<Py_ssize_t>(i), PyRef::new_ref(bound.extra[i]).release());
    }
    check_status(PyDict_SetItemString(result.get(), "*args", extra.get()));
  }
  return result;
}

// The signature is a template argument, so each one yields its own plain C function for the method
// table, which has no room for per-function data. This needs signatures with static storage, as
// the constants below have.
template <const auto& Sig>
PyObject* bind_entry(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] { return bound_as_dict(Sig, Sig.bind(CallArgs{args, nargs, kwnames})); });
}

// When only a, b and d receive values, as in mixed(1, 2, d=4), bound_as_dict returns {"a": 1, "b":
// 2, "d": 4}; c and e do not appear.
constexpr Signature<5> kMixed{"mixed",
                              {required("a"), required("b"), optional("c"), keyword_only("d", true),
                               keyword_only("e")}};
constexpr Signature<3> kPositionalOnly{
    "posonly",
    {required("a", ParamKind::PositionalOnly), optional("b", ParamKind::PositionalOnly), optional("c")}};
constexpr Signature<2> kVarargs{"Holder.varargs", {required("operand"), keyword_only("axis")}, true};
// With N = 0 the loop in bound_as_dict never runs, so an accepted call returns an empty dict.
constexpr Signature<0> kNothing{"nothing", {}};
constexpr Signature<1> kOne{"one", {required("x")}};
constexpr Signature<4> kThreeRequired{"three", {required("a"), required("b"), required("c"), keyword_only("k", true)}};
// A required parameter after an optional one: a programming error.
constexpr Signature<2> kMalformed{"malformed", {optional("a"), required("b")}};

// The message is converted inside the guarded lambda, so a bad argument surfaces as its own Python
// exception instead of the InternalError. Bytes that are not UTF-8 reach the error message
// unchanged.
PyObject* raise_internal(PyObject*, PyObject* arg) {
  return guard([&]() -> PyRef { throw InternalError(utf8(arg)); });
}
PyObject* raise_std(PyObject*, PyObject* arg) {
  return guard([&]() -> PyRef { throw std::out_of_range(utf8(arg)); });
}
// An int does not derive from std::exception, so only a catch-all handler can take it.
PyObject* raise_unknown(PyObject*, PyObject*) {
  return guard([]() -> PyRef { throw 42; });
}
PyObject* raise_bad_alloc(PyObject*, PyObject*) {
  return guard([]() -> PyRef { throw std::bad_alloc(); });
}
// The usual protocol of this layer: set the Python exception first, then throw PythonErrorSet,
// which carries no message itself and only says that one is pending.
PyObject* raise_pending(PyObject*, PyObject* arg) {
  return guard([&]() -> PyRef {
    PyErr_SetObject(PyExc_ValueError, arg);
    throw PythonErrorSet{};
  });
}
// The lambda returns a raw pointer, not a PyRef, so guard receives null with neither a C++
// exception nor a pending Python one.
PyObject* return_null(PyObject*, PyObject*) {
  return guard([]() -> PyObject* { return nullptr; });
}
// Breaks the protocol on purpose: PythonErrorSet is thrown while no Python exception is pending.
PyObject* signal_without_error(PyObject*, PyObject*) {
  return guard([]() -> PyRef { throw PythonErrorSet{}; });
}
// The C++ exception reaches guard while a KeyError is already pending, so guard meets two errors
// at once.
PyObject* internal_while_pending(PyObject*, PyObject* arg) {
  return guard([&]() -> PyRef {
    PyErr_SetObject(PyExc_KeyError, arg);
    throw InternalError("lost track of a key");
  });
}

// cast_list(items): the class check of one argument.
constexpr Signature<1> kCastList{"cast_list", {required("items")}};
PyObject* cast_list(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    auto bound = kCastList.bind(CallArgs{args, nargs, kwnames});
    // The class check runs inside extract_argument so that its failure is handled as one of the
    // argument `items`. On success the very same list is returned, with a new reference because
    // the bound one is borrowed.
    PyObject* items = extract_argument("items", [&] { return downcast(bound[0], &PyList_Type); });
    return PyRef::new_ref(items);
  });
}

// raise_in_argument(name, exception): raises `exception` as the failure of
// converting the argument `name`.
constexpr Signature<2> kRaiseInArgument{"raise_in_argument", {required("name"), required("exception")}};
PyObject* raise_in_argument(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    auto bound = kRaiseInArgument.bind(CallArgs{args, nargs, kwnames});
    std::string name = utf8(bound[0]);
    return extract_argument(name, [&]() -> PyRef {
      // The class comes from the instance, so the given object itself becomes the pending
      // exception. If it is not an exception instance, Python sets SystemError instead.
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(bound[1])), bound[1]);
      throw PythonErrorSet{};
    });
  });
}

// module_add(module, name, value): the registration primitive.
constexpr Signature<3> kModuleAdd{"module_add", {required("module"), required("name"), required("value")}};
PyObject* module_add_entry(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    auto bound = kModuleAdd.bind(CallArgs{args, nargs, kwnames});
    module_add(bound[0], utf8(bound[1]), bound[2]);
    return PyRef::new_ref(Py_None);
  });
}

// module_add_function(module): adds `whoami`, a function that returns the
// self it receives (None for the null self of an unbound function);
// module_add_submodule(module, submodule).
PyObject* whoami(PyObject* self, PyObject*) { return Py_NewRef(self != nullptr ? self : Py_None); }
// Function objects keep a pointer to their PyMethodDef, so this must have static storage. The "--"
// line in the docstring lets Python split off the text signature "()".
PyMethodDef whoami_def = {"whoami", &whoami, METH_NOARGS, "whoami()\n--\n\nThe self the function receives."};
PyObject* module_add_function_entry(PyObject*, PyObject* module) {
  return guard([&] {
    module_add_function(module, &whoami_def);
    return PyRef::new_ref(Py_None);
  });
}
constexpr Signature<2> kModuleAddSubmodule{"module_add_submodule", {required("module"), required("submodule")}};
PyObject* module_add_submodule_entry(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    auto bound = kModuleAddSubmodule.bind(CallArgs{args, nargs, kwnames});
    module_add_submodule(bound[0], bound[1]);
    return PyRef::new_ref(Py_None);
  });
}

// Counter: a class built from a spec holding a C++ vector.
using Counts = std::vector<long>;

// Returns a new Counter with the amount appended to a copy of the counts; self stays unchanged.
// For `3 + counter` Python calls this slot with the int as self, and converting the Counter to a
// long then fails with TypeError before self is read as Counts, so the conversion must stay first.
PyObject* counter_add(PyObject* self, PyObject* other) {
  return guard([&]() -> PyRef {
    long amount = PyLong_AsLong(other);
    // -1 is both a legal value and the error mark of PyLong_AsLong, so the pending exception
    // decides. A real -1 passes on to the InternalError below.
    if (amount == -1 && PyErr_Occurred()) throw PythonErrorSet{};
    if (amount < 0) throw InternalError("negative amount");
    Counts counts = native_value<Counts>(self);
    counts.push_back(amount);
    live_counters.fetch_add(1);
    return new_native(Py_TYPE(self), std::move(counts));
  });
}
// Length slots report failure as -1, hence guard_or. Three counts give 3; a fourth makes the call
// throw, which drives the error path of a slot that does not return an object.
Py_ssize_t counter_length(PyObject* self) {
  return guard_or<Py_ssize_t>(-1, [&] {
    const Counts& counts = native_value<Counts>(self);
    if (counts.size() > 3) throw std::length_error("too many counts to measure");
    return static_cast<Py_ssize_t>(counts.size());
  });
}
PyObject* counter_item(PyObject* self, PyObject* key) {
  return guard([&] {
    Py_ssize_t index = PyLong_AsSsize_t(key);
    if (index == -1 && PyErr_Occurred()) throw PythonErrorSet{};
    const Counts& counts = native_value<Counts>(self);
    // Negative indices do not count from the end. With two counts, keys 0 and 1 are found, while 2
    // and -1 raise KeyError carrying the original key.
    if (index < 0 || static_cast<std::size_t>(index) >= counts.size()) {
      PyErr_SetObject(PyExc_KeyError, key);
      throw PythonErrorSet{};
    }
    return check(PyLong_FromLong(counts[static_cast<std::size_t>(index)]));
  });
}
void counter_dealloc(PyObject* self) {
  live_counters.fetch_sub(1);
  native_dealloc<Counts>(self);
}

// As a module-level function it receives the module as its first argument, which is how it reaches
// this module's own Counter type.
PyObject* make_counter(PyObject* module, PyObject*) {
  return guard([&] {
    live_counters.fetch_add(1);
    auto* type = reinterpret_cast<PyTypeObject*>(testing_state(module).counter_type);
    return new_native(type, Counts{});
  });
}
PyObject* live_counter_count(PyObject*, PyObject*) {
  return guard([] { return check(PyLong_FromLong(live_counters.load())); });
}

// A TypeSpec that names one slot twice.
PyObject* duplicate_slot(PyObject* module, PyObject*) {
  return guard([&] {
    return TypeSpec("_corvane_testing.Broken", sizeof(PyObject))
        .slot(Py_nb_add, &counter_add)
        .slot(Py_nb_add, &counter_add)
        .create(module);
  });
}

// OnceCell: a value computed once while concurrent callers wait without
// the interpreter lock.
OnceCell<long> once_cell;
// Counts how often the initialiser ran, not how often once_value was called. If the cell
// initialises once, every caller gets (7, 1), including those that arrived during the sleep.
std::atomic<long> once_inits{0};
PyObject* once_value(PyObject*, PyObject*) {
  return guard([] {
    long value = once_cell.get_or_init([] {
      once_inits.fetch_add(1);
      // Let other threads reach the cell while this one initialises it.
      ScopedGilRelease released;
      // `released` lives until the lambda ends, so the interpreter lock is held again before
      // get_or_init goes on. No Python API may be called while it is in scope.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return 7L;
    });
    return check(Py_BuildValue("(ll)", value, once_inits.load()));
  });
}
OnceCell<long> retry_cell;
std::atomic<long> retry_attempts{0};
PyObject* once_retry(PyObject*, PyObject*) {
  return guard([] {
    long value = retry_cell.get_or_init([]() -> long {
      // fetch_add returns the old count: the first call sees 0 and throws, the next sees 1 and
      // yields 11, giving (11, 2) if the cell stays empty after a failure. The count is never
      // reset, so the failure happens once per process.
      if (retry_attempts.fetch_add(1) == 0) throw InternalError("first attempt fails");
      return 11;
    });
    return check(Py_BuildValue("(ll)", value, retry_attempts.load()));
  });
}
OnceCell<long> recursive_cell;
PyObject* once_recursive(PyObject*, PyObject*) {
  return guard([] {
    // The inner call reaches the cell while its own initialiser is still running on the same
    // thread, where plain waiting would never end.
    long value = recursive_cell.get_or_init([] { return recursive_cell.get_or_init([] { return 1L; }); });
    return check(PyLong_FromLong(value));
  });
}

// Deliberate leaks, for the self-check of the leak pass (make refleak): one
// reference to the argument per call, never released, and `n` bytes from
// Python's allocator per call, never freed.
PyObject* leak_reference(PyObject*, PyObject* object) {
  Py_INCREF(object);
  Py_RETURN_NONE;
}
PyObject* leak_bytes(PyObject*, PyObject* size) {
  return guard([&] {
    const Py_ssize_t n = PyLong_AsSsize_t(size);
    if (n == -1 && PyErr_Occurred()) throw PythonErrorSet{};
    // Sizes of zero or less become 1, so each successful call leaks something; a negative size
    // cast to size_t would ask for a huge block. The pointer is dropped on purpose.
    if (PyMem_Malloc(static_cast<std::size_t>(n > 0 ? n : 1)) == nullptr) throw std::bad_alloc();
    return PyRef::new_ref(Py_None);
  });
}

// The flags make the interpreter pass an argument array, a count and a keyword-name tuple, so the
// function must have the Fastcall shape. The step through void (*)() avoids the compiler's warning
// about casting between unlike function types.
#define FASTCALL(name, function) \
  {name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)), METH_FASTCALL | METH_KEYWORDS, nullptr}

// Each flag must match the C signature behind it, since the casts and the table hide a mismatch
// from the compiler. The null entry ends the table.
PyMethodDef testing_methods[] = {
    FASTCALL("mixed", &bind_entry<kMixed>),
    FASTCALL("posonly", &bind_entry<kPositionalOnly>),
    FASTCALL("varargs", &bind_entry<kVarargs>),
    FASTCALL("nothing", &bind_entry<kNothing>),
    FASTCALL("one", &bind_entry<kOne>),
    FASTCALL("three", &bind_entry<kThreeRequired>),
    FASTCALL("malformed", &bind_entry<kMalformed>),
    FASTCALL("cast_list", &cast_list),
    FASTCALL("raise_in_argument", &raise_in_argument),
    FASTCALL("module_add", &module_add_entry),
    FASTCALL("module_add_submodule", &module_add_submodule_entry),
    {"module_add_function", &module_add_function_entry, METH_O, nullptr},
    {"raise_internal", &raise_internal, METH_O, nullptr},
    {"raise_std", &raise_std, METH_O, nullptr},
    {"raise_unknown", &raise_unknown, METH_NOARGS, nullptr},
    {"raise_bad_alloc", &raise_bad_alloc, METH_NOARGS, nullptr},
    {"raise_pending", &raise_pending, METH_O, nullptr},
    {"return_null", &return_null, METH_NOARGS, nullptr},
    {"signal_without_error", &signal_without_error, METH_NOARGS, nullptr},
    {"internal_while_pending", &internal_while_pending, METH_O, nullptr},
    {"make_counter", &make_counter, METH_NOARGS, nullptr},
    {"live_counter_count", &live_counter_count, METH_NOARGS, nullptr},
    {"duplicate_slot", &duplicate_slot, METH_NOARGS, nullptr},
    {"once_value", &once_value, METH_NOARGS, nullptr},
    {"once_retry", &once_retry, METH_NOARGS, nullptr},
    {"once_recursive", &once_recursive, METH_NOARGS, nullptr},
    {"leak_reference", &leak_reference, METH_O, nullptr},
    {"leak_bytes", &leak_bytes, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Runs once for each module object created and builds a separate Counter type for it. A failing
// step skips the rest and returns -1, which makes the import fail.
int exec_testing(PyObject* module) {
  return guard_or(-1, [&] {
    // The instance size must fit the same Counts payload that new_native, native_value and
    // native_dealloc are instantiated with.
    PyRef type = TypeSpec("_corvane_testing.Counter", sizeof(NativeObject<Counts>))
                     .doc("A list of counts, for tests of the binding layer.")
                     .slot(Py_tp_dealloc, &counter_dealloc)
                     .slot(Py_nb_add, &counter_add)
                     .slot(Py_mp_length, &counter_length)
                     .slot(Py_mp_subscript, &counter_item)
                     .create(module);
    // The copy's reference is given to the module state while `type` keeps its own for the next
    // line. PyModule_AddObjectRef takes a further one and steals nothing.
    testing_state(module).counter_type = PyRef(type).release();
    check_status(PyModule_AddObjectRef(module, "Counter", type.get()));
    check_status(add_convert_testing_entries(module));
    check_status(add_class_testing_entries(module));
    check_status(add_raise_testing_entries(module));
    check_status(add_numeric_testing_entries(module));
    check_status(add_generation_testing_entries(module));
    check_status(add_instance_data_testing_entries(module));
    check_status(add_eval_testing_entries(module));
    check_status(add_compile_testing_entries(module));
    check_status(add_subscript_testing_entries(module));
    check_status(add_protobuf_testing_entries(module));
    check_status(add_egraph_testing_entries(module));
    check_status(add_latex_testing_entries(module));
    return 0;
  });
}

// Shows the collector the state's reference, so that cycles through Counter can be found. Py_VISIT
// skips null, which covers a module whose exec step has not stored the type yet.
int traverse_testing(PyObject* module, visitproc visit, void* arg) {
  Py_VISIT(testing_state(module).counter_type);
  return 0;
}
int clear_testing(PyObject* module) {
  Py_CLEAR(testing_state(module).counter_type);
  return 0;
}
// Py_CLEAR nulls the field, so freeing after the collector has already cleared the module does not
// release the type twice.
void free_testing(void* module) { clear_testing(static_cast<PyObject*>(module)); }

PyModuleDef_Slot testing_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_testing)},
    {0, nullptr},
};

// The positive state size gives every module object its own TestingState. The definition must have
// static storage because modules keep pointing to it.
PyModuleDef testing_module = {
    PyModuleDef_HEAD_INIT, "_corvane_testing", "Test-only hooks into the binding layer.", sizeof(TestingState),
    testing_methods,       testing_slots,      &traverse_testing,                         &clear_testing,
    &free_testing,
};

}  // namespace
}  // namespace corvane::python

// Returns the definition, not a module: the import machinery then creates the module and runs the
// exec slot. The name must be PyInit_ followed by the module name, whose leading underscore causes
// the double one.
PyMODINIT_FUNC PyInit__corvane_testing(void) { return PyModuleDef_Init(&corvane::python::testing_module); }
