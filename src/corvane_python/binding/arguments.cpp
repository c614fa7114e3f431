// Argument matching for fast-call entry points, with CPython's messages.
#include "corvane_python/binding/arguments.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Turns the flat argument array of a fast call into one borrowed pointer per parameter, and words
// the TypeError when the two do not fit. bind_arguments vets the parameter list, places
// positionals, then keywords, then looks for surplus and absent arguments. A null output slot
// means not supplied, and the later checks depend on that. The raise helpers end in
// raise_type_error, which sets the Python error before throwing PythonErrorSet.
// prefix_argument_error belongs to the next stage, when a bound object is converted, and replaces
// the pending Python error.
bool is_positional(const Param& p) { return p.kind != ParamKind::KeywordOnly; }

// The order bind_arguments relies on: kinds never go backwards, and among
// positional parameters no required one follows an optional one.
void check_params(std::string_view function_name, std::span<const Param> params) {
  bool seen_optional_positional = false;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Param& p = params[i];
    // Compares enumerator values, so the declaration order of ParamKind is part of the rule.
    if (i > 0 && p.kind < params[i - 1].kind) {
      throw InternalError(fmt::format("parameters of {}() are not ordered by kind", function_name));
    }
    // Keyword-only parameters may mix required and optional freely, because they are matched by
    // name and not by place.
    if (!is_positional(p)) continue;
    if (!p.required) seen_optional_positional = true;
    if (p.required && seen_optional_positional) {
      throw InternalError(
          fmt::format("required parameter '{}' of {}() follows an optional one", p.name, function_name));
    }
  }
}

[[noreturn]] void raise_type_error(const std::string& message) {
  PyErr_SetString(PyExc_TypeError, message.c_str());
  throw PythonErrorSet{};
}

// The text of a keyword name; keyword names are str, but one that cannot be
// encoded (a lone surrogate) must still produce a message.
std::string keyword_text(PyObject* keyword) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(keyword, &size);
  if (data != nullptr) return std::string(data, static_cast<std::size_t>(size));
  // The failed encoding left its own Python error pending; it must go before the TypeError is
  // formatted and set.
  PyErr_Clear();
  return "<unprintable keyword>";
}

bool keyword_is(PyObject* keyword, std::string_view name) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(keyword, &size);
  if (data == nullptr) {
    PyErr_Clear();
    // A name that cannot be encoded equals no parameter name, so the caller goes on to report it
    // as unexpected.
    return false;
  }
  return std::string_view(data, static_cast<std::size_t>(size)) == name;
}

// 'a' / 'a' and 'b' / 'a', 'b', and 'c', as CPython lists missing names.
std::string format_missing(const std::vector<std::string_view>& names) {
  auto quoted = [](std::string_view n) { return fmt::format("'{}'", n); };
  // The list must not be empty, since the general case below reads names.back(); bind_arguments
  // tests for that before raising.
  if (names.size() == 1) return quoted(names[0]);
  if (names.size() == 2) return quoted(names[0]) + " and " + quoted(names[1]);
  std::string text;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) text += quoted(names[i]) + ", ";
  return text + "and " + quoted(names.back());
}

[[noreturn]] void raise_missing(std::string_view function_name, std::string_view kind,
                                const std::vector<std::string_view>& names) {
  raise_type_error(fmt::format("{}() missing {} required {} argument{}: {}", function_name, names.size(), kind,
                               names.size() == 1 ? "" : "s", format_missing(names)));
}

[[noreturn]] void raise_too_many_positional(std::string_view function_name, std::span<const Param> params,
                                            std::span<PyObject*> out, Py_ssize_t given) {
  // With one required and one optional positional parameter the text reads "from 1 to 2".
  // Keyword-only arguments are counted from the filled slots, so keywords must have been placed
  // before this is called.
  std::size_t positional = 0, with_default = 0, keyword_only_given = 0;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (is_positional(params[i])) {
      ++positional;
      if (!params[i].required) ++with_default;
    } else if (out[i] != nullptr) {
      ++keyword_only_given;
    }
  }
  std::string takes = with_default > 0 ? fmt::format("from {} to {}", positional - with_default, positional)
                                        : fmt::format("{}", positional);
  bool plural = with_default > 0 || positional != 1;
  std::string keyword_part;
  // This part brings its own "positional argument" wording, as in "takes 1 positional argument but
  // 2 positional arguments (and 1 keyword-only argument) were given".
  if (keyword_only_given > 0) {
    keyword_part = fmt::format(" positional argument{} (and {} keyword-only argument{})", given != 1 ? "s" : "",
                               keyword_only_given, keyword_only_given != 1 ? "s" : "");
  }
  raise_type_error(fmt::format("{}() takes {} positional argument{} but {}{} {} given", function_name, takes,
                               plural ? "s" : "", given, keyword_part,
                               given == 1 && keyword_only_given == 0 ? "was" : "were"));
}

// Called for a keyword that names no keyword-capable parameter: when some
// keywords name positional-only parameters, that is the complaint;
// otherwise the keyword is unexpected.
[[noreturn]] void raise_unknown_keyword(std::string_view function_name, std::span<const Param> params,
                                        PyObject* kwnames, PyObject* keyword) {
  std::string positional_only;
  Py_ssize_t count = PyTuple_GET_SIZE(kwnames);
  // Looks through every keyword, not just the one that failed: with `a` positional-only, a call
  // with z=1, a=2 complains about `a` although `z` was met first.
  for (Py_ssize_t j = 0; j < count; ++j) {
    PyObject* k = PyTuple_GET_ITEM(kwnames, j);
    for (const Param& p : params) {
      if (p.kind != ParamKind::PositionalOnly || !keyword_is(k, p.name)) continue;
      if (!positional_only.empty()) positional_only += ", ";
      positional_only += p.name;
    }
  }
  if (!positional_only.empty()) {
    raise_type_error(fmt::format("{}() got some positional-only arguments passed as keyword arguments: '{}'",
                                 function_name, positional_only));
  }
  raise_type_error(fmt::format("{}() got an unexpected keyword argument '{}'", function_name, keyword_text(keyword)));
}

}  // namespace

