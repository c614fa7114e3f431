// Rule lowering: a checked rule becomes the canonical core rule the driver
// registers: its facts a query of atoms, its actions core actions, checked
// for groundedness, then canonicalised: variables equated with a term are
// substituted away, equalities of constants become value-eq calls, and
// atoms asking one function at the same inputs are merged.
#pragma once

#include <utility>
#include <vector>

#include "sarvik/front_end/action_lowering.h"
#include "sarvik/front_end/core.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_error.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "support/result.h"

namespace sarvik {

using AnnotatedFact = GenericFact<ResolvedCallAnnotation, ResolvedVar>;

// Every call becomes an atom whose last argument is its result variable;
// a call draws its result before the calls inside it, and its atom comes
// after theirs. Equalities become Eq atoms over the sides' terms.
std::pair<CoreQuery, std::vector<AnnotatedFact>> facts_to_query(const std::vector<ResolvedFact>& facts,
                                                                const TypeInfo& type_info, SymbolGen& symbol_gen);

// A variable replaced by a term in every atom of the body, its binding put
// first among the actions.
void substitute(CoreRule& rule, const ResolvedVar& var, const AtomTerm& term);
CoreRule canonicalize(CoreRule rule, const PrimitiveEntry& value_eq, const TypeInfo& type_info);
// Atoms with one head and the same inputs are merged, their results made
// equal, until nothing changes. Keys are visited in body order.
CoreRule merge_same_input_atoms(CoreRule rule, const PrimitiveEntry& value_eq, const TypeInfo& type_info);

corvane::Result<CanonicalCoreRule, TypeError> lower_rule(const ResolvedCommand::Rule& rule, const TypeInfo& type_info,
                                                         SymbolGen& symbol_gen, bool constructor_unions_as_sets);

}  // namespace sarvik
