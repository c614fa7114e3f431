// zelqa.v1 field descriptors: message fields, repeated message fields and
// one-of kinds read in C.
#include "corvane_python/compiler/zelqa_field_readers.h"

#include <Python.h>
#include <structmember.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstring>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/type_spec.h"
#include "corvane_python/compiler/zelqa_field_messages.h"

namespace corvane::python {

namespace {

enum class Mode { Plain, Message, Repeated, Kind, Completing };

struct FieldReader {
  PyObject_HEAD
  Mode mode;
  // The field's (or the one-of's) name, a str.
  PyObject* name;
  // The class each message read is wrapped in; null for a plain field, a
  // kind and a completing reader.
  PyTypeObject* wrapper;
  // A completing reader's inner attribute descriptor; null otherwise.
  PyObject* inner;
  // The class whose slot at `offset` holds the message or its bytes.
  PyTypeObject* base;
  Py_ssize_t offset;
  // What reflection reads for the message type last read (`type`): the
  // field (a message), or the one-of and the names of its fields as a
  // tuple (a kind). Null until a read, and `field` and `oneof` both null
  // when the type has no such field or one-of, which the Python call then
  // reports.
  const google::protobuf::Descriptor* type;
  const google::protobuf::FieldDescriptor* field;
  const google::protobuf::OneofDescriptor* oneof;
  PyObject* member_names;
};

FieldReader* as_reader(PyObject* self) { return reinterpret_cast<FieldReader*>(self); }

PyObject*& slot_of(PyObject* obj, Py_ssize_t offset) {
  return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(obj) + offset);
}

// Interned once per process: the names called on every read.
struct Names {
  PyObject* raw_for = nullptr;
  PyObject* has_field = nullptr;
  PyObject* which_oneof = nullptr;
  PyObject* decode = nullptr;
};
Names names;

bool intern_names() {
  if (names.raw_for != nullptr) return true;
  PyObject* raw = PyUnicode_InternFromString("_raw_for");
  PyObject* has_field = PyUnicode_InternFromString("HasField");
  PyObject* which_oneof = PyUnicode_InternFromString("WhichOneof");
  PyObject* decode = PyUnicode_InternFromString("decode");
  if (raw == nullptr || has_field == nullptr || which_oneof == nullptr || decode == nullptr) {
    Py_XDECREF(raw);
    Py_XDECREF(has_field);
    Py_XDECREF(which_oneof);
    Py_XDECREF(decode);
    return false;
  }
  names = {raw, has_field, which_oneof, decode};
  return true;
}

// A new reference to obj's decoded message, decoding its bytes through
// `_raw_for(name)` first (which may decode only the field read); null with
// an exception set.
PyObject* message_of(FieldReader* r, PyObject* obj) {
  if (!PyObject_TypeCheck(obj, r->base)) {
    PyErr_Format(PyExc_TypeError, "descriptor '%U' for '%s' objects doesn't apply to a '%s' object", r->name,
                 r->base->tp_name, Py_TYPE(obj)->tp_name);
    return nullptr;
  }
  PyObject* raw = slot_of(obj, r->offset);
  // An unset slot (an object made by __new__ alone) and undecoded bytes both
  // go through `_raw_for`, which raises what it always has for the one and
  // decodes the other.
  if (raw == nullptr || PyBytes_CheckExact(raw)) return PyObject_CallMethodOneArg(obj, names.raw_for, r->name);
  Py_INCREF(raw);
  return raw;
}

// `message` wrapped in r's class, stealing the reference; null with an
// exception set.
//
// The wrapper is left out of the cyclic garbage collector, as CPython
// leaves out a tuple of atomic items: what its slots hold (a protobuf
// message, and for a Constraint the _Rests of its instance, which holds a
// message and bytes) never refers back to a zelqa.v1 object, so it can be
// in no cycle, and every collection during a walk would otherwise traverse
// each wrapper made, the constraints' tens of thousands among them (this
// took the collections from 3% of the instructions of walking the functions
// of a 20,000-constraint instance to 1.4%). Only a program storing an
// object of its own in these private slots could form a cycle through one,
// which would then be kept.
PyObject* wrap(FieldReader* r, PyObject* message) {
  PyObject* obj = r->wrapper->tp_alloc(r->wrapper, 0);
  if (obj == nullptr) {
    Py_DECREF(message);
    return nullptr;
  }
  slot_of(obj, r->offset) = message;
  if (PyObject_IS_GC(obj)) PyObject_GC_UnTrack(obj);
  return obj;
}

// The C++ message behind `raw` with r's cache filled for its type; null,
// with no exception set, when reflection cannot read it (another protobuf
// implementation, or a type without the field), and the caller takes the
// Python call, which gives what it always has. Reading through reflection
// saves the call of HasField or WhichOneof, which took most of a read.
const google::protobuf::Message* reflected(FieldReader* r, PyObject* raw) {
  const google::protobuf::Message* message = message_behind(raw);
  if (message == nullptr) {
    PyErr_Clear();
    return nullptr;
  }
  const google::protobuf::Descriptor* type = message->GetDescriptor();
  if (type != r->type) {
    const char* name = PyUnicode_AsUTF8(r->name);
    if (name == nullptr) {
      PyErr_Clear();
      return nullptr;
    }
    const google::protobuf::FieldDescriptor* field = nullptr;
    const google::protobuf::OneofDescriptor* oneof = nullptr;
    PyObject* member_names = nullptr;
    if (r->mode == Mode::Kind) {
      oneof = type->FindOneofByName(name);
      member_names = oneof == nullptr ? nullptr : PyTuple_New(oneof->field_count());
      for (int i = 0; member_names != nullptr && i < oneof->field_count(); ++i) {
        PyObject* member = PyUnicode_InternFromString(oneof->field(i)->name().c_str());
        if (member == nullptr) Py_CLEAR(member_names);
        else PyTuple_SET_ITEM(member_names, i, member);
      }
      if (oneof != nullptr && member_names == nullptr) {
        PyErr_Clear();
        return nullptr;
      }
    } else {
      field = type->FindFieldByName(name);
      if (field != nullptr && !field->has_presence()) field = nullptr;
    }
    r->type = type;
    r->field = field;
    r->oneof = oneof;
    Py_XSETREF(r->member_names, member_names);
  }
  return r->field == nullptr && r->oneof == nullptr ? nullptr : message;
}

// Whether r's field is set in `raw`: 1, 0, or -1 with an exception set.
int has_field(FieldReader* r, PyObject* raw) {
  if (const google::protobuf::Message* message = reflected(r, raw)) {
    return message->GetReflection()->HasField(*message, r->field) ? 1 : 0;
  }
  PyObject* has = PyObject_CallMethodOneArg(raw, names.has_field, r->name);
  if (has == nullptr) return -1;
  int set = PyObject_IsTrue(has);
  Py_DECREF(has);
  return set;
}

PyObject* read_kind(FieldReader* r, PyObject* raw) {
  const google::protobuf::Message* message = reflected(r, raw);
  if (message == nullptr) return PyObject_CallMethodOneArg(raw, names.which_oneof, r->name);
  const google::protobuf::FieldDescriptor* set = message->GetReflection()->GetOneofFieldDescriptor(*message, r->oneof);
  if (set == nullptr) Py_RETURN_NONE;
  return Py_NewRef(PyTuple_GET_ITEM(r->member_names, set->index_in_oneof()));
}

PyObject* read_message(FieldReader* r, PyObject* raw) {
  int set = has_field(r, raw);
  if (set < 0) return nullptr;
  if (set == 0) Py_RETURN_NONE;
  PyObject* message = PyObject_GetAttr(raw, r->name);
  if (message == nullptr) return nullptr;
  return wrap(r, message);
}

// The messages of the container `messages` as a new list of its own:
// through a whole slice, for which protobuf's C++ containers read the field's
// size once, where taking the items by index reads it (through reflection,
// a few hundred instructions) for every item, and where iterating ends on an
// IndexError made and discarded for every field. Null with an exception set.
PyObject* messages_list(PyObject* messages) {
  PyObject* all = PySlice_New(nullptr, nullptr, nullptr);
  if (all == nullptr) return nullptr;
  PyObject* items = PyObject_GetItem(messages, all);
  Py_DECREF(all);
  if (items == nullptr || (PyList_CheckExact(items) && Py_REFCNT(items) == 1)) return items;
  // Another implementation's slice: the items copied to a list of ours.
  PyObject* list = PySequence_List(items);
  Py_DECREF(items);
  return list;
}

// The field's messages wrapped, in a new list: the slice's own list, each
// message replaced in place by its wrapper.
PyObject* read_repeated(FieldReader* r, PyObject* raw) {
  PyObject* messages = PyObject_GetAttr(raw, r->name);
  if (messages == nullptr) return nullptr;
  PyObject* list = messages_list(messages);
  Py_DECREF(messages);
  if (list == nullptr) return nullptr;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
    PyObject* message = PyList_GET_ITEM(list, i);
    // The wrapper takes the list's reference to the message; on failure the
    // item is left null, which the list's release skips.
    PyList_SET_ITEM(list, i, nullptr);
    PyObject* obj = wrap(r, message);
    if (obj == nullptr) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, i, obj);
  }
  return list;
}

