// Global removal: after type checking, every global becomes a table with
// no inputs holding its one value, and every reference a lookup of it.
// Inside a rule, a global the actions use is bound by an extra query atom
// through a fresh variable, which the actions then use.
#pragma once

#include <vector>

#include "sarvik/resolved.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "sarvik/type_info.h"

namespace sarvik {

// The commands of each command in order, concatenated. `type_info` gives
// the sorts of literal values bound to globals.
std::vector<ResolvedCommand> remove_globals(std::vector<ResolvedCommand> commands, SymbolGen& symbol_gen,
                                            const TypeInfo& type_info);
std::vector<ResolvedCommand> remove_globals_cmd(ResolvedCommand command, SymbolGen& symbol_gen,
                                                const TypeInfo& type_info);

// The table head of a global: a Custom function without inputs. Throws
// InternalError for a variable that is no global reference.
ResolvedCall resolved_var_to_call(const ResolvedVar& var);

// A global reference becomes the lookup of its table; other nodes stay.
ResolvedExpr replace_global_reference(ResolvedExpr expr);

}  // namespace sarvik
