// The groundedness check of lowered rules: every variable of a rule's body
// must get its value from the data, by matching a table row, by equality
// with a grounded term, or as the result of a primitive whose inputs are
// grounded.
#pragma once

#include "sarvik/front_end/core.h"
#include "sarvik/front_end/type_error.h"
#include "support/result.h"

namespace sarvik {

// Ungrounded for the first body variable (in the order of the query's
// variables) that nothing grounds, at the rule's span.
corvane::Result<corvane::Unit, TypeError> check_groundedness(const CoreRule& rule);

}  // namespace sarvik
