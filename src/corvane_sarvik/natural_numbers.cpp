// Floats to naturals and the float text of the failures.
#include "corvane_sarvik/natural_numbers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace corvane::sarvik_conversion {

std::string float_text(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // The shortest fixed form that reads back; 310 digits hold any double.
  std::array<char, 400> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed);
  return std::string(buffer.data(), end);
}

ConversionResult<std::size_t> natural_from_f64(double x) {
  // x - trunc(x) is NaN for NaN and the infinities, so they fail here too.
  if (x < 0 || x - std::trunc(x) != 0) {
    return corvane::err(SarvikConversionError::type_mismatch("natural number literal", float_text(x)));
  }
  if (x >= 18446744073709551616.0) {
    return corvane::err(
        SarvikConversionError::type_mismatch("natural number literal within usize range", float_text(x)));
  }
  return static_cast<std::size_t>(x);
}

}  // namespace corvane::sarvik_conversion
