// The two text forms of a 64-bit float used by every SDK message: the
// shortest positional form and the debug form.
#pragma once

#include <string>

namespace zelqa {

// Shortest digits that read back as the same double, positional notation
// (1e-7 -> 0.0000001), integral values without a fraction (2.0 -> 2),
// "inf", "-inf", "NaN", "-0".
std::string shortest_text(double x);
void append_shortest_text(std::string& out, double x);

// Like the shortest form, but integral values keep ".0" and non-zero values
// below 1e-4 or at least 1e16 in magnitude use an exponent (1e-6, 2e16).
std::string debug_text(double x);

}  // namespace zelqa
