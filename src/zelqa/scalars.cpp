// Coefficients, bounds and the tolerance.
#include "zelqa/scalars.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "support/log.h"
#include "zelqa/float_text.h"

namespace zelqa {

// Turns raw doubles into checked values and renders the outcomes as text. The factories hand back
// either the value or an error through Result; the error carries just an enumerator, or for a
// bound the two ends as given, so its wording is built later, when a text function is called. The
// tolerance takes a longer path: get_default reads the environment on its first call,
// default_atol_from_env checks the bytes, parses them and tests the sign, and each refusal ends in
// the built-in default. Apart from that one static value, no state is kept between calls.
std::string_view message(CoefficientError e) {
  switch (e) {
    case CoefficientError::Zero:
      return "Coefficient must be non-zero";
    case CoefficientError::Infinite:
      return "Coefficient must be finite";
    case CoefficientError::NaN:
      return "Coefficient must be not NaN";
  }
  // The switch has no default label, so a compiler can warn about an enumerator without a case; a
  // value outside the enum ends here with an empty text.
  return "";
}

std::string_view debug(CoefficientError e) {
  switch (e) {
    case CoefficientError::Zero:
      return "Zero";
    case CoefficientError::Infinite:
      return "Infinite";
    case CoefficientError::NaN:
      return "NaN";
  }
  return "";
}

std::string_view conversion_text(CoefficientError e) {
  switch (e) {
    case CoefficientError::Zero:
      return "the coefficient is zero";
    case CoefficientError::Infinite:
      return "the coefficient is infinite";
    case CoefficientError::NaN:
      return "the coefficient is NaN";
  }
  return "";
}

std::string shape_error_text(std::string_view rendered) {
  constexpr std::string_view prefix = "ShapeError/";
  if (!rendered.starts_with(prefix)) return std::string(rendered);
  std::string_view rest = rendered.substr(prefix.size());
  // The first ": " after the prefix ends the kind, so later ones stay in the description:
  // "ShapeError/Kind: a: b" gives "a: b".
  auto sep = rest.find(": ");
  if (sep == std::string_view::npos) return std::string(rendered);
  return std::string(rest.substr(sep + 2));
}

Result<Coefficient, CoefficientError> Coefficient::try_from(double x) {
  // NaN needs its own test: it is not infinite and compares unequal to 0, so it would pass both
  // tests below and be stored.
  if (std::isnan(x)) return corvane::err(CoefficientError::NaN);
  if (std::isinf(x)) return corvane::err(CoefficientError::Infinite);
  if (x == 0) return corvane::err(CoefficientError::Zero);
  return Coefficient(x);
}

double Coefficient::abs() const { return std::fabs(value_); }

Result<std::optional<Coefficient>, CoefficientError> Coefficient::add(Coefficient a, Coefficient b) {
  // 1e308 + 1e308 overflows to infinity and is refused, while 2.5 + -2.5 gives 0, a success that
  // holds no coefficient, so callers must check both layers.
  double s = a.value_ + b.value_;
  if (std::isinf(s)) return corvane::err(CoefficientError::Infinite);
  if (s == 0) return std::optional<Coefficient>();
  return std::optional<Coefficient>(Coefficient(s));
}

std::string BoundError::message() const {
  auto l = shortest_text(lower), u = shortest_text(upper);
  switch (kind) {
    case Kind::NotANumber:
      return fmt::format("lower({}) or upper({}) never be NAN", l, u);
    case Kind::InvalidInfinity:
      return fmt::format("lower({}) = +inf or upper({}) = -inf is not allowed", l, u);
    case Kind::UpperSmallerThanLower:
      return fmt::format("Lower is larger than Upper: lower({}) > upper({})", l, u);
  }
  return "";
}

std::string BoundError::debug() const {
  const char* name = kind == Kind::NotANumber        ? "NotANumber"
                     : kind == Kind::InvalidInfinity ? "InvalidInfinity"
                                                     : "UpperSmallerThanLower";
  return fmt::format("{} {{ lower: {}, upper: {} }}", name, debug_text(lower), debug_text(upper));
}

Result<Bound, BoundError> Bound::create(double lower, double upper) {
  // Comparisons with NaN are false, so without this test create(NaN, 1) would pass the two below
  // and yield a Bound.
  if (std::isnan(lower) || std::isnan(upper))
    return corvane::err(BoundError{BoundError::Kind::NotANumber, lower, upper});
  constexpr double inf = std::numeric_limits<double>::infinity();
  if (lower == inf || upper == -inf) return corvane::err(BoundError{BoundError::Kind::InvalidInfinity, lower, upper});
  // Equal ends are accepted, so [3, 3] is a valid single-point bound.
  if (lower > upper) return corvane::err(BoundError{BoundError::Kind::UpperSmallerThanLower, lower, upper});
  return Bound{lower, upper};
}

Bound Bound::unbounded() {
  constexpr double inf = std::numeric_limits<double>::infinity();
  return Bound{-inf, inf};
}

std::string Bound::text() const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  std::string out;
  if (lower == -inf) {
    out += "(-inf";
  } else {
    out += '[';
    append_shortest_text(out, lower);
  }
  out += ", ";
  if (upper == inf) {
    out += "inf)";
  } else {
    append_shortest_text(out, upper);
    out += ']';
  }
  return out;
}

