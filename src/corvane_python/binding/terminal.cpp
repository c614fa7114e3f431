// Terminal detection for error messages.
#include "corvane_python/binding/terminal.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"

namespace corvane::python {
namespace {

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto byte = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    if (byte >= 0xF0 && byte <= 0xF4) {
      extra = 3;
    } else if (byte >= 0xE0 && byte < 0xF0) {
      extra = 2;
    } else if (byte >= 0xC2 && byte < 0xE0) {
      extra = 1;
    } else if (byte >= 0x80) {
      return false;
    }
    if (i + extra >= s.size() && extra != 0) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

std::optional<std::string_view> environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::string_view text(value);
  if (!valid_utf8(text)) return std::nullopt;
  return text;
}

constexpr std::array<std::string_view, 8> kHyperlinkTerminals = {"rio",     "Hyper",   "Tabby",   "vscode",
                                                                 "mintty",  "WezTerm", "ghostty", "iTerm.app"};

}  // namespace

bool is_running_in_ipython() {
  // Whatever goes wrong here is not the user's error: it only means "not a
  // notebook", and the exception that was pending before stays pending.
  PendingError earlier = PendingError::fetch();
  bool result = false;
  // A Jupyter kernel has imported IPython before any user code runs, so
  // only an already imported module is asked: searching the path for a
  // module that is not there would cost every message a file-system walk.
  PyRef name = PyRef::steal(PyUnicode_FromString("IPython"));
  PyRef ipython = name ? PyRef::steal(PyImport_GetModule(name.get())) : PyRef();
  if (ipython) {
    PyRef shell = PyRef::steal(PyObject_CallMethod(ipython.get(), "get_ipython", nullptr));
    if (shell) {
      PyRef type_name = PyRef::steal(PyType_GetName(Py_TYPE(shell.get())));
      Py_ssize_t size = 0;
      const char* text = type_name ? PyUnicode_AsUTF8AndSize(type_name.get(), &size) : nullptr;
      result = text != nullptr &&
               std::string_view(text, static_cast<std::size_t>(size)) == "ZMQInteractiveShell";
    }
  }
  PyErr_Clear();
  if (earlier) earlier.restore();
  return result;
}

TerminalFeatures terminal_features() {
  if (is_running_in_ipython()) return {false, true};
  TerminalFeatures features;
  if (std::optional<std::string_view> program = environment_text("TERM_PROGRAM")) {
    for (std::string_view known : kHyperlinkTerminals) features.hyperlinks = features.hyperlinks || *program == known;
  }
  features.colour = environment_text("TERM").has_value();
  return features;
}

}  // namespace corvane::python
