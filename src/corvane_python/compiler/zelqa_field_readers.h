// The attribute descriptors zelqa.v1's classes take for their fields and
// one-of kinds when corvane._corvane is loaded: what the package's Python
// properties do, without a Python frame per read, which cost as much as
// protobuf's own reads when every term of an instance is read.
#pragma once

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// Adds the type `_ZelqaField` to `module`. Its objects are made as
// `_ZelqaField(mode, name, wrapper, slot, base)`:
//   mode     "plain" (the field as protobuf gives it; `wrapper` is None),
//            "message" (the field's message wrapped in `wrapper`, None when
//            unset), "repeated" (a new list of the field's messages, each
//            wrapped in `wrapper`) or "kind" (the set member of the one-of
//            `name`, as WhichOneof gives it; `wrapper` is None) or
//            "completing" (what the attribute descriptor `wrapper` gives,
//            after calling `decode()` on what the object's slot `slot`
//            holds, unless it is unset or None, and setting the slot to
//            None: a Constraint's fields decoded after its instance's
//            first read of them)
//   slot     the member descriptor of the slot that holds an object's
//            protobuf message, or the bytes object of an encoding not
//            decoded yet, for which the descriptor reads the message the
//            object's `_raw_for(name)` returns; for a completing reader,
//            the slot of what is still to be decoded
//   base     the class that defines `slot`; `wrapper` must derive from it
//            (but for a completing reader)
// A plain field read before the bytes are decoded gives what the Python
// attribute gave, which found them through `__getattr__`.
// Assigning or deleting the attribute raises the AttributeError the Python
// attribute it replaces raised: for a field, that the object has no such
// attribute; for a kind (Function.kind), that the property `kind` has no
// setter or deleter. Throws PythonErrorSet when the type cannot be made.
void add_zelqa_field_readers(PyObject* module);

}  // namespace corvane::python
