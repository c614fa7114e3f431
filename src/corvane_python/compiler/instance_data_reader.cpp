// The instance-data source over Python objects.
#include "corvane_python/compiler/instance_data_reader.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/scalar_conversions.h"
#include "corvane_python/expressions/numeric_bridge.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

using compiler::SourceResult;
using typing::ConversionError;

std::atomic<bool> bridge_enabled{true};

// True for an instance of numpy.ndarray or of a subclass of it. NumPy is
// recognised by its class name, so it is never imported here.
bool is_numpy_array(PyObject* object) {
  PyObject* mro = Py_TYPE(object)->tp_mro;
  if (mro == nullptr || !PyTuple_Check(mro)) return false;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(mro); ++i) {
    auto* type = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i));
    if (std::string_view(type->tp_name) == "numpy.ndarray") return true;
  }
  return false;
}

// A buffer view of an object, released on every exit.
class BufferView {
 public:
  // Nothing (and no Python error) when the object exports no buffer.
  static std::optional<BufferView> of(PyObject* object) {
    std::optional<BufferView> result(std::in_place);
    if (PyObject_GetBuffer(object, &result->view_, PyBUF_RECORDS_RO) != 0) {
      PyErr_Clear();
      return std::nullopt;
    }
    result->held_ = true;
    return result;
  }
  BufferView() = default;
  BufferView(const BufferView&) = delete;
  BufferView& operator=(const BufferView&) = delete;
  BufferView(BufferView&& other) noexcept : view_(other.view_), held_(std::exchange(other.held_, false)) {}
  ~BufferView() {
    if (held_) PyBuffer_Release(&view_);
  }

  const Py_buffer& get() const { return view_; }
  model::ArrayDims dims() const {
    model::ArrayDims dims;
    for (int k = 0; k < view_.ndim; ++k) dims.push_back(static_cast<std::uint64_t>(view_.shape[k]));
    return dims;
  }
  // The element format without a native byte-order prefix; nothing when
  // the elements are in the other byte order.
  std::optional<std::string_view> native_format() const {
    std::string_view format = view_.format != nullptr ? view_.format : "B";
    if (!format.empty() && (format[0] == '@' || format[0] == '=')) return format.substr(1);
    if (!format.empty() && (format[0] == '<' || format[0] == '>' || format[0] == '!')) {
      bool little = format[0] == '<';
      if (little != (PY_LITTLE_ENDIAN != 0)) return std::nullopt;
      return format.substr(1);
    }
    return format;
  }

 private:
  Py_buffer view_{};
  bool held_ = false;
};

// "[2, 3]": axis lengths in brackets.
std::string lengths_text(const model::ArrayDims& dims) {
  std::string text = "[";
  for (std::size_t k = 0; k < dims.size(); ++k) {
    if (k > 0) text += ", ";
    text += std::to_string(dims[k]);
  }
  return text + "]";
}

// The shape of a NumPy array of native 64-bit integers or floats, the two
// element types whose arrays are named in the number reading's failure.
std::optional<model::ArrayDims> int64_or_float64_array_shape(PyObject* object) {
  if (!is_numpy_array(object)) return std::nullopt;
  std::optional<BufferView> view = BufferView::of(object);
  if (!view || view->get().itemsize != 8) return std::nullopt;
  std::optional<std::string_view> format = view->native_format();
  if (!format || (*format != "l" && *format != "q" && *format != "d")) return std::nullopt;
  return view->dims();
}

// The number of an object: an integer through the integer protocol
// (ints, bools, NumPy integers and booleans, objects with __index__),
// else a float through the float protocol (floats, objects with
// __float__, ints beyond 64 bits); complex numbers are refused.
SourceResult<ast::Number> read_number(PyObject* object) {
  if (std::optional<bool> truth = numpy_bool(object)) return ast::Number(std::int64_t{*truth ? 1 : 0});
  if (!is_plain_float(object)) {
    long long n = PyLong_AsLongLong(object);
    if (!(n == -1 && PyErr_Occurred())) return ast::Number(static_cast<std::int64_t>(n));
    PyErr_Clear();
  }
  double d = 0;
  if (extract_real(object, d)) return ast::Number(d);
  PyErr_Clear();
  if (std::optional<model::ArrayDims> shape = int64_or_float64_array_shape(object)) {
    return err(ConversionError::could_not_convert("Tensor with shape " + lengths_text(*shape), "scalar"));
  }
  return err(ConversionError::could_not_convert(object_of_type_text(object), "scalar"));
}

// -2^63 and 2^63 as doubles: an integral float key must lie in [lo, hi).
constexpr double kInt64Low = -9223372036854775808.0;
constexpr double kInt64High = 9223372036854775808.0;

// One component of a dictionary key: a text, or a number that is an
// integer or an integral float within the signed 64-bit range. Anything
// else fails from the object's type to "dict key".
SourceResult<model::PrimValue> read_key_component(PyObject* object) {
  auto refuse = [&] { return err(ConversionError::could_not_convert(object_of_type_text(object), "dict key")); };
  if (PyUnicode_Check(object)) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(object, &size);
    if (data == nullptr) {
      PyErr_Clear();
      return refuse();
    }
    return model::PrimValue::string(std::string(data, static_cast<std::size_t>(size)));
  }
  SourceResult<ast::Number> number = read_number(object);
  if (!number) return refuse();
  if (number->is_integer()) return model::PrimValue::integer(std::get<std::int64_t>(number->value()));
  double d = std::get<double>(number->value());
  // Saturating would merge distinct keys (1e20 and 1e21), so keys outside
  // the range are refused like fractional ones.
  if (!(d >= kInt64Low && d < kInt64High) || std::trunc(d) != d) return refuse();
  return model::PrimValue::integer(static_cast<std::int64_t>(d));
}

