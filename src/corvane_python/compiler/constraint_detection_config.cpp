// corvane.ConstraintDetectionConfig: constructor, properties, static
// methods, and the conversion of the `constraint_detection` argument.
#include "corvane_python/compiler/constraint_detection_config.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/scalar_conversions.h"
#include "corvane_python/binding/tuple_call.h"
#include "corvane_python/binding/type_name.h"
#include "corvane_python/compiler/constraint_hint_name_class.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/expressions/argument_converters.h"
#include "corvane_python/stubs/class_docs.h"
#include "corvane_python/stubs/compiler_docs.h"

namespace corvane::python {
namespace {

using detection::ConstraintDetectionConfig;
using detection::ConstraintHintName;

constexpr Signature<5> kConstructor{"ConstraintDetectionConfig",
                                    {keyword_only("max_iter"), keyword_only("max_hints"),
                                     keyword_only("constraint_hints"), keyword_only("match_limit"),
                                     keyword_only("ban_length")}};

constexpr Signature<1> kSettings{"_constraint_detection_settings", {optional("constraint_detection")}};

// Python's index conversion to an unsigned 64-bit integer: a negative or
// too large int raises OverflowError, a non-integer TypeError.
std::uint64_t extract_u64(PyObject* value) {
  PyRef index = check(PyNumber_Index(value));
  const unsigned long long n = PyLong_AsUnsignedLongLong(index.get());
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonErrorSet{};
  return n;
}

// None gives nothing, any other value an unsigned integer.
std::optional<std::uint64_t> optional_u64_argument(const char* name, PyObject* value) {
  if (value == Py_None) return std::nullopt;
  return extract_argument(name, [&] { return extract_u64(value); });
}

// A sequence other than a str, each item a hint name, kept in order with
// its repetitions.
std::vector<ConstraintHintName> extract_hint_names(PyObject* value) {
  require_vec_sequence(value);
  PyRef iterator = check(PyObject_GetIter(value));
  std::vector<ConstraintHintName> names;
  while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) {
    names.push_back(extract_constraint_hint_name(item.get()));
  }
  if (PyErr_Occurred()) throw PythonErrorSet{};
  return names;
}

PyObject* config_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  return guard([&] {
    const TupleCall call(args, kwargs);
    const auto bound = kConstructor.bind(call.call());
    ConstraintDetectionConfig config = ConstraintDetectionConfig::constructor_defaults();
    if (bound[0] != nullptr) config.max_iter = optional_u64_argument("max_iter", bound[0]);
    if (bound[1] != nullptr) config.max_hints = optional_u64_argument("max_hints", bound[1]);
    if (bound[2] != nullptr && bound[2] != Py_None) {
      config.constraint_hints = extract_argument("constraint_hints", [&] { return extract_hint_names(bound[2]); });
    }
    if (bound[3] != nullptr && bound[3] != Py_None) {
      config.match_limit = extract_argument("match_limit", [&] { return extract_u64(bound[3]); });
    }
    if (bound[4] != nullptr && bound[4] != Py_None) {
      config.ban_length = extract_argument("ban_length", [&] { return extract_u64(bound[4]); });
    }
    config.disabled = false;
    return constraint_detection_config_object(std::move(config));
  });
}

const ConstraintDetectionConfig& config_of(PyObject* self, BorrowHolder& holder) {
  return extract_frozen<ConstraintDetectionConfig>(constraint_detection_config_class(), self, holder);
}

PyRef optional_int(const std::optional<std::uint64_t>& n) {
  if (!n) return PyRef::new_ref(Py_None);
  return check(PyLong_FromUnsignedLongLong(*n));
}

PyObject* get_disabled(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return PyRef::new_ref(config_of(self, holder).disabled ? Py_True : Py_False);
  });
}

PyObject* get_constraint_hints(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return constraint_hint_name_list(config_of(self, holder).constraint_hints);
  });
}

PyObject* get_max_iter(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return optional_int(config_of(self, holder).max_iter);
  });
}

