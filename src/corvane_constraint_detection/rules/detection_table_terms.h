// Terms over the tables of the detection run that the hint rules read and
// write (`constraint_sources`, `sum_of_vars`, `all_binary_vars`,
// `set_like_of`, `hint_detected`, `partial_sos1_candidate`, `type_of`) and
// the one type every rule asks about, the binary dynamic scalar. Rule
// variables are written by their plain names; nothing here fails.
#pragma once

#include <string>
#include <vector>

#include "sarvik/sarvik-ast/expr.h"
#include "support/symbol.h"

namespace corvane::detection {

// The rule variable of that name ("?M" keeps its question mark), and the
// symbol the pattern builders turn into it.
sarvik::Expr rule_var(const char* name);
Symbol rule_symbol(const char* name);
// (head args...)
sarvik::Expr term_call(const std::string& head, std::vector<sarvik::Expr> args = {});

// (constraint_sources e), (sum_of_vars e), (type_of e)
sarvik::Expr constraint_sources_of(sarvik::Expr e);
sarvik::Expr sum_of_vars_of(sarvik::Expr e);
sarvik::Expr type_of_term(sarvik::Expr e);
// (all_binary_vars vars), (hint_detected hint)
sarvik::Expr all_binary_vars_row(sarvik::Expr vars);
sarvik::Expr hint_detected_row(sarvik::Expr hint);
// (set_like_of collection element)
sarvik::Expr set_like_of_row(sarvik::Expr collection, sarvik::Expr element);
// (partial_sos1_candidate binaries partners)
sarvik::Expr partial_sos1_candidate_of(sarvik::Expr binaries, sarvik::Expr partners);
// (ScalarTy (Binary) (Dynamic)): a binary decision variable's type.
sarvik::Expr binary_dynamic_type();

}  // namespace corvane::detection
