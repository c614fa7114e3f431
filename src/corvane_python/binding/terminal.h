// What the user's terminal can show in error messages: colour and
// hyperlinks, decided afresh for every message.
#pragma once

namespace corvane::python {

struct TerminalFeatures {
  bool hyperlinks = false;
  bool colour = false;
};

// True when the code runs in a Jupyter kernel: `IPython` is imported, its
// `get_ipython()` succeeds and the result's class is named exactly
// "ZMQInteractiveShell". Every failure counts as false and leaves no
// Python error pending. Needs the interpreter lock.
bool is_running_in_ipython();

// In a notebook: colour, no hyperlinks. Otherwise hyperlinks when
// TERM_PROGRAM names a terminal known to show them, and colour when TERM is
// set at all (an empty value counts); variables that are not valid UTF-8
// count as absent.
TerminalFeatures terminal_features();

}  // namespace corvane::python
