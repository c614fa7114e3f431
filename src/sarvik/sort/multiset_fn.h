// The multiset primitives over function values: "unstable-multiset-map",
// "-filter", "-filter-not", "-reduce", "-flat-map", "-fill-index" and
// "-clear-index". Each exists per fitting function sort and multiset
// sort(s), registered when the later of them is declared, so either
// declaration order gives the same combinations. Sorts match by name.
#pragma once

#include <memory>

#include "sarvik/front_end/front_end_host.h"
#include "sarvik/sort/fn.h"
#include "sarvik/sort/multiset.h"

namespace sarvik {

// (F, A) -> B when F maps A's element sort to B's.
void register_multiset_map(FrontEndHost& host, const std::shared_ptr<const FunctionSort>& function,
                           const std::shared_ptr<const MultiSetSortImpl>& input,
                           const std::shared_ptr<const MultiSetSortImpl>& output);
// The filters, the reduce, the two index primitives and the flat map over
// one multiset sort, each where F fits it.
void register_multiset_function_primitives(FrontEndHost& host, const std::shared_ptr<const FunctionSort>& function,
                                           const std::shared_ptr<const MultiSetSortImpl>& multiset);
// For a new multiset sort M: with every declared function sort, the maps
// between M and every multiset sort (M included), then M's own primitives.
void register_multiset_fn_primitives_for_multiset(FrontEndHost& host,
                                                  const std::shared_ptr<const MultiSetSortImpl>& multiset);
// For a new function sort: the maps of every ordered pair of multiset
// sorts, then every multiset sort's own primitives.
void register_multiset_fn_primitives_for_function(FrontEndHost& host,
                                                  const std::shared_ptr<const FunctionSort>& function);

}  // namespace sarvik
