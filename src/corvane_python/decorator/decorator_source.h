// The source of a decorated function: its file, its text as
// `inspect.getsource` returns it, parsed by CPython's own parser into `ast`
// objects whose lines are those of the user's file.
#pragma once

#include <string>

#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

struct DecoratedSource {
  PyRef file;      // str: `inspect.getsourcefile` of the function
  std::string file_text;
  PyRef tree;      // ast.Module
  long first_line = 1;  // `co_firstlineno`: the line of the text's first line
};

// Reads and parses the source of `function`, whose `__name__` is `name`.
// No source file (`getsourcefile` gives None) raises OSError "could not get
// source code", as `inspect.getsource` does; its own failures pass
// unchanged. A SyntaxError of the parser (a subclass included) raises
// E-SE0006 with its message and the UTF-8 byte offset of the failure in the
// text; any other parser exception (RecursionError) passes unchanged.
DecoratedSource read_decorated_source(PyObject* inspect, PyObject* function, const std::string& name);

// "<msg> at byte offset <n>": `n` counts the UTF-8 bytes of the lines
// before `line` and of the first `offset - 1` characters of that line.
std::string parse_failure_text(const std::string& text, const std::string& message, long line, long offset);

}  // namespace corvane::python
