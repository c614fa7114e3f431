// Copying a numeric buffer into compact storage.
#include "corvane_python/expressions/numeric_bridge.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "corvane_python/binding/python_error.h"

namespace corvane::python {
namespace {

enum class Family : std::uint8_t { Signed, Unsigned, Float };

struct Format {
  Family family;
  std::size_t size;  // bytes per element
  bool swap;         // stored in the other byte order than this machine's
};

// The struct-module format of a buffer: an optional byte-order prefix and
// one type code. Sizes come from the buffer's item size, which the
// exporter states for native and standard sizes alike.
std::optional<Format> parse_format(const char* text, Py_ssize_t itemsize) {
  std::string_view f = text ? text : "B";
  bool big = std::endian::native == std::endian::big;
  if (!f.empty() && std::string_view("@=<>!").find(f[0]) != std::string_view::npos) {
    if (f[0] == '<') big = false;
    if (f[0] == '>' || f[0] == '!') big = true;
    f.remove_prefix(1);
  }
  if (f.size() != 1) return std::nullopt;
  const bool swap = big != (std::endian::native == std::endian::big);
  const auto size = static_cast<std::size_t>(itemsize);
  const char c = f[0];
  if (std::string_view("bhilqn").find(c) != std::string_view::npos && (size == 1 || size == 2 || size == 4 || size == 8))
    return Format{Family::Signed, size, swap};
  if (std::string_view("BHILQN").find(c) != std::string_view::npos && (size == 1 || size == 2 || size == 4 || size == 8))
    return Format{Family::Unsigned, size, swap};
  if ((c == 'e' && size == 2) || (c == 'f' && size == 4) || (c == 'd' && size == 8))
    return Format{Family::Float, size, swap};
  return std::nullopt;
}

// The element's bits as an unsigned word of its size, in this machine's
// byte order.
std::uint64_t load_bits(const char* p, std::size_t size, bool swap) {
  switch (size) {
    case 1: {
      std::uint8_t v;
      std::memcpy(&v, p, 1);
      return v;
    }
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, p, 2);
      return swap ? __builtin_bswap16(v) : v;
    }
    case 4: {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return swap ? __builtin_bswap32(v) : v;
    }
    default: {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      return swap ? __builtin_bswap64(v) : v;
    }
  }
}

std::int64_t sign_extend(std::uint64_t bits, std::size_t size) {
  if (size == 8) return static_cast<std::int64_t>(bits);
  const unsigned shift = static_cast<unsigned>(64 - 8 * size);
  return static_cast<std::int64_t>(bits << shift) >> shift;  // arithmetic shift since C++20
}

// IEEE binary16 widened exactly to a double.
double half_to_double(std::uint16_t h) {
  const bool negative = h & 0x8000;
  const int exponent = (h >> 10) & 0x1F;
  const int mantissa = h & 0x3FF;
  double magnitude;
  if (exponent == 0) {
    magnitude = std::ldexp(static_cast<double>(mantissa), -24);
  } else if (exponent == 31) {
    magnitude = mantissa ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
  } else {
    magnitude = std::ldexp(static_cast<double>(mantissa | 0x400), exponent - 25);
  }
  return negative ? -magnitude : magnitude;
}

double load_float(const char* p, const Format& f) {
  const std::uint64_t bits = load_bits(p, f.size, f.swap);
  if (f.size == 2) return half_to_double(static_cast<std::uint16_t>(bits));
  if (f.size == 4) return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
  return std::bit_cast<double>(bits);
}