// The slot at r's offset holds what still has to be decoded before the
// field is read (unset or None when nothing): its `decode()` is called and
// the slot set to None, then the inner attribute read.
PyObject* read_completing(FieldReader* r, PyObject* obj) {
  if (!PyObject_TypeCheck(obj, r->base)) {
    PyErr_Format(PyExc_TypeError, "descriptor '%U' for '%s' objects doesn't apply to a '%s' object", r->name,
                 r->base->tp_name, Py_TYPE(obj)->tp_name);
    return nullptr;
  }
  PyObject*& pending = slot_of(obj, r->offset);
  if (pending != nullptr && pending != Py_None) {
    PyObject* held = Py_NewRef(pending);  // the call may replace the slot
    PyObject* done = PyObject_CallMethodNoArgs(held, names.decode);
    Py_DECREF(held);
    if (done == nullptr) return nullptr;
    Py_DECREF(done);
    Py_XSETREF(pending, Py_NewRef(Py_None));
  }
  descrgetfunc get = Py_TYPE(r->inner)->tp_descr_get;
  return get(r->inner, obj, reinterpret_cast<PyObject*>(Py_TYPE(obj)));
}

PyObject* reader_get(PyObject* self, PyObject* obj, PyObject*) {
  FieldReader* r = as_reader(self);
  if (obj == nullptr || obj == Py_None) return Py_NewRef(self);
  if (r->mode == Mode::Completing) return read_completing(r, obj);
  PyObject* raw = message_of(r, obj);
  if (raw == nullptr) return nullptr;
  PyObject* result = nullptr;
  switch (r->mode) {
    case Mode::Plain:
      result = PyObject_GetAttr(raw, r->name);
      break;
    case Mode::Message:
      result = read_message(r, raw);
      break;
    case Mode::Repeated:
      result = read_repeated(r, raw);
      break;
    case Mode::Kind:
      result = read_kind(r, raw);
      break;
    case Mode::Completing:
      break;
  }
  Py_DECREF(raw);
  return result;
}

