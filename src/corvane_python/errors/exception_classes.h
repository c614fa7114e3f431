// The four exception classes of corvane._corvane, created once per process.
#pragma once

#include <string_view>

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

enum class ExceptionClass { ModelingError, TypeError, CompileError, ProtobufError };

// The class object (borrowed; it lives for the rest of the process), made
// on the first request as a direct subclass of Exception with the empty
// docstring and the qualified name "corvane._corvane.<Name>", so that its
// __module__ is "corvane._corvane". A refusal by Python is a fault whose
// message starts "Failed to initialize new exception type.".
PyBorrowed exception_class(ExceptionClass which);

// "ModelingError", "TypeError", "CompileError" or "ProtobufError".
std::string_view exception_class_name(ExceptionClass which);

}  // namespace corvane::python
