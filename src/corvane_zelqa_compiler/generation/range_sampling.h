// Sampling inside the range hints of random generation: floats and
// naturals from a ValueRange, sizes from a SizeRange, with the emptiness
// tests the generator asks before it draws. Each draw consumes a fixed
// number of generator outputs in a fixed order (see generation_rng.h).
#pragma once

#include <cstdint>

#include "corvane_zelqa_compiler/domains/range_hints.h"
#include "corvane_zelqa_compiler/generation/generation_rng.h"

namespace corvane::compiler {

// The largest natural a draw may give: the whole unsigned range, or the
// signed one where the value is stored as a signed 64-bit number (a natural
// element; binary elements only look at whether it is zero).
enum class NaturalLimit : std::uint8_t { Unsigned, Signed };

// [a, b) and [a, b], as the option readers build them.
ValueRange value_range_closed_open(double a, double b);
SizeRange size_range_closed_open(std::uint64_t a, std::uint64_t b);
ValueRange range_from_lower_and_bound(double a, RangeBound<double> end);
SizeRange range_from_lower_and_bound(std::uint64_t a, RangeBound<std::uint64_t> end);
inline ValueRange value_range_closed(double a, double b) {
  return {RangeBound<double>::included(a), RangeBound<double>::included(b)};
}
inline SizeRange size_range_closed(std::uint64_t a, std::uint64_t b) {
  return {RangeBound<std::uint64_t>::included(a), RangeBound<std::uint64_t>::included(b)};
}

// Empty as a value range: [a, b] with a > b; (a, b) / [a, b) / (a, b] with
// b <= a; (-inf, b) with b above the largest double. Nothing else is
// empty: a NaN bound is refused when options are read, not here.
bool value_range_is_empty(const ValueRange& r);
// One double by the rule of the two bound kinds, from one 64-bit output;
// the caller has tested emptiness.
double sample_float(const ValueRange& r, GenerationRng& rng);
// sample_float after the emptiness test; an empty range is an
// InternalError ("cannot sample empty range").
double draw_float(const ValueRange& r, GenerationRng& rng);

// Whether no natural n <= 2^64 (2^63 - 1 with NaturalLimit::Signed) lies in
// the range; true for an empty range.
bool has_no_natural(const ValueRange& r, NaturalLimit limit = NaturalLimit::Unsigned);
// A natural uniform over the integers of the range (saturated to 64 bits,
// or clamped to 2^63 - 1); the caller has tested has_no_natural with the
// same limit, else an InternalError.
std::uint64_t sample_natural(const ValueRange& r, GenerationRng& rng, NaturalLimit limit = NaturalLimit::Unsigned);

// The inclusive ends of a size range (an Unbounded end is 2^64 - 1).
std::uint64_t size_lower(const SizeRange& r);
std::uint64_t size_upper(const SizeRange& r);
// Contains no unsigned 64-bit number: lower > upper, an end Excluded 0, or
// a start Excluded 2^64 - 1.
bool size_range_is_empty(const SizeRange& r);
// Uniform over [lower, upper]; an empty range is an InternalError
// ("cannot sample empty range").
std::uint64_t sample_size(const SizeRange& r, GenerationRng& rng);
// Whether the options may hold this range: its least member does not
// exceed its first non-member, so [3, 3) and [3, 2] pass and [3, 1] fails.
bool is_ordered(const SizeRange& r);

}  // namespace corvane::compiler
