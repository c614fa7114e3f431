// The Python enumeration corvane.ConstraintHintName (OneHot 0, Sos1 1): the
// kinds of constraint hint that detection can be asked for, and the
// conversion of a hint name given from Python.
#pragma once

#include <span>

#include "corvane_zelqa_compiler/assembly/detection_settings.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

// Frozen; each instance holds its member's number (std::uint8_t). The
// class attributes are made once, with the class; no constructor, and no
// comparison or hashing of its own, so objects compare by identity.
PyClass& constraint_hint_name_class();

// A new object of the member (never the class attribute).
PyRef constraint_hint_name_object(detection::ConstraintHintName name);
// A new list with a new object per hint, in order.
PyRef constraint_hint_name_list(std::span<const detection::ConstraintHintName> names);

// A ConstraintHintName object gives its member. A str is lower-cased in
// full and must then read "sos1", "sos-1", "sos_1" (Sos1) or "onehot",
// "one-hot", "one_hot" (OneHot), nothing trimmed; another str raises the
// ValueError E-CE0603 naming the string as given. Any other object raises
// the TypeError E-CE0604 naming its type. Throws PythonErrorSet.
detection::ConstraintHintName extract_constraint_hint_name(PyObject* object);

}  // namespace corvane::python
