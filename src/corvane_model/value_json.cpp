// JSON texts of numbers and strings.
#include "corvane_model/value_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace corvane::model {

// Appends JSON text to the caller's string without clearing it. Numbers go through std::to_chars
// into a stack buffer, strings byte by byte between quotes.
void write_json_number(std::string& out, const ast::Number& n) {
  char buf[64];
  if (const auto* i = std::get_if<std::int64_t>(&n.value())) {
    auto r = std::to_chars(buf, buf + sizeof buf, *i);
    out.append(buf, r.ptr);
    return;
  }
  const double d = std::get<double>(n.value());
  // Tested before the conversion, since to_chars would write nan or inf, which JSON has no words
  // for.
  if (!std::isfinite(d)) {
    out.append("null");
    return;
  }
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  out.append(text);
  // The shortest text of 2.0 is "2", which would read back as an integer; 0.5 and 1e+30 already
  // show that they are floats.
  if (text.find_first_of(".eE") == std::string_view::npos) out.append(".0");
}

void write_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : s) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test for
    // control bytes.
    const auto b = static_cast<unsigned char>(c);
    switch (b) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case 0x08: out.append("\\b"); break;
      case 0x09: out.append("\\t"); break;
      case 0x0A: out.append("\\n"); break;
      case 0x0C: out.append("\\f"); break;
      case 0x0D: out.append("\\r"); break;
      default:
        if (b < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[b >> 4]);
          out.push_back(kHex[b & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

}  // namespace corvane::model