std::string Bound::debug() const { return "Bound" + text(); }

std::string ATol::debug() const { return "ATol(" + debug_text(value_) + ")"; }

namespace {

constexpr double kDefaultAtol = 1e-6;
constexpr std::string_view kAtolTarget = "zelqa::atol";

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the number of continuation bytes: 0xC3 >> 5 is 6, so one
    // follows. A stray continuation byte such as 0x80 matches no pattern and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // At least extra + 1 bytes must remain, which keeps s[i + k] below inside the view. The sign
    // test comes first because the cast would turn -1 into a huge size.
    if (extra < 0 || s.size() - i <= static_cast<std::size_t>(extra)) return false;
    std::uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 0x2) return false;
      // Each continuation byte adds its low six bits: 0xC3 0xA9 starts as 3, and (3 << 6) | 0x29
      // gives 0xE9.
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not Unicode.
    if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return false;
    i += extra + 1;
  }
  return true;
}

// Folds the ASCII letters of a alone, so b must already be in lower case.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != b[i]) return false;
  }
  return true;
}

// A decimal literal: [sign] (digits [. digits] | . digits) [(e|E) [sign] digits],
// or [sign] inf / infinity / nan in any case. No surrounding white space.
std::optional<double> parse_decimal(std::string_view s) {
  // The sign is taken off here and applied again at the end, since from_chars refuses a leading
  // '+'.
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (iequals(s, "inf") || iequals(s, "infinity")) {
    double inf = std::numeric_limits<double>::infinity();
    return negative ? -inf : inf;
  }
  if (iequals(s, "nan")) return std::numeric_limits<double>::quiet_NaN();
  std::size_t i = 0, int_digits = 0, frac_digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++frac_digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and the empty string
  // do not.
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  // Out of range still yields the correctly rounded infinity or zero.
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars leaves v untouched on a range error, so strtod supplies the result: 1e999 becomes
    // infinity, 1e-999 zero. It needs a terminated string, which a view does not promise, hence
    // the copy.
    v = std::strtod(std::string(s).c_str(), nullptr);
  } else if (res.ec != std::errc() || res.ptr != s.data() + s.size()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

}  // namespace

namespace detail {

double default_atol_from_env(const char* text) {
  if (text == nullptr) return kDefaultAtol;
  std::string_view s(text);
  // Bytes that are not UTF-8 fall back without a log line, unlike the refusals below, so the
  // warning that quotes the value is given valid text.
  if (!valid_utf8(s)) return kDefaultAtol;
  auto v = parse_decimal(s);
  if (!v) {
    corvane::log(corvane::LogLevel::Warn, kAtolTarget,
                 fmt::format("Invalid ZELQA_DEFAULT_ATOL value (not a number): '{}'. Using default 1e-6", s));
    return kDefaultAtol;
  }
  // NaN fails this comparison too, so "nan" parses but ends in the must-be-positive warning, as do
  // "0" and "-1".
  if (*v > 0) {
    corvane::log(corvane::LogLevel::Info, kAtolTarget,
                 fmt::format("Using ZELQA_DEFAULT_ATOL environment variable: {}", shortest_text(*v)));
    return *v;
  }
  corvane::log(corvane::LogLevel::Warn, kAtolTarget,
               fmt::format("Invalid ZELQA_DEFAULT_ATOL value (must be positive): {}. Using default 1e-6",
                           shortest_text(*v)));
  return kDefaultAtol;
}

}  // namespace detail

ATol ATol::get_default() {
  // A function-local static is initialised once, and concurrent first
  // callers wait for it; afterwards it is only read.
  static const double value = detail::default_atol_from_env(std::getenv("ZELQA_DEFAULT_ATOL"));
  return ATol(value);
}

}  // namespace zelqa
