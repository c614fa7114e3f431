// The operator vocabularies as terms: each value is a constructor without
// arguments of its own sort, "B" + name of "BinOp" ((BAdd )) and "P" + name
// of "PrimOp" ((PLenAt )). Reading compares the head with every value's
// constructor in declaration order; a known head with arguments is
// ArityMismatch naming the value without its prefix ("Add"), anything else
// UnexpectedTerm "MathBinOp" or "MathPrimOp".
#pragma once

#include <string>

#include "corvane_sarvik/ast/ops.h"
#include "corvane_sarvik/term/term.h"

namespace corvane::sarvik_conversion {

template <>
struct Term<sarvik_ast::MathBinOp> {
  static std::string sort_name() { return "BinOp"; }
  static sarvik::Expr to_expr(sarvik_ast::MathBinOp value);
  static sarvik::Expr to_pattern(sarvik_ast::MathBinOp value) { return to_expr(value); }
  static ConversionResult<sarvik_ast::MathBinOp> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

template <>
struct Term<sarvik_ast::MathPrimOp> {
  static std::string sort_name() { return "PrimOp"; }
  static sarvik::Expr to_expr(sarvik_ast::MathPrimOp value);
  static sarvik::Expr to_pattern(sarvik_ast::MathPrimOp value) { return to_expr(value); }
  static ConversionResult<sarvik_ast::MathPrimOp> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// The engine constructor of a value: "BAdd", "PLenAt".
std::string constructor_name(sarvik_ast::MathBinOp op);
std::string constructor_name(sarvik_ast::MathPrimOp op);

}  // namespace corvane::sarvik_conversion
