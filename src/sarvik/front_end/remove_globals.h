// Global removal: after type checking, every global becomes a table with
// no inputs holding its one value, and every reference a lookup of it.
// Inside a rule, a global the actions use is bound by an extra query atom
// through a fresh variable, which the actions then use.
#pragma once

#include <tsl/ordered_map.h>

#include <vector>

#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/symbol_gen.h"

namespace sarvik {

// The commands of each command in order, concatenated. `type_info` gives
// the sorts of literal values bound to globals.
std::vector<ResolvedCommand> remove_globals(std::vector<ResolvedCommand> commands, SymbolGen& symbol_gen,
                                            const TypeInfo& type_info);
std::vector<ResolvedCommand> remove_globals_cmd(ResolvedCommand command, SymbolGen& symbol_gen,
                                                const TypeInfo& type_info);

// The proof mode's removal: a global becomes a constructor without inputs
// (unextractable, internal-let) whose term is unioned with the value, and
// every reference, in rules too, a call of it; no names are drawn. A
// global of a sort without e-classes is an internal error (the encoding
// refuses such a let before this runs).
std::vector<ResolvedCommand> proof_remove_globals(std::vector<ResolvedCommand> commands, const TypeInfo& type_info);
std::vector<ResolvedCommand> proof_remove_globals_cmd(ResolvedCommand command, const TypeInfo& type_info);

// The table head of a global: a Custom function without inputs. Throws
// InternalError for a variable that is no global reference.
ResolvedCall resolved_var_to_call(const ResolvedVar& var);

// The globals a rule's actions use, each with the fresh variable that
// stands for it; in order of first use.
using GlobalRefMap = tsl::ordered_map<ResolvedVar, ResolvedExpr, ResolvedVarHash>;

// At a global reference, draws a fresh variable of the global's sort with
// the global's name as hint and records it under the global, replacing an
// earlier entry; every other node draws nothing. Returns `expr` unchanged.
const ResolvedExpr& collect_global_ref(const ResolvedExpr& expr, SymbolGen& symbol_gen, GlobalRefMap& map);

// A global reference becomes the lookup of its table; other nodes stay.
ResolvedExpr replace_global_reference(ResolvedExpr expr);

}  // namespace sarvik
