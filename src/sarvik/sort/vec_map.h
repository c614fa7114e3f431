// "unstable-vec-map": a function value applied to every element of a
// vector. One primitive exists per fitting function sort, input vector
// sort and output vector sort, registered when the last of them is
// declared, so the same combinations exist whatever the declaration order.
// Sorts are matched by name.
#pragma once

#include <memory>

#include "sarvik/front_end/front_end_host.h"
#include "sarvik/sort/fn.h"
#include "sarvik/sort/vec.h"

namespace sarvik {

// (F, I) -> O when F has one input, named like I's element sort, and an
// output named like O's element sort; nothing otherwise.
void register_vec_map(FrontEndHost& host, const std::shared_ptr<const FunctionSort>& function,
                      const std::shared_ptr<const VecSortImpl>& input, const std::shared_ptr<const VecSortImpl>& output);
// For a new function sort: every ordered pair of declared vector sorts.
void register_vec_maps(FrontEndHost& host, const std::shared_ptr<const FunctionSort>& function);
// For a new vector sort V: with every declared function sort and vector
// sort S (V included), S to V, and V to S when S is another sort.
void register_vec_maps_for_vector(FrontEndHost& host, const std::shared_ptr<const VecSortImpl>& vector);

}  // namespace sarvik
