// The leaf terms: literals (integers, sizes, floats, booleans, texts,
// symbols), the bound variable with its nonce, the empty extension, the
// payload that cannot exist, and the field-less enumerations; with the
// helpers rule builders use to write variables, pattern variables and
// scalar constants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane_ast/operators.h"
#include "corvane_ast/type.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/ast/variable.h"
#include "corvane_sarvik/declare_types.h"
#include "corvane_sarvik/term/term.h"
#include "sarvik/driver/egraph.h"
#include "support/symbol.h"

namespace corvane::sarvik_conversion {

// Signed integers: "i64", an integer literal.
template <>
struct Term<std::int64_t> {
  static std::string sort_name() { return "i64"; }
  static sarvik::Expr to_expr(std::int64_t value);
  static sarvik::Expr to_pattern(std::int64_t value) { return to_expr(value); }
  static ConversionResult<std::int64_t> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// Sizes: "i64", the same 64 bits (2^64-1 is written -1); read back unchecked.
template <>
struct Term<std::uint64_t> {
  static std::string sort_name() { return "i64"; }
  static sarvik::Expr to_expr(std::uint64_t value);
  static sarvik::Expr to_pattern(std::uint64_t value) { return to_expr(value); }
  static ConversionResult<std::uint64_t> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// Ordered floats: "f64", a float literal with the same bits (NaN and -0.0
// included).
template <>
struct Term<double> {
  static std::string sort_name() { return "f64"; }
  static sarvik::Expr to_expr(double value);
  static sarvik::Expr to_pattern(double value) { return to_expr(value); }
  static ConversionResult<double> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

template <>
struct Term<bool> {
  static std::string sort_name() { return "bool"; }
  static sarvik::Expr to_expr(bool value);
  static sarvik::Expr to_pattern(bool value) { return to_expr(value); }
  static ConversionResult<bool> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

template <>
struct Term<std::string> {
  static std::string sort_name() { return "String"; }
  static sarvik::Expr to_expr(const std::string& value);
  static sarvik::Expr to_pattern(const std::string& value) { return to_expr(value); }
  static ConversionResult<std::string> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// Interned symbols: the string literal of the text; read back interned.
template <>
struct Term<Symbol> {
  static std::string sort_name() { return "String"; }
  static sarvik::Expr to_expr(Symbol value);
  static sarvik::Expr to_pattern(Symbol value) { return to_expr(value); }
  static ConversionResult<Symbol> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// (MkNonce n)
template <>
struct Term<sarvik_ast::Nonce> {
  static std::string sort_name() { return "Nonce"; }
  static sarvik::Expr to_expr(sarvik_ast::Nonce value);
  static sarvik::Expr to_pattern(sarvik_ast::Nonce value) { return to_expr(value); }
  static ConversionResult<sarvik_ast::Nonce> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// (MkVar "name" suffix (MkNonce n)); the fields are read in order and the
// first failure is the result.
template <>
struct Term<sarvik_ast::Variable> {
  static std::string sort_name() { return "Variable"; }
  static sarvik::Expr to_expr(const sarvik_ast::Variable& value);
  static sarvik::Expr to_pattern(const sarvik_ast::Variable& value) { return to_expr(value); }
  static ConversionResult<sarvik_ast::Variable> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// (MkNoExt )
template <>
struct Term<sarvik_ast::NoExt> {
  static std::string sort_name() { return "NoExt"; }
  static sarvik::Expr to_expr(sarvik_ast::NoExt value);
  static sarvik::Expr to_pattern(sarvik_ast::NoExt value) { return to_expr(value); }
  static ConversionResult<sarvik_ast::NoExt> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// No value exists, so no term is ever one: every read fails without
// looking at the term.
template <>
struct Term<sarvik_ast::VarCantHappen> {
  static std::string sort_name() { return "VarCantHappen"; }
  static sarvik::Expr to_expr(const sarvik_ast::VarCantHappen& value);
  static sarvik::Expr to_pattern(const sarvik_ast::VarCantHappen& value) { return to_expr(value); }
  static ConversionResult<sarvik_ast::VarCantHappen> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// (Static ) or (Dynamic )
template <>
struct Term<ast::Stage> {
  static std::string sort_name() { return "Stage"; }
  static sarvik::Expr to_expr(ast::Stage value);
  static sarvik::Expr to_pattern(ast::Stage value) { return to_expr(value); }
  static ConversionResult<ast::Stage> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// (Binary ), (Natural ), (Integer ) or (Float )
template <>
struct Term<ast::ScalarKind> {
  static std::string sort_name() { return "ScalarKind"; }
  static sarvik::Expr to_expr(ast::ScalarKind value);
  static sarvik::Expr to_pattern(ast::ScalarKind value) { return to_expr(value); }
  static ConversionResult<ast::ScalarKind> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// (Sum ), (Prod ), (Min ) or (Max ), of the sort "FoldOp".
template <>
struct Term<ast::OverloadedFoldOp> {
  static std::string sort_name() { return "FoldOp"; }
  static sarvik::Expr to_expr(ast::OverloadedFoldOp value);
  static sarvik::Expr to_pattern(ast::OverloadedFoldOp value) { return to_expr(value); }
  static ConversionResult<ast::OverloadedFoldOp> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// The engine variable named by the symbol's text.
sarvik::Expr symbol_to_var(Symbol name);
// ?_x<first> ... ?_x<end-1>, appended in order; nothing for an empty range.
void positional_pattern_vars(std::size_t first, std::size_t end, std::vector<sarvik::Expr>& out);
// (Scalar x), the expression node of a float.
sarvik::Expr float_scalar_expr(double value);
// (Scalar x) for the nearest float to the integer.
sarvik::Expr int_scalar_expr(std::int64_t value);
// (Bool b)
sarvik::Expr bool_scalar_expr(bool value);

// The function "cost_table_MkVar" (String i64 Nonce) -> i64 without merge;
// an engine refusal is SarvikError.
DeclareResult declare_var_cost_table(sarvik::EGraph& egraph);

}  // namespace corvane::sarvik_conversion