// What assigning or deleting the attribute has always raised: a field's
// Python property refused both as if it had no such attribute; `kind` was a
// property with a getter alone.
int reader_set(PyObject* self, PyObject* obj, PyObject* value) {
  PyObject* type_name = PyType_GetName(Py_TYPE(obj));
  if (type_name == nullptr) return -1;
  FieldReader* r = as_reader(self);
  if (r->mode != Mode::Kind) {
    PyErr_Format(PyExc_AttributeError, "'%U' object has no attribute '%U'", type_name, r->name);
  } else {
    PyErr_Format(PyExc_AttributeError, "property 'kind' of '%U' object has no %s", type_name,
                 value == nullptr ? "deleter" : "setter");
  }
  Py_DECREF(type_name);
  return -1;
}

bool parse_mode(PyObject* text, Mode& mode) {
  const char* s = PyUnicode_AsUTF8(text);
  if (s == nullptr) return false;
  if (std::strcmp(s, "plain") == 0) mode = Mode::Plain;
  else if (std::strcmp(s, "message") == 0) mode = Mode::Message;
  else if (std::strcmp(s, "repeated") == 0) mode = Mode::Repeated;
  else if (std::strcmp(s, "kind") == 0) mode = Mode::Kind;
  else if (std::strcmp(s, "completing") == 0) mode = Mode::Completing;
  else {
    PyErr_Format(PyExc_ValueError, "unknown field mode %R", text);
    return false;
  }
  return true;
}

