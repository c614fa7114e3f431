// Type checking of desugared commands, in program order, against the
// host's registry. Declarations enter the registry as they pass, so a
// later command sees the sorts, functions and globals of earlier ones; a
// declaration that fails registers nothing, and binding a global again
// keeps the sort it was first bound with (the driver refuses the rebinding
// itself, and references must keep typing as the table it already has).
#pragma once

#include "sarvik/front_end/desugared_command.h"
#include "sarvik/front_end/front_end_host.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/rule_typecheck.h"
#include "sarvik/front_end/type_error.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "support/result.h"

namespace sarvik {

// The resolved command of the same kind, or the first error. A chain of
// `fail` is checked as a loop; its inner error is the error of the chain.
// `reads` is what the actions of a rule may read.
corvane::Result<ResolvedCommand, TypeError> typecheck_command(FrontEndHost& host, const DesugaredCommand& command,
                                                              RuleReads reads = RuleReads::Constructors);

// Registers the declaration's FuncType when every check passes, the merge
// (which sees "old" and "new" of the output sort, and the function itself)
// included. A name already declared keeps its first type.
corvane::Result<ResolvedFunctionDecl, TypeError> typecheck_function(TypeInfo& type_info, SymbolGen& symbol_gen,
                                                                    const FunctionDecl& decl);

// The until facts of every run; rule-set names are not looked up here.
corvane::Result<ResolvedSchedule, TypeError> typecheck_schedule(const TypeInfo& type_info, SymbolGen& symbol_gen,
                                                                const Schedule& schedule);

}  // namespace sarvik
