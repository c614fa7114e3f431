// Argument extraction by name for fast-call entry points
// (METH_FASTCALL | METH_KEYWORDS, and vectorcall).
//
// A Signature lists the parameters of one callable; bind() matches the
// positional arguments and keyword names of a call against it and yields
// one borrowed object per parameter (null when an optional one is absent).
// Mismatches raise the built-in TypeError with the wording CPython uses for
// a Python function of the same signature, e.g.
//   "roll() missing 1 required positional argument: 'shift'"
//   "sum() got an unexpected keyword argument 'axes'"
//
// A failure while converting one argument is reported through
// extract_argument(), which prefixes the argument's name to a TypeError:
//   "argument 'problem': 'NoneType' object cannot be cast as 'Problem'"
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"

namespace corvane::python {

enum class ParamKind : std::uint8_t { PositionalOnly, PositionalOrKeyword, KeywordOnly };

struct Param {
  std::string_view name;
  ParamKind kind = ParamKind::PositionalOrKeyword;
  bool required = true;
};

constexpr Param required(std::string_view name, ParamKind kind = ParamKind::PositionalOrKeyword) {
  return Param{name, kind, true};
}
constexpr Param optional(std::string_view name, ParamKind kind = ParamKind::PositionalOrKeyword) {
  return Param{name, kind, false};
}
constexpr Param keyword_only(std::string_view name, bool is_required = false) {
  return Param{name, ParamKind::KeywordOnly, is_required};
}

// The arguments of one fast call, as CPython hands them over: `nargs`
// positional arguments followed by one value per name in `kwnames` (a
// tuple of str, or null).
struct CallArgs {
  PyObject* const* args = nullptr;
  Py_ssize_t nargs = 0;
  PyObject* kwnames = nullptr;
};

// Matches `call` against the parameters. `function_name` is how messages
// name the callable ("sum", "Problem.add"); `params` lists positional-only,
// then positional-or-keyword, then keyword-only parameters, with the
// optional positional ones last among the positional ones; `varargs`
// collects extra positional arguments (*args, between the positional and
// the keyword-only parameters) instead of refusing them.
// Fills `out` (one entry per parameter) and `*extra` (the extra positional
// arguments, when `varargs`); throws PythonErrorSet with a TypeError set on
// a mismatch. A malformed parameter list is an InternalError.
void bind_arguments(std::string_view function_name, std::span<const Param> params, bool varargs,
                    const CallArgs& call, std::span<PyObject*> out, std::span<PyObject* const>* extra);

template <std::size_t N>
struct BoundArgs {
  std::array<PyObject*, N> values{};   // borrowed; null for an absent optional parameter
  std::span<PyObject* const> extra;    // *args, borrowed from the call

  PyObject* operator[](std::size_t i) const { return values[i]; }
};

template <std::size_t N>
struct Signature {
  std::string_view function_name;
  std::array<Param, N> params;
  bool varargs = false;

  BoundArgs<N> bind(const CallArgs& call) const {
    BoundArgs<N> bound;
    bind_arguments(function_name, params, varargs, call, bound.values, varargs ? &bound.extra : nullptr);
    return bound;
  }
};

// Rewrites the pending exception raised while converting the argument
// `name`: an exception of exactly the built-in TypeError becomes a new
// TypeError whose message is "argument '<name>': " followed by the old
// message, with the old one's __cause__ and without its error_code and
// doc_url, which described the old text; any other exception
// stays as it is.
void prefix_argument_error(std::string_view name) noexcept;

// Runs `convert` (which throws PythonErrorSet on failure) as the conversion
// of argument `name`, prefixing a TypeError it raises.
template <class F>
decltype(auto) extract_argument(std::string_view name, F&& convert) {
  try {
    return std::forward<F>(convert)();
  } catch (const PythonErrorSet&) {
    prefix_argument_error(name);
    throw;
  }
}

}  // namespace corvane::python
