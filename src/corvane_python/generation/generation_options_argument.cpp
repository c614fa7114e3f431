// Reading range parameters: the attempts of each range form in order, the
// bound readers, and the checks of the ranges read.
#include "corvane_python/generation/generation_options_argument.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/scalar_conversions.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/expressions/argument_converters.h"
#include "corvane_python/generation/interval_functions.h"
#include "corvane_zelqa_compiler/generation/range_sampling.h"

namespace corvane::python {
namespace {

using compiler::RangeBound;
using compiler::SizeRange;
using compiler::ValueRange;

// "<module>.<qualname>: <message>" of the pending exception, which is
// cleared; builtins without the module.
std::string take_python_failure() {
  // The exception is taken out of Python's error state first, because the lookups and str() below
  // are further Python calls and should not start with it pending. ValueError("bad") gives
  // "ValueError: bad"; a class Err from module pkg gives "pkg.Err: bad".
  PendingError failure = PendingError::fetch();
  PyRef value = failure.value();
  if (!value) return "unknown error";
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(value.get()));
  std::string text;
  PyRef qualname = PyRef::steal(PyObject_GetAttrString(type, "__qualname__"));
  PyRef module = PyRef::steal(PyObject_GetAttrString(type, "__module__"));
  // A missing or non-str attribute, or text with no UTF-8 form, becomes an empty string, so the
  // message is still built from whatever parts can be read.
  auto utf8 = [](PyObject* s) -> std::string {
    if (s == nullptr || !PyUnicode_Check(s)) return {};
    Py_ssize_t n = 0;
    const char* d = PyUnicode_AsUTF8AndSize(s, &n);
    return d != nullptr ? std::string(d, static_cast<std::size_t>(n)) : std::string();
  };
  const std::string module_name = utf8(module.get());
  if (!module_name.empty() && module_name != "builtins") text = module_name + ".";
  text += utf8(qualname.get());
  PyRef message = PyRef::steal(PyObject_Str(value.get()));
  text += ": " + utf8(message.get());
  // The lookups and str() above can fail and leave errors of their own; callers go on as if none
  // were pending.
  if (PyErr_Occurred()) PyErr_Clear();
  return text;
}

// Gives the class name without its module, for the hint messages. Unlike take_python_failure, a
// failure here is thrown with its Python error left pending.
std::string type_name_of(PyObject* object) {
  PyRef name = PyRef::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__name__"));
  if (!name) throw PythonErrorSet{};
  PyRef text = check(PyObject_Str(name.get()));
  Py_ssize_t n = 0;
  const char* d = PyUnicode_AsUTF8AndSize(text.get(), &n);
  if (d == nullptr) throw PythonErrorSet{};
  return std::string(d, static_cast<std::size_t>(n));
}

// For errors whose template takes a single field. It relies on raise_python_layer_error leaving by
// an exception, since returning from a [[noreturn]] function is undefined behaviour.
[[noreturn]] void raise_hint(PythonLayerError variant, std::string_view field, std::string value) {
  const TemplateField fields[] = {{field, std::move(value)}};
  raise_python_layer_error(variant, fields);
}

// The type of `out` picks the overload, which lets the bound and pair templates share one body for
// sizes and values. On false, callers either turn the pending Python error into text or clear it.
bool read_end_value(PyObject* object, std::uint64_t& out) { return extract_u64(object, out); }
bool read_end_value(PyObject* object, double& out) { return extract_real(object, out); }

std::optional<std::string> str_of(PyObject* object) {
  Py_ssize_t n = 0;
  const char* d = PyUnicode_AsUTF8AndSize(object, &n);
  if (d == nullptr) {
    // A str holding a lone surrogate has no UTF-8 form. That counts as unreadable text here, not
    // as a Python failure, so the error is dropped and the caller supplies its own message.
    PyErr_Clear();
    return std::nullopt;
  }
  return std::string(d, static_cast<std::size_t>(n));
}

// An instance of collections.abc.Mapping; a failed check counts as no.
bool is_abc_mapping(PyObject* object) {
  PyRef abc = PyRef::steal(PyImport_ImportModule("collections.abc"));
  PyRef mapping = abc ? PyRef::steal(PyObject_GetAttrString(abc.get(), "Mapping")) : PyRef();
  // PyObject_IsInstance returns -1 when the check itself raises, hence the comparison with 1
  // below; a failed import or lookup takes the 0 path.
  const int is = mapping ? PyObject_IsInstance(object, mapping.get()) : 0;
  if (PyErr_Occurred()) PyErr_Clear();
  return is == 1;
}

// Builds a bound from its variant name and payload; a null `value` means the name came as a bare
// str. The payload of "Unbounded" is not looked at, so {"Unbounded": 7} reads the same as
// "Unbounded", while a bare "Included" is refused for lack of a number.
template <class T>
Result<RangeBound<T>, std::string> bound_of_variant(const std::string& name, PyObject* value) {
  if (name == "Unbounded") return RangeBound<T>::unbounded();
  if (name != "Included" && name != "Excluded") {
    return err("unknown variant `" + name + "`, expected one of `Unbounded`, `Included`, `Excluded`");
  }
  if (value == nullptr) return err(std::string("invalid type: unit variant, expected newtype variant"));
  T v{};
  // The Python error becomes the returned text and is cleared, which keeps the rule that a failed
  // Result leaves nothing pending.
  if (!read_end_value(value, v)) return err(take_python_failure());
  return name == "Included" ? RangeBound<T>::included(v) : RangeBound<T>::excluded(v);
}

// Accepts a bare variant name or a mapping with one entry: {"Included": 3} gives an inclusive
// bound at 3. Each failing path clears Python's error, so dict_bound can discard the text without
// further cleanup.
template <class T>
Result<RangeBound<T>, std::string> deserialize_bound(PyObject* object) {
  if (PyUnicode_Check(object)) {
    auto name = str_of(object);
    if (!name) return err(std::string("expected either a str or dict for enum"));
    return bound_of_variant<T>(*name, nullptr);
  }
  // The exact dict check comes first and spares real dicts the import of collections.abc.
  if (!PyDict_Check(object) && !is_abc_mapping(object)) {
    return err(std::string("expected either a str or dict for enum"));
  }
  PyRef items = PyRef::steal(PyMapping_Items(object));
  if (!items) return err(take_python_failure());
  // The size test must precede the access to item 0, as the GET_ITEM macros do no bounds check.
  // Both {} and a dict with two kinds stop here. `key` and `value` below are borrowed and stay
  // valid while `items` is held.
  if (PyList_GET_SIZE(items.get()) != 1) return err(std::string("expected tagged enum dict to have exactly 1 key"));
  PyObject* item = PyList_GET_ITEM(items.get(), 0);
  PyObject* key = PyTuple_GET_ITEM(item, 0);
  PyObject* value = PyTuple_GET_ITEM(item, 1);
  if (!PyUnicode_Check(key)) return err(std::string("expected either a str or dict for enum"));
  auto name = str_of(key);
  if (!name) return err(std::string("expected either a str or dict for enum"));
  return bound_of_variant<T>(*name, value);
}

// Needs a real dict, since PyDict_Next does not work on other mappings. The entries may come in
// any order; bounds are not compared here, so an inverted range still succeeds and its order is
// left to the caller.
template <class T, class R>
Result<R, std::string> deserialize_range(PyObject* dict) {
  std::optional<RangeBound<T>> start, end;
  PyObject *key = nullptr, *value = nullptr;
  Py_ssize_t pos = 0;
  while (PyDict_Next(dict, &pos, &key, &value)) {
    // This runs before the name is compared, so a non-str key fails the whole reading even beside
    // a valid "start" and "end", whereas an unknown str key is skipped.
    if (!PyUnicode_Check(key)) return err(std::string("dict keys must have type str"));
    auto name = str_of(key);
    if (!name) return err(std::string("dict keys must have type str"));
    if (*name != "start" && *name != "end") continue;
    auto& slot = *name == "start" ? start : end;
    // Plain str keys cannot repeat in a dict, but instances of a str subclass with its own
    // equality can carry the same text twice.
    if (slot) return err("duplicate field `" + *name + "`");
    // PyDict_Next lends its references, and reading the number may run Python code; the extra
    // reference keeps the value alive meanwhile.
    PyRef held = PyRef::new_ref(value);
    auto b = deserialize_bound<T>(held.get());
    if (!b.ok()) return err(std::move(b).error());
    slot = std::move(b).value();
  }
  if (!start) return err(std::string("missing field `start`"));
  if (!end) return err(std::string("missing field `end`"));
  return R{*start, *end};
}

// A trial reading: failure means "not this form", with the reason dropped. A bare "Unbounded" str
// is refused here although deserialize_bound accepts it.
template <class T>
std::optional<RangeBound<T>> dict_bound(PyObject* object) {
  if (!PyDict_Check(object)) return std::nullopt;
  auto b = deserialize_bound<T>(object);
  if (!b.ok()) return std::nullopt;
  return std::move(b).value();
}

// A `(lower, upper)` pair of None or numbers: [lower, upper).
template <class T>
std::optional<std::pair<RangeBound<T>, RangeBound<T>>> number_pair(PyObject* a, PyObject* b) {
  T va{}, vb{};
  RangeBound<T> start = RangeBound<T>::unbounded(), end = RangeBound<T>::unbounded();
  // None leaves that side unbounded: (2, 5) gives [2, 5), (None, 5) has no lower end and (None,
  // None) has no ends. The first unreadable side ends the attempt with the error cleared, so the
  // next form can be tried.
  if (a != Py_None) {
    if (!read_end_value(a, va)) {
      PyErr_Clear();
      return std::nullopt;
    }
    start = RangeBound<T>::included(va);
  }
  if (b != Py_None) {
    if (!read_end_value(b, vb)) {
      PyErr_Clear();
      return std::nullopt;
    }
    end = RangeBound<T>::excluded(vb);
  }
  return std::make_pair(start, end);
}

// Steps shared by the two readings once the numbers were tried: a range,
// a pair, a pair of bound dicts, a bounds dict. Nothing when none applies.
template <class T, class R>
std::optional<R> structured_range(PyObject* object, const char* kind, PythonLayerError dict_error) {
  PyRangeParts parts;
  // The test is by attributes, not by type, so slice(1, 4, 1) passes as well as range(1, 4).
  // `parts` is read only on success, because a failed attempt may have filled some of it.
  if (extract_py_range(object, parts)) {
    // A bound pair cannot express gaps, so range(0, 10, 2) is refused here and does not fall
    // through to the later forms.
    if (parts.step != 1) {
      const TemplateField fields[] = {{"kind", kind}, {"step", std::to_string(parts.step)}};
      raise_python_layer_error(PythonLayerError::RangeStepNotOne, fields);
    }
    if constexpr (std::is_same_v<T, std::uint64_t>) {
      // A stop below zero has no unsigned end: it reads as 0.
      const auto start = static_cast<std::uint64_t>(std::max<std::int64_t>(parts.start, 0));
      // Clamping before the cast keeps a negative from wrapping to a huge unsigned number:
      // range(-3, 4) gives [0, 4) and range(-5, -2) gives [0, 0).
      const auto stop = static_cast<std::uint64_t>(std::max<std::int64_t>(parts.stop, 0));
      return R{RangeBound<T>::included(start), RangeBound<T>::excluded(stop)};
    } else {
      // For values the integer ends delimit a continuous interval: range(0, 3) gives [0.0, 3.0),
      // which contains 2.5.
      return R{RangeBound<T>::included(static_cast<double>(parts.start)),
               RangeBound<T>::excluded(static_cast<double>(parts.stop))};
    }
  }
  // Most forms have no `start` attribute, so the failed probe leaves an error that must not leak
  // into the next attempts.
  PyErr_Clear();
  if (PyTuple_Check(object) && PyTuple_GET_SIZE(object) == 2) {
    PyObject* a = PyTuple_GET_ITEM(object, 0);
    PyObject* b = PyTuple_GET_ITEM(object, 1);
    // Both sides must use the same style. (None, {"Included": 3}) fails as numbers because of the
    // dict and as bounds because of None, and ends with no range.
    if (auto pair = number_pair<T>(a, b)) return R{pair->first, pair->second};
    auto sa = dict_bound<T>(a);
    auto sb = sa ? dict_bound<T>(b) : std::nullopt;
    if (sa && sb) return R{*sa, *sb};
  }
  if (PyDict_Check(object)) {
    auto r = deserialize_range<T, R>(object);
    // A dict is the last form, so its failure is raised with its reason; returning nothing would
    // make the caller report just the type name.
    if (!r.ok()) raise_hint(dict_error, "reason", std::move(r).error());
    return std::move(r).value();
  }
  return std::nullopt;
}

// A plain number n stands for the closed range [n, n], a fixed size. Other forms go to
// structured_range, and the order of the ends is checked once, after whichever form matched.
SizeRange read_size_range(PyObject* object) {
  std::uint64_t n = 0;
  std::optional<SizeRange> range;
  if (extract_u64(object, n)) {
    range = compiler::size_range_closed(n, n);
  } else {
    PyErr_Clear();
    range = structured_range<std::uint64_t, SizeRange>(object, "size", PythonLayerError::InvalidSizeRangeDict);
  }
  if (!range) raise_hint(PythonLayerError::InvalidSizeRange, "type_name", type_name_of(object));
  if (!compiler::is_ordered(*range)) {
    raise_hint(PythonLayerError::InvalidSizeRangeBounds, "range", compiler::range_text(*range));
  }
  return *range;
}

// Returns the end's number whether it is inclusive or exclusive, and nothing for an unbounded
// side, so the caller compares positions without regard to openness.
template <class T>
std::optional<double> bound_number(const RangeBound<T>& b) {
  if (const auto* in = std::get_if<typename RangeBound<T>::Included>(&b.v)) return in->value;
  if (const auto* ex = std::get_if<typename RangeBound<T>::Excluded>(&b.v)) return ex->value;
  return std::nullopt;
}

ValueRange read_value_range(PyObject* object) {
  std::uint64_t n = 0;
  double x = 0;
  std::optional<ValueRange> range;
  // Unsigned integers are tried first, then reals, then the structured forms, with the error
  // cleared between attempts. Both 3 and 3.0 give [3.0, 3.0]; integers above 2^53 may round in the
  // cast to double.
  if (extract_u64(object, n)) {
    range = compiler::value_range_closed(static_cast<double>(n), static_cast<double>(n));
  } else {
    PyErr_Clear();
    if (extract_real(object, x)) {
      range = compiler::value_range_closed(x, x);
    } else {
      PyErr_Clear();
      range = structured_range<double, ValueRange>(object, "value", PythonLayerError::InvalidValueRangeDict);
    }
  }
  if (!range) raise_hint(PythonLayerError::InvalidValueRange, "type_name", type_name_of(object));
  const auto a = bound_number(range->start);
  const auto b = bound_number(range->end);
  // A NaN bound is refused next to an unbounded end too: it would draw NaN.
  const bool nan = (a && std::isnan(*a)) || (b && std::isnan(*b));
  // NaN needs its own test because `*b < *a` is false when either side is NaN. Equal ends pass,
  // and an unbounded side skips the order comparison.
  if (nan || (a && b && *b < *a)) {
    raise_hint(PythonLayerError::InvalidValueRangeBounds, "range", compiler::range_text(*range));
  }
  return *range;
}

std::vector<std::string> read_keys(PyObject* object) {
  // An empty sequence gives an empty list, which differs from leaving `keys` out:
  // generation_options_to_py shows [] for the one and None for the other.
  require_vec_sequence(object);
  const Py_ssize_t n = PySequence_Size(object);
  if (n < 0) throw PythonErrorSet{};
  std::vector<std::string> keys;
  keys.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    // The length was taken once before the loop, so a sequence that shrinks meanwhile raises from
    // this lookup. The text is copied below with its explicit size, which keeps embedded NULs and
    // lets `item` go after each turn.
    PyRef item = check(PySequence_GetItem(object, i));
    if (!PyUnicode_Check(item.get())) {
      PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to 'PyString'", Py_TYPE(item.get())->tp_name);
      throw PythonErrorSet{};
    }
    Py_ssize_t size = 0;
    const char* d = PyUnicode_AsUTF8AndSize(item.get(), &size);
    if (d == nullptr) throw PythonErrorSet{};
    keys.emplace_back(d, static_cast<std::size_t>(size));
  }
  return keys;
}

