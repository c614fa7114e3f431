// Type checking of a rule: its facts and actions share one constraint
// problem, so a variable bound in the body and used in the actions gets
// one sort and an action's calls can fix the sorts of body variables.
// Nothing is registered; only the generator's counts advance.
#pragma once

#include "sarvik/front_end/desugared_command.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_error.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "support/result.h"

namespace sarvik {

// What a rule's actions may read: constructors (and globals) only, as in
// any program, or any function, as the term encoding's own rules do, whose
// actions read the proofs of the rows and edges their queries matched.
enum class RuleReads { Constructors, Functions };

// Errors in this order of precedence: unknown heads of the body, the
// lowering of the actions, their constraints, inference, annotation, and
// last, unless `reads` allows it, a rule action reading a custom function
// (LookupInRuleDisallowed).
corvane::Result<ResolvedCommand::Rule, TypeError> typecheck_rule(const TypeInfo& type_info,
                                                                 const DesugaredCommand::Rule& rule,
                                                                 SymbolGen& symbol_gen,
                                                                 RuleReads reads = RuleReads::Constructors);
// The general road typecheck_rule takes for what the signature walk
// leaves: it gives the same rule, errors and drawn names for every rule.
corvane::Result<ResolvedCommand::Rule, TypeError> typecheck_rule_by_solving(
    const TypeInfo& type_info, const DesugaredCommand::Rule& rule, SymbolGen& symbol_gen,
    RuleReads reads = RuleReads::Constructors);

// The first call of a custom function that is not a global, in action
// order and, within an expression, a call before its arguments; the heads
// of sets and changes are not reads.
corvane::Result<corvane::Unit, TypeError> check_no_lookups(const std::vector<ResolvedAction>& actions,
                                                           const TypeInfo& type_info);

}  // namespace sarvik
