// The constraints type inference states for a query over plain names and
// for the core actions of an action list, which terms must end up with a
// sort, and how a failed solve becomes a type error. Order matters: the
// solver reports the first inconsistency, naming the value the failing
// constraint brings as expected and the one present as actual, so literal
// sorts come before the sorts a call demands of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sarvik/front_end/constraint.h"
#include "sarvik/front_end/core.h"
#include "sarvik/front_end/type_error.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "support/result.h"

namespace sarvik {

// A literal's built-in sort or a global's registered sort; none for a
// variable. A global without a registered sort is an internal fault.
std::optional<TypeConstraintBox> term_constraint(const PlainAtomTerm& term, const TypeInfo& type_info);

// The alternatives for a call of `head` over `terms` (the arguments, then
// the result): the declared function's signature first, then every
// primitive of that name in registration order. One alternative is given
// unwrapped, several as one exclusive choice; none is UnboundFunction.
corvane::Result<std::vector<TypeConstraintBox>, TypeError> call_constraints(const std::string& head,
                                                                            const std::vector<PlainAtomTerm>& terms,
                                                                            const Span& span,
                                                                            const TypeInfo& type_info);

corvane::Result<std::vector<TypeConstraintBox>, TypeError> query_constraints(
    const std::vector<PlainQueryAtom>& query, const TypeInfo& type_info);

// A change draws a result name with its head as hint.
corvane::Result<std::vector<TypeConstraintBox>, TypeError> action_constraints(const PlainCoreAction& action,
                                                                              const TypeInfo& type_info,
                                                                              SymbolGen& symbol_gen);

// Appends the query's constraints and puts every term of every atom in the
// range; on error the problem is unchanged.
corvane::Result<corvane::Unit, TypeError> add_query(TypeProblem& problem, const std::vector<PlainQueryAtom>& query,
                                                    const TypeInfo& type_info);
// Appends each action's constraints in order and puts the variable of
// every let in the range; an error leaves earlier actions' constraints.
corvane::Result<corvane::Unit, TypeError> add_actions(TypeProblem& problem,
                                                      const std::vector<PlainCoreAction>& actions,
                                                      const TypeInfo& type_info, SymbolGen& symbol_gen);
void assign_local_var_type(TypeProblem& problem, const std::string& name, const Span& span, SortPtr sort);

TypeError to_type_error(const TypeConstraintError& error);

}  // namespace sarvik