// The entry under `key`; a failing lookup counts as absent.
PyRef entry(PyObject* dict, const char* key) {
  PyObject* found = PyDict_GetItemString(dict, key);  // borrowed
  // None is treated like a missing entry, so {"size": None} keeps the standard size. The new
  // reference below keeps the object alive while its conversion runs Python code.
  if (found == nullptr || found == Py_None) return nullptr;
  return PyRef::new_ref(found);
}

}  // namespace

compiler::GenerationOptions extract_generation_options(PyObject* object) {
  if (!PyDict_Check(object)) raise_hint(PythonLayerError::InvalidInstanceDataHint, "type_name", type_name_of(object));
  // Starts from the standard options and replaces just the entries given; {"size": 3} leaves value
  // and keys as they were. Other names in the dict are ignored, and the first refused entry
  // abandons the whole result.
  compiler::GenerationOptions options = compiler::GenerationOptions::standard();
  if (PyRef size = entry(object, "size")) options.size = read_size_range(size.get());
  if (PyRef value = entry(object, "value")) options.value = read_value_range(value.get());
  if (PyRef keys = entry(object, "keys")) options.keys = read_keys(keys.get());
  return options;
}

PyRef generation_options_to_py(const compiler::GenerationOptions& options) {
  PyRef d = check(PyDict_New());
  PyRef size = options.size ? range_to_py(*options.size) : PyRef::new_ref(Py_None);
  // PyDict_SetItemString takes its own reference, so the local PyRef still releases the one it
  // holds.
  check_status(PyDict_SetItemString(d.get(), "size", size.get()));
  PyRef value = range_to_py(options.value);
  check_status(PyDict_SetItemString(d.get(), "value", value.get()));
  PyRef keys = PyRef::new_ref(Py_None);
  if (options.keys) {
    keys = check(PyList_New(static_cast<Py_ssize_t>(options.keys->size())));
    for (std::size_t i = 0; i < options.keys->size(); ++i) {
      const std::string& k = (*options.keys)[i];
      // PyList_SET_ITEM takes over the reference, hence release(). If decoding fails midway, the
      // list is freed with its remaining slots still null, which list deallocation allows.
      PyList_SET_ITEM(keys.get(), static_cast<Py_ssize_t>(i),
                      check(PyUnicode_DecodeUTF8(k.data(), static_cast<Py_ssize_t>(k.size()), "strict")).release());
    }
  }
  check_status(PyDict_SetItemString(d.get(), "keys", keys.get()));
  return d;
}

