// The variable-name check of checked rules and actions: a variable that is
// not a global must not look like one. The host decides, through its
// prefix check, whether a violation is an error (strict mode) or a
// warning given once; the first error stops the walk.
#pragma once

#include <vector>

#include "sarvik/front_end/front_end_host.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_error.h"
#include "support/result.h"

namespace sarvik {

// Every variable of the actions: the one each let binds, then every
// variable node of its expressions, children before their call.
corvane::Result<corvane::Unit, TypeError> check_global_prefixes(const std::vector<ResolvedAction>& actions,
                                                                FrontEndHost& host);
// The body facts in order (an equality's left side first), then the
// actions as above.
corvane::Result<corvane::Unit, TypeError> check_rule_variable_names(const ResolvedCommand::Rule& rule,
                                                                    FrontEndHost& host);

}  // namespace sarvik
