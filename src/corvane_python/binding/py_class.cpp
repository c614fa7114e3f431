// Lazy type objects from class descriptions, load-time method blocks, and
// borrow flags.
#include "corvane_python/binding/py_class.h"

#include <algorithm>
#include <string>

#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Raises RuntimeError(message) whose cause is the pending exception.
[[noreturn]] void raise_wrapped(const std::string& message) {
  // The pending exception is taken out first, because PyErr_SetString would replace it and the
  // cause would be lost.
  PendingError cause = PendingError::fetch();
  PyRef cause_value = cause.value();
  PyErr_SetString(PyExc_RuntimeError, message.c_str());
  if (cause_value) {
    // The new error is fetched back only to get its instance, which the cause is attached to;
    // PyException_SetCause steals that reference, hence release().
    PendingError raised = PendingError::fetch();
    PyRef raised_value = raised.value();
    PyException_SetCause(raised_value.get(), cause_value.release());
    raised.restore();
  }
  throw PythonErrorSet{};
}

// The sequence item protocol of a class that subscripts without being a
// mapping: the index goes to the same subscription operation.
PyObject* item_through_subscript(PyObject* self, Py_ssize_t index) {
  // Lets PySequence_GetItem work on such a class: index 2 arrives at the subscription as the
  // Python int 2. create_type installs this only when a block supplies Py_mp_subscript, so the
  // pointer called below is set.
  PyRef key = PyRef::steal(PyLong_FromSsize_t(index));
  if (!key) return nullptr;
  return Py_TYPE(self)->tp_as_mapping->mp_subscript(self, key.get());
}

// The borrow flag needs no destructor, so only the memory is returned. An instance of a heap type
// owns a reference to its type: the type is read before the free and released last.
void protocol_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  type->tp_free(self);
  Py_DECREF(type);
}


}  // namespace

// Registering A and then B leaves the list as B, A. A failed exchange reloads head, so next is set
// again on each round. The block has a single link and is not copied, so it must be registered
// once and outlive the class; blocks added after create_type has walked the list have no effect.
void PyClass::register_block(MethodBlock* block) noexcept {
  MethodBlock* head = blocks_.load(std::memory_order_relaxed);
  do {
    block->next = head;
  } while (!blocks_.compare_exchange_weak(head, block, std::memory_order_release, std::memory_order_relaxed));
}

PyRef PyClass::create_type() {
  PyRef base;
  if (description_.base != nullptr) base = PyRef::new_ref(reinterpret_cast<PyObject*>(description_.base()->type_object()));
  std::vector<const MethodBlock*> blocks{&description_.fixed};
  for (const MethodBlock* b = blocks_.load(std::memory_order_acquire); b != nullptr; b = b->next) blocks.push_back(b);

  bool has_new = false, has_subscript = false;
  for (const MethodBlock* b : blocks) {
    for (PyType_Slot* s = b->slots; s != nullptr && s->slot != 0; ++s) {
      // Without a tp_new slot the class cannot be called from Python; its instances then come from
      // into_pyobject, which allocates directly.
      has_new |= s->slot == Py_tp_new;
      has_subscript |= s->slot == Py_mp_subscript;
    }
  }
  unsigned flags = Py_TPFLAGS_DEFAULT | (description_.subclassable ? Py_TPFLAGS_BASETYPE : 0) |
                   (has_new ? 0 : Py_TPFLAGS_DISALLOW_INSTANTIATION);
  TypeSpec spec(description_.type_name, description_.basicsize, flags);
  // Starting empty keeps entries and terminators of an earlier failed attempt out of the tables.
  methods_.clear();
  getsets_.clear();
  for (const MethodBlock* b : blocks) {
    for (PyMethodDef* m = b->methods; m != nullptr && m->ml_name != nullptr; ++m) methods_.push_back(*m);
    for (PyGetSetDef* g = b->getsets; g != nullptr && g->name != nullptr; ++g) getsets_.push_back(*g);
    for (PyType_Slot* s = b->slots; s != nullptr && s->slot != 0; ++s) spec.slot(s->slot, s->pfunc);
  }
  if (has_subscript && !description_.mapping) spec.slot(Py_sq_item, &item_through_subscript);
  if (!methods_.empty()) {
    // The terminator goes in before data() is taken: a later push_back could move the array while
    // the type still points into it.
    methods_.push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
    spec.slot(Py_tp_methods, methods_.data());
  }
  if (!getsets_.empty()) {
    getsets_.push_back(PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr});
    spec.slot(Py_tp_getset, getsets_.data());
  }
  if (description_.doc != nullptr) spec.doc(description_.doc);
  spec.slot(Py_tp_dealloc, description_.dealloc);
  return spec.create(nullptr, base ? base.get() : nullptr);
}