SourceResult<model::DictKey> read_key(PyObject* key) {
  if (!PyTuple_Check(key)) return model::DictKey::prim(CORVANE_TRY(read_key_component(key)));
  std::vector<model::PrimValue> components;
  components.reserve(static_cast<std::size_t>(PyTuple_GET_SIZE(key)));
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(key); ++i) {
    components.push_back(CORVANE_TRY(read_key_component(PyTuple_GET_ITEM(key, i))));
  }
  return model::DictKey::tuple(std::move(components));
}

class PythonDataSource final : public compiler::InstanceDataSource {
 public:
  explicit PythonDataSource(PyRef object) : object_(std::move(object)) {
    if (!object_) throw InternalError("instance-data source over no object");
  }

  SourceResult<ast::Number> number() override { return read_number(object_.get()); }

  SourceResult<model::PrimValue> label() override {
    auto value = extract_category_label_value(object_.get());
    if (!value) return err(std::move(value).error().error);
    KeyValue key = std::move(value).value();
    if (auto* text = std::get_if<std::string>(&key.v)) return model::PrimValue::string(std::move(*text));
    return model::PrimValue::integer(std::get<std::int64_t>(key.v));
  }

  SourceResult<std::vector<compiler::SourcePtr>> list() override {
    PyObject* object = object_.get();
    auto refuse = [&] { return err(ConversionError::could_not_convert(object_of_type_text(object), "vector")); };
    if (PyUnicode_Check(object) || !PySequence_Check(object)) return refuse();
    PyRef items = PyRef::steal(PySequence_Fast(object, "instance data is not a sequence"));
    if (!items) {
      PyErr_Clear();
      // A tuple whose iteration fails is still read by position.
      if (!PyTuple_Check(object)) return refuse();
      items = object_;
    }
    // No Python code runs while the references are taken, so the list
    // cannot change under the loop.
    Py_ssize_t n = PySequence_Fast_GET_SIZE(items.get());
    PyObject** data = PySequence_Fast_ITEMS(items.get());
    std::vector<compiler::SourcePtr> sources;
    sources.reserve(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) sources.push_back(python_data_source(PyRef::new_ref(data[i])));
    return sources;
  }

  SourceResult<std::vector<compiler::SourceDictEntry>> dict() override {
    PyObject* object = object_.get();
    if (!PyDict_Check(object)) return err(ConversionError::could_not_convert(object_of_type_text(object), "dict"));
    // A snapshot of the entries: reading a key may run Python code
    // (__index__, __float__), which must not see the walk change under it.
    // The snapshot holds a reference to each key and value, in the
    // dictionary's order, without a tuple per entry.
    std::vector<std::pair<PyRef, PyRef>> items;
    items.reserve(static_cast<std::size_t>(PyDict_GET_SIZE(object)));
    Py_ssize_t position = 0;
    PyObject* key_object = nullptr;
    PyObject* value_object = nullptr;
    while (PyDict_Next(object, &position, &key_object, &value_object))
      items.emplace_back(PyRef::new_ref(key_object), PyRef::new_ref(value_object));
    std::vector<compiler::SourceDictEntry> entries;
    entries.reserve(items.size());
    for (auto& [k, v] : items) {
      model::DictKey key = CORVANE_TRY(read_key(k.get()));
      entries.push_back({std::move(key), python_data_source(std::move(v))});
    }
    return entries;
  }

  std::optional<compiler::SourceArray> object_array() override {
    PyObject* object = object_.get();
    if (!is_numpy_array(object)) return std::nullopt;
    std::optional<BufferView> view = BufferView::of(object);
    if (!view) return std::nullopt;
    const Py_buffer& b = view->get();
    std::optional<std::string_view> format = view->native_format();
    if (!format || *format != "O" || b.itemsize != static_cast<Py_ssize_t>(sizeof(PyObject*))) return std::nullopt;
    compiler::SourceArray array{view->dims(), {}, std::nullopt};
    // The array exists, so its element count fits in memory already.
    std::size_t count = 1;
    for (std::uint64_t length : array.shape) count *= static_cast<std::size_t>(length);
    array.items.reserve(count);
    if (count == 0) return array;
    // Row-major walk of the logical indices through the strides.
    std::vector<Py_ssize_t> index(static_cast<std::size_t>(b.ndim), 0);
    const char* base = static_cast<const char*>(b.buf);
    for (std::size_t done = 0; done < count; ++done) {
      Py_ssize_t offset = 0;
      for (int k = 0; k < b.ndim; ++k) offset += index[static_cast<std::size_t>(k)] * b.strides[k];
      PyObject* item = *reinterpret_cast<PyObject* const*>(base + offset);
      array.items.push_back(python_data_source(PyRef::new_ref(item != nullptr ? item : Py_None)));
      for (int k = b.ndim - 1; k >= 0; --k) {
        auto& i = index[static_cast<std::size_t>(k)];
        if (++i < b.shape[k]) break;
        i = 0;
      }
    }
    return array;
  }

  std::optional<model::NumericStorage> numeric_array() override {
    if (!bridge_enabled.load(std::memory_order_relaxed) || !is_numpy_array(object_.get())) return std::nullopt;
    return numeric_storage_from_buffer(object_.get());
  }

 private:
  PyRef object_;
};

}  // namespace

compiler::SourcePtr python_data_source(PyRef object) { return std::make_unique<PythonDataSource>(std::move(object)); }

bool numeric_bridge_enabled() { return bridge_enabled.load(std::memory_order_relaxed); }

void set_numeric_bridge_enabled(bool enabled) { bridge_enabled.store(enabled, std::memory_order_relaxed); }

}  // namespace corvane::python
