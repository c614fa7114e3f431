// The small terms the detection rule builders share: the condition facts
// `have` and `belong_to` of the analysis universe, and the constructor names
// that other layers spell as owned text. They consume what they wrap and
// cannot fail.
#pragma once

#include <string>

#include "corvane_sarvik/ast/nodes.h"
#include "sarvik/sarvik-ast/expr.h"
#include "support/symbol.h"

namespace corvane::detection {

// (have x), the argument unchanged.
sarvik::Expr have_term(sarvik::Expr x);
// (belong_to x V), V the encoding of the node.
sarvik::Expr belong_to_term(sarvik::Expr x, sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse> v);
// (belong_to s V), s the rule variable of the symbol's text (never a string
// literal), V the encoding of the node.
sarvik::Expr belong_to_var_term(Symbol s, sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse> v);
// "Sos1", the head of a hint of that kind.
std::string sos1_hint_name();
// "Instantiated", the head of the domain of one family member.
std::string instantiated_domain_name();

}  // namespace corvane::detection
