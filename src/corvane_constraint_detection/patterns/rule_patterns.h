// The term builders with which the detection rule sets write patterns over
// the expression vocabulary: a binary operation between an expression and a
// rule variable (a symbol's text, unchanged), an exclusive or with a
// boolean constant, and a negation. The result serves in queries and in
// actions alike; nothing here can fail.
#pragma once

#include "sarvik/sarvik-ast/expr.h"
#include "support/symbol.h"

namespace corvane::detection {

// (Bin e (BAdd) v), (Bin e (BSub) v), (Bin e (BMul) v), (Bin e (BDiv) v)
sarvik::Expr expr_add_var_pattern(sarvik::Expr e, Symbol v);
sarvik::Expr expr_sub_var_pattern(sarvik::Expr e, Symbol v);
sarvik::Expr expr_mul_var_pattern(sarvik::Expr e, Symbol v);
sarvik::Expr expr_div_var_pattern(sarvik::Expr e, Symbol v);
// (Bin v (BAdd) e), (Bin v (BMul) e)
sarvik::Expr var_add_expr_pattern(Symbol v, sarvik::Expr e);
sarvik::Expr var_mul_expr_pattern(Symbol v, sarvik::Expr e);
// (Bin e (BXor) (Bool b))
sarvik::Expr expr_xor_bool_pattern(sarvik::Expr e, bool b);
// (Call (PNeg) (ConsExprs e (NilExprs)))
sarvik::Expr neg_pattern(sarvik::Expr e);

}  // namespace corvane::detection
