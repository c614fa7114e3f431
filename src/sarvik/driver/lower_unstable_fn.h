// lower_unstable_fn: the name literal of an "unstable-fn" call, resolved
// once when the call is lowered for the backend: a declared function is
// reached through its table action, a primitive through the one external
// id whose signature fits some declared function sort. The errors end the
// lowering, and the command carrying the call fails with them.
#pragma once

#include <tsl/ordered_map.h>

#include <string>

#include "sarvik/driver/egraph.h"
#include "sarvik/driver/engine_error.h"
#include "sarvik/front_end/core.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sort/fn.h"

namespace sarvik {

// `call` is the specialised "unstable-fn" primitive, `name` its first
// argument; the captured sorts are the call's input sorts after the name.
EngineResult<ResolvedFunction> lower_unstable_fn(const SpecializedPrimitive& call, const AtomTerm& name,
                                                 const tsl::ordered_map<std::string, Function>& functions,
                                                 const TypeInfo& type_info,
                                                 const sarvik_bridge::BackendEGraph& backend);

}  // namespace sarvik