PyObject* get_max_hints(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return optional_int(config_of(self, holder).max_hints);
  });
}

PyObject* get_match_limit(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return check(PyLong_FromUnsignedLongLong(config_of(self, holder).match_limit));
  });
}

PyObject* get_ban_length(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return check(PyLong_FromUnsignedLongLong(config_of(self, holder).ban_length));
  });
}

PyObject* disable(PyObject*, PyObject*) {
  return guard([] { return constraint_detection_config_object(ConstraintDetectionConfig::disabled_settings()); });
}

PyObject* default_hints(PyObject*, PyObject*) {
  return guard([] { return constraint_hint_name_list(detection::default_hints()); });
}

PyObject* detection_settings(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kSettings.bind({args, nargs, kwnames});
    return constraint_detection_config_object(constraint_detection_argument(bound[0]));
  });
}

PyMethodDef settings_def = {"_constraint_detection_settings",
                            reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&detection_settings)),
                            METH_FASTCALL | METH_KEYWORDS,
                            "_constraint_detection_settings(constraint_detection=None)\n--\n\n"};

PyGetSetDef getsets[] = {
    {"disabled", &get_disabled, nullptr, kDetectionConfigDisabledDoc, nullptr},
    {"constraint_hints", &get_constraint_hints, nullptr, kDetectionConfigConstraintHintsDoc, nullptr},
    {"max_iter", &get_max_iter, nullptr, kDetectionConfigMaxIterDoc, nullptr},
    {"max_hints", &get_max_hints, nullptr, kDetectionConfigMaxHintsDoc, nullptr},
    {"match_limit", &get_match_limit, nullptr, kDetectionConfigMatchLimitDoc, nullptr},
    {"ban_length", &get_ban_length, nullptr, kDetectionConfigBanLengthDoc, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef methods[] = {
    {"disable", &disable, METH_NOARGS | METH_STATIC, kDetectionConfigDisableDoc},
    {"default_hints", &default_hints, METH_NOARGS | METH_STATIC, kDetectionConfigDefaultHintsDoc},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot slots[] = {{Py_tp_new, reinterpret_cast<void*>(&config_new)}, {0, nullptr}};

}  // namespace

PyClass& constraint_detection_config_class() {
  static PyClass cls([] {
    ClassDescription d = describe<ConstraintDetectionConfig>(
        "corvane.ConstraintDetectionConfig", "ConstraintDetectionConfig", kConstraintDetectionConfigDoc, Borrow::Frozen);
    d.fixed = MethodBlock{methods, getsets, slots};
    return d;
  }());
  return cls;
}

PyRef constraint_detection_config_object(ConstraintDetectionConfig config) {
  return into_pyobject(constraint_detection_config_class(), std::move(config));
}

ConstraintDetectionConfig extract_constraint_detection(PyObject* object) {
  if (is_instance_of(object, constraint_detection_config_class().type_object())) {
    BorrowHolder holder;
    return config_of(object, holder);
  }
  std::optional<bool> flag;
  if (PyBool_Check(object)) {
    flag = object == Py_True;
  } else {
    flag = numpy_bool(object);
  }
  if (flag) {
    return *flag ? ConstraintDetectionConfig::default_settings() : ConstraintDetectionConfig::disabled_settings();
  }
  const TemplateField fields[] = {{"type_name", type_name_or_nothing(object).value_or(Py_TYPE(object)->tp_name)}};
  raise_python_layer_error(PythonLayerError::InvalidConstraintDetectionConfig, fields);
}

ConstraintDetectionConfig constraint_detection_argument(PyObject* value) {
  if (value == nullptr || value == Py_None) return ConstraintDetectionConfig::default_settings();
  return extract_argument("constraint_detection", [&] { return extract_constraint_detection(value); });
}

void add_constraint_detection_settings_function(PyObject* module) {
  PyRef function = check(PyCFunction_New(&settings_def, nullptr));
  check_status(PyObject_SetAttrString(module, "_constraint_detection_settings", function.get()));
}

}  // namespace corvane::python
