// The user's instance data keyed by name symbol: one entry per placeholder
// or category-label name, each the Python value with the span of the call
// that handed it over, and the same entries as the compiler's input.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "corvane_ast/src_span.h"
#include "corvane_python/binding/py_ref.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "support/symbol.h"

namespace corvane::python {

struct InstanceDataEntry {
  ast::SrcSpan span;
  PyRef object;
};

// In the order the user's mapping gave the names, so every walk over it
// (and every error it leads to) is the same from run to run. Holds Python
// references: create, change and drop it with the interpreter lock held.
using InstanceDataMap = tsl::ordered_map<Symbol, InstanceDataEntry>;

// Enters each (name, object) pair under the interned name with a copy of
// the span, in input order; a name given again replaces the earlier
// entry, which keeps its position.
void fill_instance_data_map(std::vector<std::pair<std::string, PyRef>> pairs, const ast::SrcSpan& span,
                            InstanceDataMap& out);

// The map of a Python dict from names to values, every entry at `span`.
// An object that is not a dict, or a key that is not a str, raises the
// built-in TypeError (PythonErrorSet); nothing else fails.
InstanceDataMap collect_instance_data(PyObject* mapping, const ast::SrcSpan& span);

// The same map as the compiler's input: one source over each value
// (python_data_source), in the same order and at the same span. The
// compiler takes the category labels' data and checks the names.
compiler::InstanceDataInput collect_compiler_input(PyObject* mapping, const ast::SrcSpan& span);

}  // namespace corvane::python
