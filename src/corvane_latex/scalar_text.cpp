// The text of a scalar: shortest round-trip digits placed without exponent.
#include <charconv>
#include <cmath>
#include <string>

#include "corvane_latex/render_expr.h"

namespace corvane::latex {

std::string scalar_text(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // The shortest scientific form ("d.ddde±XX") holds exactly the digits
  // that read back as x; they are then placed by the exponent. The fixed
  // format would write the exact binary value instead.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
  (void)ec;  // 64 characters hold every double in this form
  std::string s(buffer, end);
  std::string out;
  std::size_t at = 0;
  if (s[0] == '-') {
    out.push_back('-');
    at = 1;
  }
  std::size_t e = s.find('e');
  std::string digits;
  for (std::size_t k = at; k < e; ++k) {
    if (s[k] != '.') digits.push_back(s[k]);
  }
  long exponent = std::stol(s.substr(e + 1));
  long point = exponent + 1;  // digits before the decimal point
  long n = static_cast<long>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace corvane::latex
