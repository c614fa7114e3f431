// The SDK's checked scalars: Coefficient (a finite, non-zero term
// multiplier), Bound (the interval of a decision variable) and ATol (the
// absolute tolerance, with a process-wide default read once from
// ZELQA_DEFAULT_ATOL).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace zelqa {

using corvane::Result;

enum class CoefficientError { Zero, Infinite, NaN };

// "Coefficient must be non-zero", "Coefficient must be finite", "Coefficient must be not NaN".
std::string_view message(CoefficientError e);
// The variant name: Zero, Infinite or NaN.
std::string_view debug(CoefficientError e);
// The text the value-conversion error carries: "the coefficient is zero", ...
std::string_view conversion_text(CoefficientError e);

// The text the value-conversion error's ShapeError carries for an array-shape
// error rendered as "ShapeError/<kind>: <description>": the description
// alone, or the whole text when it does not have that form.
std::string shape_error_text(std::string_view rendered);

class Coefficient {
 public:
  // NaN -> NaN, +-infinity -> Infinite, +-0 -> Zero; anything else as given.
  static Result<Coefficient, CoefficientError> try_from(double x);

  double value() const { return value_; }
  double abs() const;

  // The sum of two coefficients: absent when it is exactly 0. A sum that
  // overflows to infinity is refused (Infinite), so that no function ever
  // holds a non-finite coefficient; NaN cannot arise from finite operands.
  static Result<std::optional<Coefficient>, CoefficientError> add(Coefficient a, Coefficient b);

  friend bool operator==(Coefficient, Coefficient) = default;

 private:
  explicit Coefficient(double v) : value_(v) {}
  double value_;
};

struct BoundError {
  enum class Kind { NotANumber, InvalidInfinity, UpperSmallerThanLower };
  Kind kind;
  double lower;
  double upper;

  std::string message() const;
  std::string debug() const;
};

struct Bound {
  double lower;
  double upper;

  // Checks, in order: a NaN end, lower = +inf or upper = -inf, lower > upper.
  static Result<Bound, BoundError> create(double lower, double upper);
  static Bound of_binary() { return Bound{0.0, 1.0}; }
  static Bound unbounded();

  // "[0, 1]", "(-inf, inf)", "[-2.5, inf)".
  std::string text() const;
  // "Bound[0, 1]".
  std::string debug() const;

  friend bool operator==(const Bound&, const Bound&) = default;
};

class ATol {
 public:
  explicit ATol(double v) : value_(v) {}
  double value() const { return value_; }

  // The process-wide default: ZELQA_DEFAULT_ATOL when it holds a positive
  // number, otherwise 1e-6. The environment is read once, on first use.
  static ATol get_default();

  // "ATol(1e-6)".
  std::string debug() const;

 private:
  double value_;
};

namespace detail {
// The default tolerance for a value of ZELQA_DEFAULT_ATOL (nullptr when
// unset), logging what it decided under the target "zelqa::atol".
double default_atol_from_env(const char* text);
}  // namespace detail

}  // namespace zelqa
