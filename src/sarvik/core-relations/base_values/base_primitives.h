// The primitives of the big-rational and string sorts that work on base
// values: "pow", "sqrt", "floor" and "ceil" of big rationals, and "+" of
// strings. Each is an external function over the calling state's
// database's registry; the sorts register them with their type
// constraints. No value means the call fails for that match.
//
// Big-number results are bounded (kMaxBigNumberBits): "pow" refuses, before
// it computes, a result whose numerator or denominator would be longer.
#pragma once

#include <cstdint>
#include <memory>

#include "sarvik/core-relations/database.h"

namespace sarvik {

inline constexpr std::uint64_t kMaxBigNumberBits = std::uint64_t{1} << 24;

std::unique_ptr<ExternalFunction> big_rat_pow();
std::unique_ptr<ExternalFunction> big_rat_sqrt();
std::unique_ptr<ExternalFunction> big_rat_floor();
std::unique_ptr<ExternalFunction> big_rat_ceil();
std::unique_ptr<ExternalFunction> string_concat();

}  // namespace sarvik
