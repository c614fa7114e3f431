// The integer subscripts the instance format stores for an element of a
// dictionary-keyed decision variable: integer keys as themselves, string
// keys as their index within their position's values.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "corvane_zelqa_compiler/domains/dict_keys_domain.h"

namespace corvane::compiler {

// The subscripts of the key at an offset, or nothing past the size. In a
// product an integer key gives its value (also in a category label of
// integers) and a string key its index in its component; in an explicit
// domain an integer position gives the key's value and a position with a
// table the key's index in it. A key that does not fit its position gives
// nothing.
std::optional<std::vector<std::int64_t>> instance_subscripts(const DictKeysDomain& domain, std::uint64_t offset);

}  // namespace corvane::compiler
