// Float, natural and size draws from range hints, and their emptiness
// tests.
#include "corvane_zelqa_compiler/generation/range_sampling.h"

#include <cmath>
#include <limits>
#include <variant>

#include "support/internal_error.h"

namespace corvane::compiler {
namespace {

using VB = RangeBound<double>;
using SB = RangeBound<std::uint64_t>;
// Draws floats, naturals and sizes from ranges whose ends are included, excluded or unbounded, and
// tells whether a range has anything to draw. Each end is read as a kind and a value, and the
// value means nothing when the kind is unbounded. The natural test counts in exact 128-bit
// integers, while the natural draw works out 64-bit ends and saturates. Some draws check for
// emptiness themselves and others leave it to the caller, so the matching test has to come first
// there.
constexpr double kMaxDouble = std::numeric_limits<double>::max();
// 2^64 is exact as a double but 2^64 - 1 is not, so limits are compared with this value.
constexpr double kTwoPow64 = 18446744073709551616.0;
constexpr std::uint64_t kSampleU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kI64Max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

enum class BoundKind { Included, Excluded, Unbounded };

template <class T>
BoundKind kind_of(const RangeBound<T>& b) {
  // The enumerators of BoundKind must stay in the order of the variant's alternatives, since the
  // index is cast directly.
  return static_cast<BoundKind>(b.v.index());
}
template <class T>
T value_of(const RangeBound<T>& b) {
  if (const auto* in = std::get_if<typename RangeBound<T>::Included>(&b.v)) return in->value;
  if (const auto* ex = std::get_if<typename RangeBound<T>::Excluded>(&b.v)) return ex->value;
  // An unbounded end reads as 0, so callers look at the kind before using it as a limit.
  return T{};
}

// a + w * u when the width is a finite double below the largest one, else
// the blend of the two ends by u.
double scaled_draw(double a, double b, double u_from_w(GenerationRng&), GenerationRng& rng) {
  // For [-5, 5] and u = 0.25 this gives -2.5. Ends such as -1.7e308 and 1.7e308 have an infinite
  // width, so they take the blend, whose products stay finite. Both paths use one draw.
  const double w = b - a;
  if (std::isfinite(w) && w < kMaxDouble) return a + w * u_from_w(rng);
  const double u = u_from_w(rng);
  return a * (1.0 - u) + b * u;
}
double draw_u52(GenerationRng& rng) { return rng.u52(); }

// x is an integer an unsigned 64-bit number holds.
bool is_u64_integer(double x) { return x >= 0.0 && x < kTwoPow64 && std::floor(x) == x; }

// Saturating: NaN and negatives give 0, 2^64 and above 2^64 - 1.
std::uint64_t saturate_u64(double x) {
  // Written as a negation so that NaN lands here too. Both limits come before the cast, which is
  // undefined for values outside the 64-bit range.
  if (!(x > 0.0)) return 0;
  if (x >= kTwoPow64) return kSampleU64Max;
  return static_cast<std::uint64_t>(x);
}

// The least and greatest integer of the range's naturals, exact over
// [0, 2^64 + 1] (which doubles cannot hold), before any limit.
struct NaturalSpan {
  __int128 least;
  __int128 greatest;
};
__int128 exact_int(double integral) { return static_cast<__int128>(integral); }

// Included 2.3, excluded 2.3 and excluded 2.0 all start at 3; an end of 4.7 gives 4 either way,
// and an excluded 4.0 gives 3. A greatest of -1 marks an end below every natural. The caller must
// first rule out NaN and starts above 2^64, whose conversion might not fit.
NaturalSpan natural_span(const ValueRange& r) {
  __int128 least = 0;
  switch (kind_of(r.start)) {
    case BoundKind::Included:
      least = value_of(r.start) <= 0.0 ? 0 : exact_int(std::ceil(value_of(r.start)));
      break;
    case BoundKind::Excluded:
      least = value_of(r.start) < 0.0 ? 0 : exact_int(std::floor(value_of(r.start))) + 1;
      break;
    case BoundKind::Unbounded:
      break;
  }
  __int128 greatest = static_cast<__int128>(1) << 64;
  const double b = value_of(r.end);
  switch (kind_of(r.end)) {
    case BoundKind::Included:
      if (b < kTwoPow64) greatest = b < 0.0 ? -1 : exact_int(std::floor(b));
      break;
    case BoundKind::Excluded:
      if (b <= kTwoPow64) greatest = b <= 0.0 ? -1 : exact_int(std::ceil(b)) - 1;
      break;
    case BoundKind::Unbounded:
      break;
  }
  return {least, greatest};
}

}  // namespace

ValueRange value_range_closed_open(double a, double b) { return {VB::included(a), VB::excluded(b)}; }
SizeRange size_range_closed_open(std::uint64_t a, std::uint64_t b) { return {SB::included(a), SB::excluded(b)}; }
ValueRange range_from_lower_and_bound(double a, RangeBound<double> end) { return {VB::included(a), end}; }
SizeRange range_from_lower_and_bound(std::uint64_t a, RangeBound<std::uint64_t> end) {
  return {SB::included(a), end};
}

bool value_range_is_empty(const ValueRange& r) {
  const BoundKind s = kind_of(r.start);
  const BoundKind e = kind_of(r.end);
  const double a = value_of(r.start);
  const double b = value_of(r.end);
  if (s == BoundKind::Included && e == BoundKind::Included) return a > b;
  // With one end excluded, equal ends leave nothing: [2, 2) is empty while [2, 2] holds 2.
  if (s != BoundKind::Unbounded && e == BoundKind::Excluded) return b <= a;
  if (s == BoundKind::Excluded && e == BoundKind::Included) return b <= a;
  if (s == BoundKind::Unbounded && e == BoundKind::Excluded) return b > kMaxDouble;
  return false;
}

// Does not test for emptiness; draw_float does so before calling it. Every path uses exactly one
// generator output.
double sample_float(const ValueRange& r, GenerationRng& rng) {
  const double a = value_of(r.start);
  const double b = value_of(r.end);
  switch (kind_of(r.start)) {
    case BoundKind::Included:
      if (kind_of(r.end) == BoundKind::Unbounded) return scaled_draw(a, kMaxDouble, draw_u52, rng);
      return scaled_draw(a, b, draw_u52, rng);
    case BoundKind::Excluded: {
      const double hi = kind_of(r.end) == BoundKind::Unbounded ? kMaxDouble : b;
      // u is never 0, so the excluded start never gets the full weight; it can be 1 only when the
      // end is not excluded.
      const double u = kind_of(r.end) == BoundKind::Excluded ? rng.uopen() : rng.uoc();
      return a * (1.0 - u) + hi * u;
    }
    case BoundKind::Unbounded:
      break;
  }
  // With no ends at all the draw is from [0, 1), not from the whole range of doubles.
  if (kind_of(r.end) == BoundKind::Unbounded) return rng.u53();
  // The missing start is taken as -kMaxDouble. For b = 0 the width is kMaxDouble itself, which
  // fails the next test, so the blend is used.
  const double w = b + kMaxDouble;
  if (std::isfinite(w) && w < kMaxDouble) return -kMaxDouble + w * rng.u52();
  const double u = rng.u52();
  return b * u + (-kMaxDouble) * (1.0 - u);
}

double draw_float(const ValueRange& r, GenerationRng& rng) {
  if (value_range_is_empty(r)) throw InternalError("cannot sample empty range");
  return sample_float(r, rng);
}

bool has_no_natural(const ValueRange& r, NaturalLimit limit) {
  if (value_range_is_empty(r)) return true;
  // NaN ends satisfy no comparison: no natural lies in such a range.
  if (std::isnan(value_of(r.start)) || std::isnan(value_of(r.end))) return true;
  // Also keeps huge and infinite starts away from the integer conversion in natural_span.
  if (kind_of(r.start) != BoundKind::Unbounded && value_of(r.start) > kTwoPow64) return true;
  const NaturalSpan span = natural_span(r);
  // Under the Signed limit a range starting at 2^63 has no natural, though it has some without
  // that limit.
  const __int128 top = limit == NaturalLimit::Signed ? static_cast<__int128>(kI64Max) : span.greatest;
  return span.least > span.greatest || span.least > top;
}

// Call has_no_natural first: negative ends saturate to 0 here, so the ends of [-3, -1] both become
// 0 and the range can no longer be told from [0, 0].
std::uint64_t sample_natural(const ValueRange& r, GenerationRng& rng, NaturalLimit limit) {
  // The ends as the arithmetic of the draw defines them: an integer end
  // moves by one when excluded, any other rounds inwards.
  double lower = 0.0;
  std::uint64_t lower_bits = 0;
  bool lower_exact = false;
  const double a = value_of(r.start);
  switch (kind_of(r.start)) {
    case BoundKind::Included:
      if (is_u64_integer(a)) {
        lower_bits = static_cast<std::uint64_t>(a);
        lower_exact = true;
      } else {
        lower = std::ceil(a);
      }
      break;
    case BoundKind::Excluded:
      if (is_u64_integer(a)) {
        // The step is made in integers because a double cannot hold 2^53 + 1. It cannot wrap, as
        // the largest double below 2^64 is 2^64 - 2048.
        lower_bits = static_cast<std::uint64_t>(a) + 1;
        lower_exact = true;
      } else {
        // Rounding up already passes an excluded fraction, 2.5 giving 3, so nothing is added.
        lower = std::ceil(a);
      }
      break;
    case BoundKind::Unbounded:
      lower_exact = true;
      break;
  }
  const std::uint64_t lo = lower_exact ? lower_bits : saturate_u64(std::fmax(std::ceil(lower), 0.0));

  std::uint64_t hi = kSampleU64Max;
  const double b = value_of(r.end);
  switch (kind_of(r.end)) {
    case BoundKind::Included:
      hi = is_u64_integer(b) ? static_cast<std::uint64_t>(b) : saturate_u64(std::fmin(std::floor(b), kTwoPow64));
      break;
    case BoundKind::Excluded:
      if (is_u64_integer(b)) {
        // Subtracting 1 from 0 would wrap to 2^64 - 1 and open the range to every natural.
        if (b == 0.0) throw InternalError("cannot sample empty range");
        hi = static_cast<std::uint64_t>(b) - 1;
      } else {
        hi = saturate_u64(std::fmin(std::floor(b), kTwoPow64));
      }
      break;
    case BoundKind::Unbounded:
      break;
  }
  // Comes after the end is worked out. If lo is above the lowered hi, uniform_inclusive returns
  // nothing, without a draw, and the throw below follows.
  if (limit == NaturalLimit::Signed && hi > kI64Max) hi = kI64Max;
  auto drawn = rng.uniform_inclusive(lo, hi);
  if (!drawn) throw InternalError("cannot sample empty range");
  return *drawn;
}

std::uint64_t size_lower(const SizeRange& r) {
  switch (kind_of(r.start)) {
    case BoundKind::Included:
      return value_of(r.start);
    case BoundKind::Excluded:
      return value_of(r.start) + 1;  // wraps only for 2^64 - 1, an empty range
    case BoundKind::Unbounded:
      break;
  }
  return 0;
}

std::uint64_t size_upper(const SizeRange& r) {
  switch (kind_of(r.end)) {
    case BoundKind::Included:
      return value_of(r.end);
    case BoundKind::Excluded:
      return value_of(r.end) - 1;  // wraps only for 0, an empty range
    case BoundKind::Unbounded:
      break;
  }
  return kSampleU64Max;
}

bool size_range_is_empty(const SizeRange& r) {
  // The two wrapping cases are settled before the comparison: an excluded end of 0 would otherwise
  // read as an upper size of 2^64 - 1.
  if (kind_of(r.end) == BoundKind::Excluded && value_of(r.end) == 0) return true;
  if (kind_of(r.start) == BoundKind::Excluded && value_of(r.start) == kSampleU64Max) return true;
  return size_lower(r) > size_upper(r);
}

std::uint64_t sample_size(const SizeRange& r, GenerationRng& rng) {
  if (size_range_is_empty(r)) throw InternalError("cannot sample empty range");
  // The check above ensures lower <= upper, so the optional holds a value.
  return *rng.uniform_inclusive(size_lower(r), size_upper(r));
}

// Weaker than being non-empty: it asks only that the start does not pass the point just after the
// end.
bool is_ordered(const SizeRange& r) {
  const BoundKind s = kind_of(r.start);
  const BoundKind e = kind_of(r.end);
  if (s == BoundKind::Unbounded || e == BoundKind::Unbounded) return true;
  const std::uint64_t a = value_of(r.start);
  const std::uint64_t b = value_of(r.end);
  if (s == BoundKind::Included && a == 0) return true;
  if (e == BoundKind::Included && b == kSampleU64Max) return true;
  // An excluded start at the maximum has its least member at 2^64, past every end; only the
  // excluded end at the same value is accepted here.
  if (s == BoundKind::Excluded && a == kSampleU64Max) return e == BoundKind::Excluded && b == kSampleU64Max;
  // Least member against the first non-member, in 65 bits.
  const unsigned __int128 least = static_cast<unsigned __int128>(a) + (s == BoundKind::Excluded ? 1 : 0);
  const unsigned __int128 first_out = static_cast<unsigned __int128>(b) + (e == BoundKind::Included ? 1 : 0);
  // [3, 3) compares 3 with 3 and is ordered though empty; (3, 3) compares 4 with 3 and is not. [4,
  // 3] passes as 4 against 4, and [5, 3] fails.
  return least <= first_out;
}

}  // namespace corvane::compiler
