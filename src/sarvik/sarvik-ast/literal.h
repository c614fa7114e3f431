// Literal: a constant of the engine's command language, with its printed
// and debug forms.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>

#include "sarvik/numeric-id/ordered_double.h"

namespace sarvik {

struct UnitLiteral {
  friend bool operator==(UnitLiteral, UnitLiteral) { return true; }
};

class Literal {
 public:
  enum class Kind : std::uint8_t { Int, Float, String, Bool, Unit };

  Literal() : value_(UnitLiteral{}) {}
  static Literal integer(std::int64_t v) { return Literal(Value(std::in_place_index<0>, v)); }
  static Literal floating(double v) { return Literal(Value(std::in_place_index<1>, OrderedDouble(v))); }
  static Literal string(std::string v) { return Literal(Value(std::in_place_index<2>, std::move(v))); }
  static Literal boolean(bool v) { return Literal(Value(std::in_place_index<3>, v)); }
  static Literal unit() { return Literal(); }

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  std::int64_t as_int() const { return std::get<0>(value_); }
  double as_float() const { return std::get<1>(value_).value(); }
  const std::string& as_string() const { return std::get<2>(value_); }
  bool as_bool() const { return std::get<3>(value_); }

  // Floats compare as OrderedDouble does: NaN equals NaN, -0.0 equals 0.0.
  friend bool operator==(const Literal&, const Literal&) = default;

  // The printed form: 3, 2.5, 3.0, NaN, "text" (nothing escaped), true, ().
  void append_to(std::string& out) const;
  std::string to_string() const;
  std::string debug_string() const;
  std::uint64_t hash() const;

  friend std::ostream& operator<<(std::ostream& os, const Literal& lit) { return os << lit.to_string(); }

 private:
  using Value = std::variant<std::int64_t, OrderedDouble, std::string, bool, UnitLiteral>;
  explicit Literal(Value v) : value_(std::move(v)) {}
  Value value_;
};

// Whether `text` is an optional sign and one or more digits whose value is a
// signed 64-bit integer; on success the value is stored in *value.
bool parse_i64_literal(std::string_view text, std::int64_t* value);

}  // namespace sarvik
