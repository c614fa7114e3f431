// The class layer: native type objects created lazily from a fixed class
// description plus the method blocks registered for the class at load
// time, instances that own a native value (and, for borrow-tracked
// classes, a borrow flag), and the five glue operations between values and
// Python objects: into_pyobject, extract_ref, extract_mut, extract_frozen
// and downcast.
//
// Instance layout: the object header; for a borrow-tracked class the borrow
// flag, then the value; for a frozen class the value alone. The flag comes
// first so that a subclass (DecoratedProblem over PyProtocol) shares the
// flag of its base part at the same offset.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "corvane_python/binding/gil.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/type_check.h"
#include "corvane_python/binding/type_spec.h"

namespace corvane::python {

// The borrow flag: 0 free, n > 0 shared borrows, all ones exclusive.
using BorrowFlag = std::atomic<std::uint64_t>;
inline constexpr std::uint64_t kExclusiveBorrow = ~std::uint64_t{0};

template <class T>
struct TrackedObject {
  PyObject_HEAD
  BorrowFlag borrow_flag;
  T value;
};

// PyProtocol's instances: the flag alone.
struct ProtocolObject {
  PyObject_HEAD
  BorrowFlag borrow_flag;
};

// One block of members and protocol operations of a class. Tables are
// null-terminated ({nullptr} / {0, nullptr}) or absent, and static.
struct MethodBlock {
  PyMethodDef* methods = nullptr;
  PyGetSetDef* getsets = nullptr;
  PyType_Slot* slots = nullptr;
  MethodBlock* next = nullptr;
};

enum class Borrow : std::uint8_t { Frozen, Tracked };

class PyClass;

// A class attribute whose value is made once the type exists (the members
// of the enumeration classes, instances of the class itself).
struct ClassAttribute {
  const char* name;
  PyRef (*make)(PyTypeObject* type);
};

struct ClassDescription {
  // "corvane.Name"; PyProtocol, which belongs to no module, is
  // "builtins.PyProtocol", so that Python shows it as plain "PyProtocol".
  const char* type_name;
  const char* class_name;  // "Name"
  const char* doc;         // text-signature header and text, or null
  Borrow borrow;
  int basicsize;
  void (*dealloc)(PyObject*);
  bool subclassable = false;
  bool mapping = false;
  PyClass* (*base)() = nullptr;  // null: object
  MethodBlock fixed{};
  std::span<const ClassAttribute> attributes{};
};

class PyClass {
 public:
  explicit PyClass(ClassDescription description) : description_(description) {}
  PyClass(const PyClass&) = delete;
  PyClass& operator=(const PyClass&) = delete;

  const ClassDescription& description() const { return description_; }

  // Pushes a block onto the class's list with one compare-and-swap; for
  // load-time registration (see RegisterBlock).
  void register_block(MethodBlock* block) noexcept;

  // The class's type object, created on the first request. Failure:
  // RuntimeError "An error occurred while initializing class <Name>" with
  // the underlying error as its cause (PythonErrorSet). A request from the
  // thread that is creating the class attributes gets the type at once.
  PyTypeObject* type_object();

 private:
  PyRef create_type();
  void set_class_attributes(PyTypeObject* type);

  ClassDescription description_;
  std::atomic<MethodBlock*> blocks_{nullptr};
  OnceCell<PyObject*> type_;
  // Kept for the life of the type, which points into them.
  std::vector<PyMethodDef> methods_;
  std::vector<PyGetSetDef> getsets_;
  // The class-attribute step: done once; the threads inside it.
  bool attributes_set_ = false;
  std::vector<std::thread::id> attribute_threads_;
};

// A static instance registers its block while the module's code loads.
struct RegisterBlock {
  RegisterBlock(PyClass& cls, MethodBlock& block) noexcept { cls.register_block(&block); }
};

// The borrow a wrapper call keeps for one argument (or self), released at
// the end of the call on every path, or when the holder takes another.
class BorrowHolder {
 public:
  BorrowHolder() = default;
  BorrowHolder(const BorrowHolder&) = delete;
  BorrowHolder& operator=(const BorrowHolder&) = delete;
  ~BorrowHolder() { release(); }

  void hold(PyObject* object, BorrowFlag* flag, bool exclusive) noexcept;
  void release() noexcept;

 private:
  PyRef object_;
  BorrowFlag* flag_ = nullptr;
  bool exclusive_ = false;
};

// The class check: `object` itself, or the wrong-class TypeError. A type
// object that cannot be created is written out as unraisable and ends the
// call with an internal error naming the class.
PyObject* downcast(PyClass& cls, PyObject* object);

// Takes a shared or exclusive borrow of a tracked object (RuntimeError
// "Already mutably borrowed" / "Already borrowed") and hands it to the
// holder. The flag is left unchanged on failure.
void borrow_shared(PyObject* object, BorrowFlag& flag, BorrowHolder& holder);
void borrow_exclusive(PyObject* object, BorrowFlag& flag, BorrowHolder& holder);

template <class T>
const T& extract_ref(PyClass& cls, PyObject* object, BorrowHolder& holder) {
  auto* self = reinterpret_cast<TrackedObject<T>*>(downcast(cls, object));
  borrow_shared(object, self->borrow_flag, holder);
  return self->value;
}

template <class T>
T& extract_mut(PyClass& cls, PyObject* object, BorrowHolder& holder) {
  auto* self = reinterpret_cast<TrackedObject<T>*>(downcast(cls, object));
  borrow_exclusive(object, self->borrow_flag, holder);
  return self->value;
}

template <class T>
const T& extract_frozen(PyClass& cls, PyObject* object, BorrowHolder& holder) {
  auto* self = reinterpret_cast<NativeObject<T>*>(downcast(cls, object));
  holder.hold(object, nullptr, false);
  return self->value;
}

// A new instance of the class holding `value`.
template <class T>
PyRef into_pyobject(PyClass& cls, T value) {
  static_assert(std::is_nothrow_move_constructible_v<T>);
  PyTypeObject* type = cls.type_object();
  PyObject* self = type->tp_alloc(type, 0);
  if (self == nullptr) throw PythonErrorSet{};
  if (cls.description().borrow == Borrow::Tracked) {
    auto* o = reinterpret_cast<TrackedObject<T>*>(self);
    new (&o->borrow_flag) BorrowFlag(0);
    new (&o->value) T(std::move(value));
  } else {
    new (&reinterpret_cast<NativeObject<T>*>(self)->value) T(std::move(value));
  }
  return PyRef::steal(self);
}

// An existing object of the class is handed back unchanged.
inline PyRef into_pyobject(PyClass&, PyBorrowed existing) { return PyRef::new_ref(existing); }

template <class T>
void tracked_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  std::destroy_at(&reinterpret_cast<TrackedObject<T>*>(self)->value);
  type->tp_free(self);
  Py_DECREF(type);
}

// The description of a class holding a T.
template <class T>
ClassDescription describe(const char* type_name, const char* class_name, const char* doc, Borrow borrow) {
  ClassDescription d{type_name, class_name, doc, borrow, 0, nullptr};
  if (borrow == Borrow::Tracked) {
    d.basicsize = static_cast<int>(sizeof(TrackedObject<T>));
    d.dealloc = &tracked_dealloc<T>;
  } else {
    d.basicsize = static_cast<int>(sizeof(NativeObject<T>));
    d.dealloc = &native_dealloc<T>;
  }
  return d;
}

// PyProtocol: the subclassable, data-less base of DecoratedProblem.
PyClass& py_protocol_class();

}  // namespace corvane::python