void bind_arguments(std::string_view function_name, std::span<const Param> params, bool varargs,
                    const CallArgs& call, std::span<PyObject*> out, std::span<PyObject* const>* extra) {
  check_params(function_name, params);
  if (out.size() != params.size()) throw InternalError("bind_arguments: output size differs from parameter count");
  // Cleared up front because a non-null slot is read below as already filled.
  for (PyObject*& slot : out) slot = nullptr;

  // Kinds are ordered, so the positional parameters form a prefix and this count is also the index
  // of the first keyword-only one.
  std::size_t positional = 0;
  while (positional < params.size() && is_positional(params[positional])) ++positional;
  Py_ssize_t nargs = call.nargs;
  // With 2 positional parameters and 5 arguments, 2 are copied and the other 3 become `extra` or,
  // without varargs, the error further down. The pointers are copied without taking references, so
  // they last only as long as the caller's arguments.
  std::size_t copied = std::min(static_cast<std::size_t>(nargs), positional);
  for (std::size_t i = 0; i < copied; ++i) out[i] = call.args[i];
  if (extra != nullptr) {
    *extra = varargs ? std::span<PyObject* const>(call.args + copied, call.args + nargs) : std::span<PyObject* const>();
  }

  if (call.kwnames != nullptr) {
    Py_ssize_t count = PyTuple_GET_SIZE(call.kwnames);
    for (Py_ssize_t j = 0; j < count; ++j) {
      PyObject* keyword = PyTuple_GET_ITEM(call.kwnames, j);
      std::size_t index = params.size();
      for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].kind != ParamKind::PositionalOnly && keyword_is(keyword, params[i].name)) {
          index = i;
          break;
        }
      }
      if (index == params.size()) raise_unknown_keyword(function_name, params, call.kwnames, keyword);
      // Catches a parameter filled by position and again by name, as in f(1, a=2) where `a` comes
      // first, and also a repeated keyword.
      if (out[index] != nullptr) {
        raise_type_error(
            fmt::format("{}() got multiple values for argument '{}'", function_name, params[index].name));
      }
      // Keyword values follow the positional ones in the same array: for f(1, 2, x=3), nargs is 2
      // and x is at args[2].
      out[index] = call.args[nargs + j];
    }
  }

  // Tested after the keywords, so an unknown or doubled keyword is reported ahead of a surplus of
  // positional arguments.
  if (static_cast<std::size_t>(nargs) > positional && !varargs) {
    raise_too_many_positional(function_name, params, out, nargs);
  }

  std::vector<std::string_view> missing;
  for (std::size_t i = 0; i < positional; ++i) {
    if (params[i].required && out[i] == nullptr) missing.push_back(params[i].name);
  }
  // Raising here means absent keyword-only arguments are mentioned only when no positional one is
  // absent, and that `missing` is still empty when the next loop reuses it.
  if (!missing.empty()) raise_missing(function_name, "positional", missing);
  for (std::size_t i = positional; i < params.size(); ++i) {
    if (params[i].required && out[i] == nullptr) missing.push_back(params[i].name);
  }
  if (!missing.empty()) raise_missing(function_name, "keyword-only", missing);
}

void prefix_argument_error(std::string_view name) noexcept {
  // A cheap first filter that also lets subclasses of TypeError through; the exact type is tested
  // below, once the value is in hand.
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) return;
  PendingError original = PendingError::fetch();
  PyRef value = original.value();
  // Only the built-in class itself is rewritten: subclasses (and the
  // module's own TypeError) carry meaning of their own.
  if (!value || Py_TYPE(value.get()) != reinterpret_cast<PyTypeObject*>(PyExc_TypeError)) {
    original.restore();
    return;
  }
  PyRef text = PyRef::steal(PyObject_Str(value.get()));
  // str() can run Python code and fail; that second error is dropped so the caller still sees the
  // original one.
  if (!text) {
    PyErr_Clear();
    original.restore();
    return;
  }
  // Each step runs only if the one before gave an object, so a failure anywhere arrives as a null
  // `replacement` and a single branch puts the original error back.
  PyRef name_text = PyRef::steal(PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size())));
  PyRef prefix = name_text ? PyRef::steal(PyUnicode_FromFormat("argument '%U': ", name_text.get())) : PyRef();
  PyRef prefixed = prefix ? PyRef::steal(PyUnicode_Concat(prefix.get(), text.get())) : PyRef();
  PyRef replacement = prefixed ? PyRef::steal(PyObject_CallOneArg(PyExc_TypeError, prefixed.get())) : PyRef();
  if (!replacement) {
    PyErr_Clear();
    original.restore();
    return;
  }
  // The new exception takes over the caught one's cause (not the caught one
  // itself) and none of its code attributes: its text is no longer the
  // coded message those attributes describe.
  if (PyObject* cause = PyException_GetCause(value.get())) PyException_SetCause(replacement.get(), cause);
  // Takes its own reference, so `replacement` can be released on return while the error stays
  // pending.
  PyErr_SetObject(PyExc_TypeError, replacement.get());
}

}  // namespace corvane::python
