// Shortest and debug texts of doubles, built on std::to_chars's shortest
// round-trip digits.
#include "zelqa/float_text.h"

#include <charconv>
#include <cmath>

namespace zelqa {

namespace {

// Handles the non-finite values for both text forms, since std::to_chars would spell them its own
// way. A true result means the text is complete and the caller must add nothing; the sign of a NaN
// is dropped.
bool special_text(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(x)) {
    out += x < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

}  // namespace

void append_shortest_text(std::string& out, double x) {
  if (special_text(out, x)) return;
  // 1e308 in fixed notation has 309 digits; 5e-324 needs 325 characters.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  out.append(buf, res.ptr);
}

std::string shortest_text(double x) {
  std::string out;
  append_shortest_text(out, x);
  return out;
}

std::string debug_text(double x) {
  std::string out;
  if (special_text(out, x)) return out;
  double mag = std::fabs(x);
  // Zero is excluded because its magnitude is also below 1e-4, yet it must print as 0.0.
  if (mag != 0 && (mag < 1e-4 || mag >= 1e16)) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view s(buf, res.ptr - buf);
    // Rewrites the exponent that std::to_chars pads and signs: 1e-07 becomes 1e-7 and 2e+16
    // becomes 2e16.
    auto e = s.find('e');
    out.append(s.substr(0, e));
    out += 'e';
    std::string_view exp = s.substr(e + 1);
    if (exp.front() == '-') {
      out += '-';
      exp.remove_prefix(1);
    } else if (exp.front() == '+') {
      exp.remove_prefix(1);
    }
    while (exp.size() > 1 && exp.front() == '0') exp.remove_prefix(1);
    out.append(exp);
    return out;
  }
  append_shortest_text(out, x);
  // The fixed text of 3.0 is "3", so the suffix makes it "3.0"; negative zero becomes "-0.0".
  if (std::trunc(x) == x && out.find('.') == std::string::npos) out += ".0";
  return out;
}

}  // namespace zelqa
