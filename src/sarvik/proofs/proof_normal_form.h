// Proof normal form: queries rewritten so that every custom-function call
// stands alone at the top of a fact, (= (f a1 ... an) v), and no primitive
// takes a function or constructor call as an argument. Nested calls move
// into fresh variables bound by extra equality facts, placed before the
// fact they came from. Only the term encoding needs it; nothing fails.
#pragma once

#include <vector>

#include "sarvik/front_end/resolved.h"
#include "sarvik/sarvik-ast/symbol_gen.h"

namespace sarvik {

// (= (f a1 ... an) v) with f a custom function and v a variable: the one
// place normal form leaves a custom call in a query.
bool is_function_fact(const ResolvedFact& fact);

// Rules (their bodies), checks, the :until facts of schedules, and the
// command inside a fail; every other command comes back unchanged.
ResolvedCommand normalize_command(ResolvedCommand command, SymbolGen& symbol_gen);
ResolvedSchedule normalize_schedule(ResolvedSchedule schedule, SymbolGen& symbol_gen);
// A custom call lifted from a query writes a warning (target
// "sarvik::proofs::proof_normal_form"); one lifted from under a primitive
// takes a name of the hint "v" and writes nothing.
std::vector<ResolvedFact> normalize_facts(SymbolGen& symbol_gen, std::vector<ResolvedFact> facts);

}  // namespace sarvik