// Calls visit(pointer) for every element in row-major order of the logical
// index; stops early (false) when visit returns false.
template <class F>
bool walk(const Py_buffer& view, F&& visit) {
  const auto* base = static_cast<const char*>(view.buf);
  const int ndim = view.ndim;
  if (ndim == 0) return visit(base);
  const Py_ssize_t inner_len = view.shape[ndim - 1];
  const Py_ssize_t inner_stride = view.strides[ndim - 1];
  std::vector<Py_ssize_t> index(static_cast<std::size_t>(ndim), 0);
  for (int k = 0; k < ndim; ++k)
    if (view.shape[k] == 0) return true;
  const char* row = base;
  for (;;) {
    const char* p = row;
    for (Py_ssize_t i = 0; i < inner_len; ++i, p += inner_stride)
      if (!visit(p)) return false;
    // Advance the outer axes like an odometer.
    int k = ndim - 2;
    for (; k >= 0; --k) {
      row += view.strides[k];
      if (++index[static_cast<std::size_t>(k)] < view.shape[k]) break;
      row -= view.strides[k] * view.shape[k];
      index[static_cast<std::size_t>(k)] = 0;
    }
    if (k < 0) return true;
  }
}

struct BufferHold {
  Py_buffer view{};
  bool held = false;
  ~BufferHold() {
    if (held) PyBuffer_Release(&view);
  }
};

}  // namespace

std::optional<model::NumericStorage> numeric_storage_from_buffer(PyObject* object) {
  // Byte strings export their bytes as unsigned integers, but they are
  // texts, not arrays of numbers.
  if (!PyObject_CheckBuffer(object) || PyBytes_Check(object) || PyByteArray_Check(object)) return std::nullopt;
  BufferHold hold;
  if (PyObject_GetBuffer(object, &hold.view, PyBUF_RECORDS_RO) != 0) {
    // An exporter that cannot give a strided, formatted, direct buffer: the
    // caller converts element by element.
    if (!PyErr_ExceptionMatches(PyExc_BufferError) && !PyErr_ExceptionMatches(PyExc_TypeError) &&
        !PyErr_ExceptionMatches(PyExc_ValueError))
      throw PythonErrorSet{};
    PyErr_Clear();
    return std::nullopt;
  }
  hold.held = true;
  const Py_buffer& view = hold.view;
  if (view.suboffsets != nullptr || view.ndim < 0 || (view.shape == nullptr && view.ndim > 0)) return std::nullopt;
  const auto format = parse_format(view.format, view.itemsize);
  if (!format) return std::nullopt;

  model::ArrayDims shape;
  for (int k = 0; k < view.ndim; ++k) {
    if (view.shape[k] < 0) return std::nullopt;  // a broken exporter
    shape.push_back(static_cast<std::uint64_t>(view.shape[k]));
  }
  std::vector<Py_ssize_t> contiguous;
  Py_buffer strided = view;
  if (view.strides == nullptr && view.ndim > 0) {
    // Without strides the buffer is C-contiguous.
    contiguous.assign(static_cast<std::size_t>(view.ndim), view.itemsize);
    for (int k = view.ndim - 1; k > 0; --k) contiguous[static_cast<std::size_t>(k - 1)] = contiguous[static_cast<std::size_t>(k)] * view.shape[k];
    strided.strides = contiguous.data();
  }
  auto count = model::element_count(shape);
  if (!count) return std::nullopt;
  model::check_allocatable(*count, 8);
  const auto n = static_cast<std::size_t>(*count);

  if (format->family == Family::Float) {
    std::vector<double> data(n);
    std::size_t i = 0;
    walk(strided, [&](const char* p) {
      data[i++] = load_float(p, *format);
      return true;
    });
    auto built = model::NumericStorage::floats(std::move(shape), std::move(data));
    if (!built.ok()) return std::nullopt;
    return std::move(built).value();
  }
  std::vector<std::int64_t> data(n);
  std::size_t i = 0;
  const bool complete = walk(strided, [&](const char* p) {
    const std::uint64_t bits = load_bits(p, format->size, format->swap);
    if (format->family == Family::Signed) {
      data[i++] = sign_extend(bits, format->size);
      return true;
    }
    if (bits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    data[i++] = static_cast<std::int64_t>(bits);
    return true;
  });
  if (!complete) return std::nullopt;
  auto built = model::NumericStorage::integers(std::move(shape), std::move(data));
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

}  // namespace corvane::python
