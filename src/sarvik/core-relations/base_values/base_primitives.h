// The primitives of the big-rational and string sorts that work on base
// values: "pow", "sqrt", "floor" and "ceil" of big rationals, and "+" of
// strings. Each is an external function over the calling state's
// database's registry; the sorts register them with their type
// constraints. No value means the call fails for that match.
//
// Their computations are bigrat_ops', with its bound on result sizes.
#pragma once

#include <cstdint>
#include <memory>

#include "sarvik/core-relations/base_values/bigint_ops.h"
#include "sarvik/core-relations/database.h"

namespace sarvik {

std::unique_ptr<ExternalFunction> big_rat_pow();
std::unique_ptr<ExternalFunction> big_rat_sqrt();
std::unique_ptr<ExternalFunction> big_rat_floor();
std::unique_ptr<ExternalFunction> big_rat_ceil();
std::unique_ptr<ExternalFunction> string_concat();

}  // namespace sarvik