// The offset of an object slot of `base`, from its member descriptor.
bool slot_offset(PyObject* slot, PyTypeObject* base, Py_ssize_t& offset) {
  if (!Py_IS_TYPE(slot, &PyMemberDescr_Type)) {
    PyErr_SetString(PyExc_TypeError, "slot must be a member descriptor");
    return false;
  }
  auto* member = reinterpret_cast<PyMemberDescrObject*>(slot);
  if (member->d_member->type != T_OBJECT_EX || member->d_common.d_type != base) {
    PyErr_SetString(PyExc_TypeError, "slot must be an object slot of base");
    return false;
  }
  offset = member->d_member->offset;
  return true;
}

PyObject* reader_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  PyObject *mode_text, *name, *wrapper, *slot, *base;
  static const char* keywords[] = {"mode", "name", "wrapper", "slot", "base", nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "UUOOO!:_ZelqaField", const_cast<char**>(keywords), &mode_text,
                                   &name, &wrapper, &slot, &PyType_Type, &base)) {
    return nullptr;
  }
  if (!intern_names()) return nullptr;
  Mode mode;
  Py_ssize_t offset;
  auto* base_type = reinterpret_cast<PyTypeObject*>(base);
  if (!parse_mode(mode_text, mode) || !slot_offset(slot, base_type, offset)) return nullptr;
  PyTypeObject* wrapper_type = nullptr;
  PyObject* inner = nullptr;
  if (mode == Mode::Completing) {
    if (Py_TYPE(wrapper)->tp_descr_get == nullptr) {
      PyErr_SetString(PyExc_TypeError, "a completing reader wraps an attribute descriptor");
      return nullptr;
    }
    inner = wrapper;
  } else if (mode != Mode::Kind && mode != Mode::Plain) {
    if (!PyType_Check(wrapper) || !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(wrapper), base_type)) {
      PyErr_SetString(PyExc_TypeError, "wrapper must be a subclass of base");
      return nullptr;
    }
    wrapper_type = reinterpret_cast<PyTypeObject*>(wrapper);
  } else if (wrapper != Py_None) {
    PyErr_SetString(PyExc_TypeError, "a plain field or a kind has no wrapper");
    return nullptr;
  }
  PyObject* self = type->tp_alloc(type, 0);
  if (self == nullptr) return nullptr;
  FieldReader* r = as_reader(self);
  r->mode = mode;
  r->name = Py_NewRef(name);
  r->wrapper = reinterpret_cast<PyTypeObject*>(Py_XNewRef(reinterpret_cast<PyObject*>(wrapper_type)));
  r->inner = Py_XNewRef(inner);
  r->base = reinterpret_cast<PyTypeObject*>(Py_NewRef(base));
  r->offset = offset;
  return self;
}

int reader_traverse(PyObject* self, visitproc visit, void* arg) {
  FieldReader* r = as_reader(self);
  Py_VISIT(Py_TYPE(self));
  Py_VISIT(r->name);
  Py_VISIT(r->wrapper);
  Py_VISIT(r->inner);
  Py_VISIT(r->base);
  return 0;
}

int reader_clear(PyObject* self) {
  FieldReader* r = as_reader(self);
  Py_CLEAR(r->name);
  Py_CLEAR(r->wrapper);
  Py_CLEAR(r->inner);
  Py_CLEAR(r->base);
  Py_CLEAR(r->member_names);
  r->type = nullptr;
  return 0;
}

void reader_dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  PyObject_GC_UnTrack(self);
  reader_clear(self);
  type->tp_free(self);
  Py_DECREF(type);
}

PyObject* reader_repr(PyObject* self) {
  return PyUnicode_FromFormat("<zelqa field %R>", as_reader(self)->name);
}

}  // namespace

void add_zelqa_field_readers(PyObject* module) {
  TypeSpec spec("corvane._corvane._ZelqaField", sizeof(FieldReader),
                Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC);
  spec.slot(Py_tp_new, &reader_new)
      .slot(Py_tp_descr_get, &reader_get)
      .slot(Py_tp_descr_set, &reader_set)
      .slot(Py_tp_traverse, &reader_traverse)
      .slot(Py_tp_clear, &reader_clear)
      .slot(Py_tp_dealloc, &reader_dealloc)
      .slot(Py_tp_repr, &reader_repr)
      .doc("A read-only zelqa.v1 field attribute read in C (see zelqa.v1).");
  PyRef type = spec.create(module);
  if (PyModule_AddObjectRef(module, "_ZelqaField", type.get()) < 0) throw PythonErrorSet{};
}

}  // namespace corvane::python
