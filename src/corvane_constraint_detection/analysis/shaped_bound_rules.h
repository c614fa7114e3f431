// The bound rules of array and dictionary variables. Their elements have
// no terms of their own until a constraint subscripts them, so each bound
// side becomes rules in MODEL_ANALYSIS, one per index pattern (a way of
// naming the elements in a query), that state the bound fact of the
// element at every index the e-graph knows to lie in the variable's index
// sets. Rule names join the side ("lower-bound", "upper-bound"), the
// variable's name, the pattern's name and the bound's form with "-".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "corvane_constraint_detection/analysis/model_analysis.h"
#include "corvane_model/decision_variable.h"
#include "sarvik/driver/egraph.h"
#include "sarvik/sarvik-ast/expr.h"
#include "support/symbol.h"

namespace corvane::detection {

// One way of naming the elements of a variable in a rule.
struct IndexPattern {
  sarvik::Expr pattern;                // the element term: the variable subscripted
  std::vector<sarvik::Fact> facts;     // what binds the index variables
  std::vector<sarvik::Expr> arguments; // one per index, what a function bound takes
  // The subscripts: the list of index variables, or one variable standing
  // for the whole subscript list.
  std::variant<std::vector<sarvik::Expr>, Symbol> subscripts;
  std::string name;                    // "components", "opaque" or "tuple"
};

// `h` tells apart the variables of the "tuple" pattern of one decision
// variable from another's. Array variables: "components", then, with two
// axes or more, "opaque" and "tuple"; dictionary variables the same by
// key arity.
std::vector<IndexPattern> array_index_patterns(Symbol name, std::size_t axes, std::uint64_t h);
std::vector<IndexPattern> dict_index_patterns(Symbol name, const model::TotalDictKeySpec& keys,
                                              const sarvik_ast::ConversionEnv& env, ARecord& record, std::uint64_t h);

// The h of a decision variable's patterns: the first output of xoshiro256**
// seeded by a fresh nonce.
std::uint64_t fresh_pattern_number();

struct ShapedBoundContext {
  const model::DecisionVariable& variable;
  const sarvik_ast::ConversionEnv& env;
  ARecord& record;
  const std::vector<IndexPattern>& patterns;
  sarvik::EGraph& egraph;
  Symbol name;
};

// The rules of one side (`lower`: the lower bound), one per pattern in
// order. The first rule the engine refuses ends the call with the model
// error SarvikError; the rules before it stay. A bound form the
// representation does not admit is an internal error.
Result<Unit, model::ModelErrorWithStack> add_array_bound_rules(const ShapedBoundContext& context, bool lower);
Result<Unit, model::ModelErrorWithStack> add_dict_bound_rules(const ShapedBoundContext& context, bool lower);

// Both sides of an array or dictionary variable, lower first; nothing for
// a variable without shape.
Result<Unit, model::ModelErrorWithStack> add_shaped_bound_rules(sarvik::EGraph& egraph,
                                                                const model::DecisionVariable& variable,
                                                                const sarvik_ast::ConversionEnv& env,
                                                                ARecord& record);

}  // namespace corvane::detection
