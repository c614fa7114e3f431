// Call resolution: once inference has fixed a call's sorts (the arguments'
// then the result's), the call names exactly one target: the declared
// function of that signature, or the one primitive of that name that
// accepts the sorts, specialised to them.
#pragma once

#include <string>
#include <vector>

#include "sarvik/front_end/primitive.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_info.h"

namespace sarvik {

// None or several candidates is an internal fault: inference only asks for
// calls whose sorts it fixed.
ResolvedCall resolve_call(const std::string& head, const std::vector<SortPtr>& sorts, const TypeInfo& type_info);

// Whether the primitive's constraints can be met with these sorts at its
// positions.
bool primitive_accepts(const PrimitiveEntry& entry, const std::vector<SortPtr>& sorts, const TypeInfo& type_info);

}  // namespace sarvik
