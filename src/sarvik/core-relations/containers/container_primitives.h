// The constructor primitives of the container kinds, as external functions
// over the calling state's database's registries: "vec-of", "vec-append",
// "set-of", "multiset-of", "multiset-single" and "multiset-reset-counts".
// The sorts register them with their type constraints and say, through
// `elements_need_rebuild`, whether their elements may be e-class ids.
//
// No vector of more than kMaxContainerElements elements and no multiset of
// more occurrences is built: the primitive yields no value, decided before
// anything is built.
//
// container_merge is the merge operation the rule bridge gives each
// container type: it unites two containers that became equal.
#pragma once

#include <cstdint>
#include <memory>

#include "sarvik/core-relations/containers/container_values.h"
#include "sarvik/core-relations/database.h"

namespace sarvik {

inline constexpr std::uint64_t kMaxContainerElements = std::uint64_t{1} << 28;

std::unique_ptr<ExternalFunction> vec_of(bool elements_need_rebuild);
std::unique_ptr<ExternalFunction> vec_append(bool elements_need_rebuild);
std::unique_ptr<ExternalFunction> set_of(bool elements_need_rebuild);
std::unique_ptr<ExternalFunction> multiset_of(bool elements_need_rebuild);
std::unique_ptr<ExternalFunction> multiset_single(bool elements_need_rebuild);
std::unique_ptr<ExternalFunction> multiset_reset_counts();

// (a, b) -> a when equal; otherwise stages the union (a, b, the current
// value of `ts_counter`) into `uf_table` and gives the smaller.
ContainerMerge container_merge(CounterId ts_counter, TableId uf_table);

}  // namespace sarvik
