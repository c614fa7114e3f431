// corvane.ConstraintHintName: members, text form, int conversion, and the
// hint-name conversion from Python.
#include "corvane_python/compiler/constraint_hint_name_class.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "corvane_python/binding/string_argument.h"
#include "corvane_python/binding/type_name.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/stubs/class_docs.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

using detection::ConstraintHintName;

constexpr std::array<std::string_view, 2> kMembers{"OneHot", "Sos1"};

std::uint8_t member_number(PyObject* self) {
  BorrowHolder holder;
  const std::uint8_t n = extract_frozen<std::uint8_t>(constraint_hint_name_class(), self, holder);
  if (n >= kMembers.size()) throw InternalError("invalid ConstraintHintName number " + std::to_string(n));
  return n;
}

PyObject* hint_name_repr(PyObject* self) {
  return guard([&] { return string_object("ConstraintHintName." + std::string(kMembers[member_number(self)])); });
}

PyObject* hint_name_int(PyObject* self) {
  return guard([&] { return check(PyLong_FromLong(member_number(self))); });
}

PyRef make_member(std::uint8_t n) { return into_pyobject(constraint_hint_name_class(), n); }

const std::array<ClassAttribute, 2> kAttributes{
    ClassAttribute{"OneHot", [](PyTypeObject*) { return make_member(0); }},
    ClassAttribute{"Sos1", [](PyTypeObject*) { return make_member(1); }},
};

PyType_Slot slots[] = {{Py_tp_repr, reinterpret_cast<void*>(&hint_name_repr)},
                       {Py_nb_int, reinterpret_cast<void*>(&hint_name_int)},
                       {0, nullptr}};

// str.lower of the string itself, so that a subclass cannot change the
// reading: the full Unicode mapping ("İ" becomes two code points).
std::string lower_case(PyObject* text) {
  PyRef lowered = check(PyObject_CallMethod(reinterpret_cast<PyObject*>(&PyUnicode_Type), "lower", "O", text));
  return extract_string(lowered.get());
}

}  // namespace

PyClass& constraint_hint_name_class() {
  static PyClass cls([] {
    ClassDescription d =
        describe<std::uint8_t>("corvane.ConstraintHintName", "ConstraintHintName", kConstraintHintNameDoc, Borrow::Frozen);
    d.fixed.slots = slots;
    d.attributes = kAttributes;
    return d;
  }());
  return cls;
}

PyRef constraint_hint_name_object(ConstraintHintName name) {
  return make_member(static_cast<std::uint8_t>(name));
}

PyRef constraint_hint_name_list(std::span<const ConstraintHintName> names) {
  PyRef list = check(PyList_New(static_cast<Py_ssize_t>(names.size())));
  for (std::size_t i = 0; i < names.size(); ++i) {
    // PyList_SET_ITEM takes the reference over.
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), constraint_hint_name_object(names[i]).release());
  }
  return list;
}

ConstraintHintName extract_constraint_hint_name(PyObject* object) {
  if (is_instance_of(object, constraint_hint_name_class().type_object())) {
    return static_cast<ConstraintHintName>(member_number(object));
  }
  if (!PyUnicode_Check(object)) {
    const TemplateField fields[] = {{"type_name", type_name_or_nothing(object).value_or(Py_TYPE(object)->tp_name)}};
    raise_python_layer_error(PythonLayerError::InvalidConstraintHintName, fields);
  }
  const std::string lowered = lower_case(object);
  if (lowered == "sos1" || lowered == "sos-1" || lowered == "sos_1") return ConstraintHintName::Sos1;
  if (lowered == "onehot" || lowered == "one-hot" || lowered == "one_hot") return ConstraintHintName::OneHot;
  const TemplateField fields[] = {{"name", extract_string(object)}};
  raise_python_layer_error(PythonLayerError::UnknownConstraintHintName, fields);
}

}  // namespace corvane::python
