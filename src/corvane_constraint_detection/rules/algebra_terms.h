// The small terms in which the constant-folding and algebraic rule tables
// are written: rule variables, operator nodes over patterns, literals whose
// payload is a pattern (a variable or a primitive's result), and the
// conditions those rules put on their variables. Nothing here can fail;
// whether a term fits the universe is the engine's to say when the rule is
// added.
#pragma once

#include <string>
#include <vector>

#include "corvane_ast/operators.h"
#include "corvane_sarvik/ast/ops.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::detection::algebra_terms {

using sarvik::Expr;
using sarvik::Fact;
using sarvik_ast::MathBinOp;
using sarvik_ast::MathPrimOp;

// The rule variable of that name.
Expr var(const char* name);
// (Bin lhs (B<op>) rhs)
Expr bin(Expr lhs, MathBinOp op, Expr rhs);
// (Call (P<op>) (ConsExprs arg (NilExprs)))
Expr call1(MathPrimOp op, Expr arg);
// (Fold (<op>) conds body), conds standing for the whole condition list.
Expr fold(ast::OverloadedFoldOp op, const char* conds, Expr body);
// (Scalar f) and (Bool b) of a literal.
Expr scalar(double f);
Expr boolean(bool b);
// (Scalar payload) and (Bool payload) of a pattern: a variable bound to a
// literal's payload, or a primitive applied to such variables.
Expr scalar_of(Expr payload);
Expr boolean_of(Expr payload);
// A call of the engine primitive `name` on payloads.
Expr primitive(std::string name, std::vector<Expr> args);

// (= (type_of x) (ScalarTy n stage)): x is of a scalar type, any kind and
// stage.
Fact scalar_typed(Expr x);
// (relation x), a row of a one-column relation such as non_zero.
Fact known(std::string relation, Expr x);
// (= left right)
Fact same(Expr left, Expr right);

}  // namespace corvane::detection::algebra_terms
