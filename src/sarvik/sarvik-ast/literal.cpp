// Printed, debug and hashed forms of literals.
#include "sarvik/sarvik-ast/literal.h"

#include <fmt/format.h>

#include <charconv>

#include "support/hasher.h"
#include "support/print_quote.h"

namespace sarvik {

// Converts literals to text and to hashes, and recognizes the text of integers. parse_i64_literal
// is shared by both directions: the reader uses it to classify atoms, and append_to uses it to
// notice a float that would print like an integer. It refuses a lone sign and values outside 64
// bits, and it leaves *value untouched on failure; a null pointer asks only for the test.
bool parse_i64_literal(std::string_view text, std::int64_t* value) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  // from_chars takes the minus sign but not the plus sign.
  std::string_view number = text.front() == '+' ? digits : text;
  std::int64_t parsed = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (ec != std::errc() || end != number.data() + number.size()) return false;
  if (value != nullptr) *value = parsed;
  return true;
}

void Literal::append_to(std::string& out) const {
  switch (kind()) {
    case Kind::Int:
      out += fmt::format("{}", as_int());
      return;
    case Kind::Float: {
      std::string text = corvane::format_float_positional(as_float());
      out += text;
      // A float must not read back as an integer.
      if (parse_i64_literal(text, nullptr)) out += ".0";
      return;
    }
    case Kind::String:
      out += '"';
      out += as_string();
      out += '"';
      return;
    case Kind::Bool:
      out += as_bool() ? "true" : "false";
      return;
    case Kind::Unit:
      out += "()";
      return;
  }
}

std::string Literal::to_string() const {
  std::string out;
  append_to(out);
  return out;
}

std::string Literal::debug_string() const {
  switch (kind()) {
    case Kind::Int:
      return fmt::format("Int({})", as_int());
    case Kind::Float:
      return fmt::format("Float({})", corvane::format_float_debug(as_float()));
    case Kind::String:
      return fmt::format("String({})", corvane::quoted(as_string()));
    case Kind::Bool:
      return fmt::format("Bool({})", as_bool());
    case Kind::Unit:
      return "Unit";
  }
  return {};
}

std::uint64_t Literal::hash() const {
  corvane::Hasher h;
  h.byte(static_cast<std::uint8_t>(kind()));
  switch (kind()) {
    case Kind::Int:
      h.u64(static_cast<std::uint64_t>(as_int()));
      break;
    case Kind::Float:
      // Equal literals must hash alike, and 0.0 equals -0.0 although their raw bits differ, so the
      // bits of as_float() would not do here.
      h.u64(std::get<1>(value_).canonical_bits());
      break;
    case Kind::String:
      h.str(as_string());
      break;
    case Kind::Bool:
      h.byte(as_bool() ? 1 : 0);
      break;
    case Kind::Unit:
      break;
  }
  return h.finish();
}

}  // namespace sarvik
