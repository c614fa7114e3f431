// The instance-data source over Python objects: the readings of numbers,
// labels, lists, dictionaries, NumPy object arrays and NumPy numeric arrays
// that the instance-data conversion asks of the user's data.
#pragma once

#include "corvane_python/binding/py_ref.h"
#include "corvane_zelqa_compiler/compiler/instance_data_source.h"

namespace corvane::python {

// A source over one Python object. It keeps one reference to the object
// and releases it when dropped; every item it hands out (list items,
// dictionary values, object-array elements) is a source of its own. Every
// reading runs with the interpreter lock held, leaves no Python error
// pending, and reports a failure as the ConversionError it names.
compiler::SourcePtr python_data_source(PyRef object);

// Whether numeric NumPy arrays are read at once through the numeric buffer
// bridge (the default) or item by item. Tests turn it off to compare both
// paths; values and errors are the same either way.
bool numeric_bridge_enabled();
void set_numeric_bridge_enabled(bool enabled);

}  // namespace corvane::python
