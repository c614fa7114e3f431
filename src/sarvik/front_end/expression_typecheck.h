// Type checking of one expression, one action or a list of facts: flatten
// into core forms over plain names, constrain, solve, and rebuild with
// resolved heads and typed variables. Nothing is registered; a failure
// leaves only the generator advanced.
#pragma once

#include <tsl/ordered_map.h>

#include <string>
#include <utility>
#include <vector>

#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_error.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "support/result.h"

namespace sarvik {

// The variables a context already binds, with their sorts: empty at top
// level, "old" and "new" in a merge expression.
using ContextBindings = tsl::ordered_map<std::string, std::pair<Span, SortPtr>>;

corvane::Result<ResolvedExpr, TypeError> typecheck_expr(const TypeInfo& type_info, SymbolGen& symbol_gen,
                                                        const Expr& expr, const ContextBindings& bindings);
corvane::Result<ResolvedAction, TypeError> typecheck_action(const TypeInfo& type_info, SymbolGen& symbol_gen,
                                                            const Action& action, const ContextBindings& bindings);
corvane::Result<std::vector<ResolvedFact>, TypeError> typecheck_facts(const TypeInfo& type_info,
                                                                      SymbolGen& symbol_gen,
                                                                      const std::vector<Fact>& facts);

}  // namespace sarvik
