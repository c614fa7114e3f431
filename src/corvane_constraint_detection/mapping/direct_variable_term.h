// The decision variable of a subscripted variable term read straight from
// the compiler's variable table, for the shape a family member's terms
// nearly always have: an array variable without fixed values, subscripted
// on every axis by natural numbers in range (values put in for bound
// variables, or literals). The general evaluator built and walked a value
// for each such term, most of the mapping of a family's members.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "corvane_zelqa_compiler/values/pattern_binding.h"
#include "support/symbol.h"

namespace corvane::compiler {
class Compiler;
struct DecisionVarEntry;
}

namespace corvane::detection {

// The id the general evaluator would give `name[subscripts]`, whose
// subscript node carries `ext`, with the variables of the innermost binder
// standing for `bound` (a family body read without putting its member's
// values in); nothing whenever the term is of any other shape, a position
// is out of range or not a natural number, so that the general evaluator
// decides it, with its errors.
std::optional<compiler::DecisionVarId> direct_variable_term(const compiler::Compiler& compiler, Symbol name,
                                                            const std::vector<ast::LExpr>& subscripts,
                                                            const ast::Extension& ext,
                                                            std::span<const compiler::PatternBinding> bound = {});

// The position a subscript expression gives, when it is a stored value, a
// literal or a variable of the innermost binder standing for `bound` that
// converts to a natural number; nothing otherwise.
std::optional<std::uint64_t> subscript_position(const ast::LExpr& e, std::span<const compiler::PatternBinding> bound);
// The position a value gives as a subscript: a constant that converts to a
// natural number; nothing otherwise.
std::optional<std::uint64_t> value_position(const compiler::EvalValue& value);
// The id of an array variable's element at `index`, as element_id gives it
// for the subscript of those integers: nothing outside the shape (or for a
// variable keyed by a dictionary).
std::optional<compiler::DecisionVarId> direct_element_id(const compiler::DecisionVarEntry& entry,
                                                         std::span<const std::uint64_t> index);

// The two halves of direct_variable_term, for a family body read once per
// element: the variable's entry when the term's name and shape allow a
// direct read (nothing otherwise), which no element changes, and the
// element's id in it.
const compiler::DecisionVarEntry* direct_variable_entry(const compiler::Compiler& compiler, Symbol name,
                                                       const std::vector<ast::LExpr>& subscripts,
                                                       const ast::Extension& ext);
std::optional<compiler::DecisionVarId> direct_variable_element(const compiler::DecisionVarEntry& entry,
                                                               const std::vector<ast::LExpr>& subscripts,
                                                               std::span<const compiler::PatternBinding> bound);

}  // namespace corvane::detection
