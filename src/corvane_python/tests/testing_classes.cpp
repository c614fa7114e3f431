// _corvane_testing classes built on the class layer (python/tests/
// test_classes.py): frozen, borrow-tracked, mapping, enumeration-style and
// a PyProtocol subclass.
#include <string>

#include "corvane_python/binding/py_class.h"
#include "corvane_python/decorator/decorated_problem_class.h"
#include "corvane_python/errors/entry_guard.h"

namespace corvane::python {
namespace {

// Frozen(obj): a frozen value, constructible, subscriptable without being a
// mapping (so it also answers the sequence item protocol).
PyClass& frozen_class();

// The type argument is ignored: the instance is made from frozen_class() and holds the converted C
// long, not obj itself. As throughout these entries, PythonErrorSet is thrown only once a Python
// exception is set, and guard stands between that throw and the interpreter.
PyObject* frozen_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  return guard([&] {
    PyObject* obj = nullptr;
    static const char* names[] = {"obj", nullptr};
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:Frozen", const_cast<char**>(names), &obj)) throw PythonErrorSet{};
    long v = PyLong_AsLong(obj);
    // -1 is also a valid value, so the error indicator decides: Frozen(-1) is made, while
    // Frozen("a") fails in PyLong_AsLong.
    if (v == -1 && PyErr_Occurred()) throw PythonErrorSet{};
    return into_pyobject(frozen_class(), v);
  });
}
PyObject* frozen_value(PyObject* self, PyObject*) {
  return guard([&] {
    BorrowHolder holder;
    return check(PyLong_FromLong(extract_frozen<long>(frozen_class(), self, holder)));
  });
}
// Adds the stored value to the key, with the key as left operand: Frozen(3)[4] gives 7. The key
// need not be an int; whatever can be added to one works, and otherwise the TypeError of the
// addition is raised.
PyObject* frozen_subscript(PyObject* self, PyObject* key) {
  return guard([&] {
    BorrowHolder holder;
    long v = extract_frozen<long>(frozen_class(), self, holder);
    return check(PyNumber_Add(key, PyRef::steal(PyLong_FromLong(v)).get()));
  });
}
// The part of the docstring up to "--" and the blank line is the signature, which CPython splits
// off as __text_signature__.
PyMethodDef frozen_methods[] = {{"value", &frozen_value, METH_NOARGS, "value($self)\n--\n\nThe value."}, {nullptr, nullptr, 0, nullptr}};
PyType_Slot frozen_slots[] = {{Py_tp_new, reinterpret_cast<void*>(&frozen_new)},
                              {Py_mp_subscript, reinterpret_cast<void*>(&frozen_subscript)},
                              {0, nullptr}};
MethodBlock frozen_block{frozen_methods, nullptr, frozen_slots};
// The class is a function-local static, built on the first call, so the functions above and the
// registration below can use it regardless of initialisation order.
PyClass& frozen_class() {
  static PyClass cls([] {
    auto d = describe<long>("corvane.Frozen", "Frozen", "Frozen(obj)\n--\n\nA frozen test value.", Borrow::Frozen);
    return d;
  }());
  return cls;
}
// Runs while the library loads and ties the methods and slots to the class. It stands after the
// block because objects of one source file are initialised from top to bottom.
const RegisterBlock frozen_registration(frozen_class(), frozen_block);

// Tracked: borrow-tracked, not constructible from Python.
PyClass& tracked_class();

PyObject* tracked_read(PyObject* self, PyObject* callback) {
  return guard([&] {
    // The holder outlives the callback, so the borrow is still held while Python code runs. The
    // value itself is not needed, hence the discarded result.
    BorrowHolder holder;
    (void)extract_ref<std::string>(tracked_class(), self, holder);
    return check(PyObject_CallOneArg(callback, self));
  });
}
// The text is changed before the callback runs, so "ab" is already "ab!" by then and stays so even
// if the callback raises.
PyObject* tracked_write(PyObject* self, PyObject* callback) {
  return guard([&] {
    BorrowHolder holder;
    std::string& value = extract_mut<std::string>(tracked_class(), self, holder);
    value += "!";
    return check(PyObject_CallOneArg(callback, self));
  });
}
PyObject* tracked_text(PyObject* self, PyObject*) {
  return guard([&] {
    BorrowHolder holder;
    // The reference is used only while the holder is in scope; the Python string is a copy.
    // Passing the size keeps embedded null characters.
    const std::string& v = extract_ref<std::string>(tracked_class(), self, holder);
    return check(PyUnicode_FromStringAndSize(v.data(), static_cast<Py_ssize_t>(v.size())));
  });
}
// The raw flag: -1 for the exclusive borrow.
PyObject* tracked_flag(PyObject* self, PyObject*) {
  // Reads the flag after a class check only and takes no borrow, so that a callback of read or
  // write can look at it without changing what it sees.
  return guard([&] {
    auto* o = reinterpret_cast<TrackedObject<std::string>*>(downcast(tracked_class(), self));
    return check(PyLong_FromLongLong(static_cast<long long>(o->borrow_flag.load())));
  });
}
PyMethodDef tracked_methods[] = {
    {"read", &tracked_read, METH_O, "read($self, callback)\n--\n\nCalls callback(self) under a shared borrow."},
    {"write", &tracked_write, METH_O, "write($self, callback)\n--\n\nCalls callback(self) under an exclusive borrow."},
    {nullptr, nullptr, 0, nullptr}};
MethodBlock tracked_block{tracked_methods, nullptr, nullptr};
// A second block of the same class.
PyMethodDef tracked_more_methods[] = {{"text", &tracked_text, METH_NOARGS, nullptr},
                                      {"flag", &tracked_flag, METH_NOARGS, nullptr},
                                      {nullptr, nullptr, 0, nullptr}};
// Kept apart from tracked_block so that one class collects its methods from two registrations.
MethodBlock tracked_more_block{tracked_more_methods, nullptr, nullptr};
PyClass& tracked_class() {
  static PyClass cls(describe<std::string>("corvane.Tracked", "Tracked", "A borrow-tracked test value.", Borrow::Tracked));
  return cls;
}
const RegisterBlock tracked_registration(tracked_class(), tracked_block);
const RegisterBlock tracked_more_registration(tracked_class(), tracked_more_block);

// Table: a borrow-tracked mapping class.
PyClass& table_class();
// Multiplies the key by the stored factor: with factor 3, table[4] gives 12 and table["ab"] gives
// "ababab".
PyObject* table_subscript(PyObject* self, PyObject* key) {
  return guard([&] {
    BorrowHolder holder;
    long factor = extract_ref<long>(table_class(), self, holder);
    return check(PyNumber_Multiply(key, PyRef::steal(PyLong_FromLong(factor)).get()));
  });
}
PyType_Slot table_slots[] = {{Py_mp_subscript, reinterpret_cast<void*>(&table_subscript)}, {0, nullptr}};
MethodBlock table_block{nullptr, nullptr, table_slots};
PyClass& table_class() {
  static PyClass cls([] {
    auto d = describe<long>("corvane.Table", "Table", "A mapping test class.", Borrow::Tracked);
    // This flag is the difference from Frozen, which fills the same subscript slot without being
    // declared a mapping.
    d.mapping = true;
    return d;
  }());
  return cls;
}
const RegisterBlock table_registration(table_class(), table_block);

// Color: an enumeration-style frozen class whose members are class
// attributes made while the type is being set up.
PyClass& color_class();
// Only zero reads as RED; every other value reads as GREEN. The two attributes below make just 0
// and 1, so a new member needs its own case here.
PyObject* color_repr(PyObject* self) {
  return guard([&] {
    BorrowHolder holder;
    long v = extract_frozen<long>(color_class(), self, holder);
    return check(PyUnicode_FromString(v == 0 ? "Color.RED" : "Color.GREEN"));
  });
}
PyObject* color_int(PyObject* self) {
  return guard([&] {
    BorrowHolder holder;
    return check(PyLong_FromLong(extract_frozen<long>(color_class(), self, holder)));
  });
}
PyType_Slot color_slots[] = {{Py_tp_repr, reinterpret_cast<void*>(&color_repr)},
                             {Py_nb_int, reinterpret_cast<void*>(&color_int)},
                             {0, nullptr}};
// Each maker calls color_class() again, so it must not run before that function's static is
// complete: entering a static's initialiser again from within itself is undefined behaviour. The
// description therefore stores the makers and does not call them.
const ClassAttribute color_attributes[] = {
    {"RED", [](PyTypeObject*) { return into_pyobject(color_class(), 0L); }},
    {"GREEN", [](PyTypeObject*) { return into_pyobject(color_class(), 1L); }},
};
PyClass& color_class() {
  static PyClass cls([] {
    auto d = describe<long>("corvane.Color", "Color", "An enumeration test class.", Borrow::Frozen);
    // The slots go straight into the description, so this class needs no method block and no
    // registration at load.
    d.fixed.slots = color_slots;
    d.attributes = color_attributes;
    return d;
  }());
  return cls;
}

// Broken: a class attribute that cannot be made.
PyClass& broken_class();
const ClassAttribute broken_attributes[] = {
    {"BAD", [](PyTypeObject*) -> PyRef {
       // The exception is set before the throw, since PythonErrorSet itself carries no message.
       PyErr_SetString(PyExc_ValueError, "no member");
       throw PythonErrorSet{};
     }},
};
// Nothing registers this class at load, so it is first built when a test asks for it through
// class_object or downcast_broken.
PyClass& broken_class() {
  static PyClass cls([] {
    auto d = describe<long>("corvane.Broken", "Broken", nullptr, Borrow::Frozen);
    d.attributes = broken_attributes;
    return d;
  }());
  return cls;
}

// Decorated: a tracked subclass of PyProtocol sharing its base's flag.
struct DecoratedValue {
  long n = 0;
};
PyClass& decorated_class() {
  static PyClass cls([] {
    // Written out by hand instead of through describe: the object size and the deallocator must
    // both name DecoratedValue, or instances would be allocated and destroyed as different types.
    ClassDescription d{"corvane.Decorated", "Decorated", " A test subclass of PyProtocol.", Borrow::Tracked,
                       static_cast<int>(sizeof(TrackedObject<DecoratedValue>)), &tracked_dealloc<DecoratedValue>};
    // The base is given as a function, so py_protocol_class() is reached when the base is asked
    // for and not while this description is filled in.
    d.base = []() -> PyClass* { return &py_protocol_class(); };
    return d;
  }());
  return cls;
}

// The only way here to get a Tracked. The text is copied with its explicit length, and an argument
// that is not a str fails in the UTF-8 call.
PyObject* make_tracked(PyObject*, PyObject* text) {
  return guard([&] {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text, &size);
    if (data == nullptr) throw PythonErrorSet{};
    return into_pyobject(tracked_class(), std::string(data, static_cast<std::size_t>(size)));
  });
}
PyObject* make_table(PyObject*, PyObject* factor) {
  return guard([&] {
    long f = PyLong_AsLong(factor);
    // A factor of -1 is accepted, for the same reason as in frozen_new.
    if (f == -1 && PyErr_Occurred()) throw PythonErrorSet{};
    return into_pyobject(table_class(), f);
  });
}
PyObject* make_decorated(PyObject*, PyObject*) {
  return guard([&] { return into_pyobject(decorated_class(), DecoratedValue{1}); });
}
// decorated_problem(): an instance of DecoratedProblem, which Python
// cannot make.
PyObject* decorated_problem(PyObject*, PyObject*) {
  return guard([&] { return new_decorated_problem(); });
}
// hand_back(obj): into_pyobject of an existing object.
PyObject* hand_back(PyObject*, PyObject* obj) {
  // The argument must already be a Frozen, as downcast checks it first; no long is read and no new
  // value is built.
  return guard([&] { return into_pyobject(frozen_class(), PyBorrowed(downcast(frozen_class(), obj))); });
}
// downcast_broken(obj): a class check against a class whose type object
// cannot be made.
PyObject* downcast_broken(PyObject*, PyObject* obj) {
  return guard([&] { return PyRef::new_ref(downcast(broken_class(), obj)); });
}
// class_object(name): the type object of a test class, made on request.
PyObject* class_object(PyObject*, PyObject* name) {
  return guard([&] {
    std::string n = PyUnicode_AsUTF8(name) ? PyUnicode_AsUTF8(name) : "";
    if (PyErr_Occurred()) throw PythonErrorSet{};
    // A name that matches none of the six, such as "Other", selects the PyProtocol class and
    // raises no error.
    PyClass* cls = n == "Frozen"    ? &frozen_class()
                   : n == "Tracked" ? &tracked_class()
                   : n == "Table"   ? &table_class()
                   : n == "Color"   ? &color_class()
                   : n == "Broken"  ? &broken_class()
                   : n == "Decorated" ? &decorated_class()
                                      : &py_protocol_class();
    return PyRef::new_ref(reinterpret_cast<PyObject*>(cls->type_object()));
  });
}

// Must have static storage: the function objects made from the table keep pointers to its entries.
PyMethodDef class_methods[] = {
    {"make_tracked", &make_tracked, METH_O, nullptr},
    {"make_table", &make_table, METH_O, nullptr},
    {"make_decorated", &make_decorated, METH_NOARGS, nullptr},
    {"decorated_problem", &decorated_problem, METH_NOARGS, nullptr},
    {"hand_back", &hand_back, METH_O, nullptr},
    {"class_object", &class_object, METH_O, nullptr},
    {"downcast_broken", &downcast_broken, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Returns 0, or -1 with an exception set, as PyModule_AddFunctions does.
int add_class_testing_entries(PyObject* module) { return PyModule_AddFunctions(module, class_methods); }

}  // namespace corvane::python