void PyClass::set_class_attributes(PyTypeObject* type) {
  const std::string name = description_.class_name;
  std::vector<std::pair<const char*, PyRef>> values;
  // All values are made before the first is set, so a failing make leaves the type without any of
  // these attributes.
  for (const ClassAttribute& a : description_.attributes) {
    try {
      values.emplace_back(a.name, a.make(type));
    } catch (const PythonErrorSet&) {
      raise_wrapped("An error occurred while initializing `" + name + "." + a.name + "`");
    }
  }
  for (auto& [attribute, value] : values) {
    if (PyObject_SetAttrString(reinterpret_cast<PyObject*>(type), attribute, value.get()) < 0) {
      raise_wrapped("An error occurred while initializing `" + name + ".__dict__`");
    }
  }
}

PyTypeObject* PyClass::type_object() {
  PyObject* type = nullptr;
  try {
    // release() hands the owned reference to the cell, which holds a bare pointer, so this code
    // never drops the type.
    type = type_.get_or_init([this] { return create_type().release(); });
  } catch (const PythonErrorSet&) {
    raise_wrapped(std::string("An error occurred while initializing class ") + description_.class_name);
  }
  auto* t = reinterpret_cast<PyTypeObject*>(type);
  if (attributes_set_ || description_.attributes.empty()) return t;
  const auto self = std::this_thread::get_id();
  // A request from inside the step (making a member instance) gets the
  // type at once.
  if (std::find(attribute_threads_.begin(), attribute_threads_.end(), self) != attribute_threads_.end()) return t;
  attribute_threads_.push_back(self);
  try {
    set_class_attributes(t);
  } catch (const PythonErrorSet&) {
    // Only this thread's mark is removed, as another may be inside the step too. attributes_set_
    // stays false, so the next request tries the attributes again on the same type.
    std::erase(attribute_threads_, self);
    raise_wrapped(std::string("An error occurred while initializing class ") + description_.class_name);
  }
  attributes_set_ = true;
  attribute_threads_.clear();
  return t;
}

void BorrowHolder::hold(PyObject* object, BorrowFlag* flag, bool exclusive) noexcept {
  // The caller has already taken the new borrow when the old one is dropped here. Borrowing one
  // object exclusively twice through the same holder therefore fails.
  release();
  object_ = PyRef::new_ref(object);
  flag_ = flag;
  exclusive_ = exclusive;
}

void BorrowHolder::release() noexcept {
  if (flag_ != nullptr) {
    if (exclusive_) {
      flag_->store(0, std::memory_order_release);
    } else {
      flag_->fetch_sub(1, std::memory_order_acq_rel);
    }
  }
  // The flag lives inside the object, so it is updated before the reference goes. Clearing the
  // pointer makes a second release() harmless.
  flag_ = nullptr;
  object_.reset();
}

PyObject* downcast(PyClass& cls, PyObject* object) {
  PyTypeObject* type = nullptr;
  try {
    type = cls.type_object();
  } catch (const PythonErrorSet&) {
    // This reports and clears the Python exception, so the InternalError leaves with none pending.
    PyErr_WriteUnraisable(nullptr);
    throw InternalError(std::string("failed to create type object for `") + cls.description().class_name + "`");
  }
  return python::downcast(object, type);
}

void borrow_shared(PyObject* object, BorrowFlag& flag, BorrowHolder& holder) {
  std::uint64_t seen = flag.load(std::memory_order_acquire);
  do {
    if (seen == kExclusiveBorrow) {
      PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
      // Throwing before any exchange leaves the count as it was. Otherwise a flag of 2 becomes 3,
      // and the holder's release brings it back to 2; a failed exchange reloads seen and repeats
      // this test.
      throw PythonErrorSet{};
    }
  } while (!flag.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel, std::memory_order_acquire));
  holder.hold(object, &flag, false);
}

void borrow_exclusive(PyObject* object, BorrowFlag& flag, BorrowHolder& holder) {
  std::uint64_t expected = 0;
  // Only 0 is accepted, so even one shared borrow refuses. The strong form matters because there
  // is no loop: a spurious failure would be reported as a borrow.
  if (!flag.compare_exchange_strong(expected, kExclusiveBorrow, std::memory_order_acq_rel)) {
    PyErr_SetString(PyExc_RuntimeError, "Already borrowed");
    throw PythonErrorSet{};
  }
  holder.hold(object, &flag, true);
}

PyClass& py_protocol_class() {
  // A function-local static is built on first use, so load-time registrations in other source
  // files find it constructed.
  static PyClass cls([] {
    ClassDescription d{"builtins.PyProtocol", "PyProtocol", nullptr, Borrow::Tracked, static_cast<int>(sizeof(ProtocolObject)),
                       &protocol_dealloc};
    d.subclassable = true;
    return d;
  }());
  return cls;
}

}  // namespace corvane::python
