// Iteration of a type as a set: whether a value of a type can be walked
// "as a set" by filters, flat maps, set conversions, generated dictionaries
// and the folds and operators that treat a value as an index domain; the
// set type of that walk and the evidence (SetDict) that tells evaluation
// how to enumerate it.
//
// The numeric fold resolution (the set iteration followed by the monoid
// of the fold operator) is built on top of this with the operator rules:
// it calls typing_check_set_iteration, then set_dict_element_type of the
// evidence, and adds its own CheckNumericFold frame to either failure.
#pragma once

#include <utility>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/set_dict.h"
#include "support/result.h"

namespace corvane::typing {

// The set type (always a Set) and the evidence.
using SetIteration = std::pair<ast::Type, SetDict>;
using SetIterationResult = Result<SetIteration, TypingError>;

// The set type and evidence of iterating a value of type `t`; `loc` is the
// span errors name. A refusal is InstanceNotFound "iteration as a set";
// every failure leaving a level (its own, or one from a tuple component or
// an ElementOf's element) gains one CheckFoldable frame for that level's
// type, innermost first. The input is only read.
SetIterationResult typing_check_set_iteration(const ast::Type& t, ast::SrcSpan loc);

// The per-component results of iterating a tuple's components, in order,
// each with the same `loc`; the first failing component ends the walk and
// its failure is returned as it came (with its own frames).
Result<std::vector<SetIteration>, TypingError> check_product_domains(const std::vector<ast::LType>& components,
                                                                     ast::SrcSpan loc);

}  // namespace corvane::typing
