// Rule sorts without solving. A call of a declared function that no
// primitive shares a name with has every sort fixed by its signature: a
// body variable takes the input sort of the first place it fills, a let's
// variable the sort of its value. A call of a primitive name is settled
// when its arguments' sorts are known and leave exactly one candidate (the
// declared function or one primitive) that fixes the result, as the
// solver's choice would collapse. One walk over the facts, then the
// actions, settles what the solver would find. Anything it cannot settle
// at once (an unknown head, an overload the sorts leave open, a wrong
// arity, a sort that does not fit, an unbound or rebound variable, a set
// of a constructor, a union the sort forbids) leaves the rule to the
// solver, whose errors stay what they were.
#pragma once

#include <optional>

#include "sarvik/front_end/desugared_command.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/symbol_gen.h"

namespace sarvik {

// The rule as solving and annotation give it, or none; nothing is drawn
// from a generator either way.
std::optional<ResolvedCommand::Rule> resolve_rule_by_signatures(const TypeInfo& type_info,
                                                                const DesugaredCommand::Rule& rule);

// Draws the fresh names checking `rule` draws, in the same order (the
// body's calls before their arguments; the actions' calls after theirs,
// each set and change after its arguments; then every change once more),
// so that the generator ends where inference would leave it.
void draw_rule_check_names(SymbolGen& symbol_gen, const DesugaredCommand::Rule& rule);

}  // namespace sarvik
