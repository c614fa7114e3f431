// The Python class corvane.ConstraintDetectionConfig: a read-only record of
// the settings of constraint detection, with a keyword-only constructor and
// the static methods disable and default_hints; and the conversion of the
// `constraint_detection` argument of compilation.
#pragma once

#include "corvane_zelqa_compiler/assembly/detection_settings.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

// Frozen; holds a detection::ConstraintDetectionConfig. No text form,
// comparison or hashing of its own.
PyClass& constraint_detection_config_class();

// A new object holding `config`.
PyRef constraint_detection_config_object(detection::ConstraintDetectionConfig config);

// A ConstraintDetectionConfig gives a copy of its record; True (a Python
// or NumPy boolean) the default settings, False the disabled ones; any
// other object, an int included, raises the TypeError E-CE0605 naming its
// type (PythonErrorSet). Callers turn absent and None into the default
// settings themselves.
detection::ConstraintDetectionConfig extract_constraint_detection(PyObject* object);

// The `constraint_detection` argument of a compilation: absent (null) or
// None gives the default settings; anything else extract_constraint_detection,
// a TypeError of which is reported for the argument.
detection::ConstraintDetectionConfig constraint_detection_argument(PyObject* value);

// Adds the private `_constraint_detection_settings(constraint_detection=None)`
// (outside __all__): a new ConstraintDetectionConfig holding the settings a
// compilation uses for that argument, so that tests see the conversion
// before any compilation.
void add_constraint_detection_settings_function(PyObject* module);

}  // namespace corvane::python