Result<RangeBound<std::uint64_t>, std::string> deserialize_size_bound(PyObject* object) {
  return deserialize_bound<std::uint64_t>(object);
}
Result<RangeBound<double>, std::string> deserialize_value_bound(PyObject* object) {
  return deserialize_bound<double>(object);
}

namespace {
// Replaces the detailed reason with one fixed ValueError; dict_bound leaves no Python error
// pending that this would overwrite.
template <class T>
RangeBound<T> bound_from_python(PyObject* object) {
  if (auto b = dict_bound<T>(object)) return *b;
  PyErr_SetString(PyExc_ValueError, "failed to convert into bound");
  throw PythonErrorSet{};
}
}  // namespace

RangeBound<std::uint64_t> size_bound_from_python(PyObject* object) { return bound_from_python<std::uint64_t>(object); }
RangeBound<double> value_bound_from_python(PyObject* object) { return bound_from_python<double>(object); }

Result<SizeRange, std::string> deserialize_size_range(PyObject* dict) {
  return deserialize_range<std::uint64_t, SizeRange>(dict);
}
Result<ValueRange, std::string> deserialize_value_range(PyObject* dict) {
  return deserialize_range<double, ValueRange>(dict);
}

bool extract_py_range(PyObject* object, PyRangeParts& out) {
  std::int64_t* slots[] = {&out.start, &out.stop, &out.step};
  const char* names[] = {"start", "stop", "step"};
  // Slots are written as each attribute converts, so `out` may be partly filled on false and must
  // not be used then.
  for (int i = 0; i < 3; ++i) {
    PyRef attr = PyRef::steal(PyObject_GetAttrString(object, names[i]));
    if (!attr) return false;
    // Non-int attributes go through __index__, which accepts integer-like objects and refuses
    // floats and None; slice(1, 4) therefore fails on its step.
    PyRef index = PyLong_Check(attr.get()) ? attr : PyRef::steal(PyNumber_Index(attr.get()));
    if (!index) return false;
    const long long v = PyLong_AsLongLong(index.get());
    // -1 is both a valid result, as in range(-1, 3), and the error marker, so the pending error
    // decides. Integers beyond 64 bits fail here with OverflowError.
    if (v == -1 && PyErr_Occurred()) return false;
    *slots[i] = v;
  }
  return true;
}

}  // namespace corvane::python
