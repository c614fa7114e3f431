// The leaf terms and the small writers built on them.
#include "corvane_sarvik/term/leaf_terms.h"

#include <array>
#include <bit>

#include "corvane_sarvik/term/encoding_span.h"
#include "sarvik/driver/prelude.h"
#include "support/internal_error.h"

namespace corvane::sarvik_conversion {

using sarvik::Expr;
using sarvik::Literal;
using sarvik::TermDag;
using sarvik::TermId;

namespace {

// Encodes literals, variables, nonces and field-less enumerations as engine expressions, and
// decodes them from a term DAG. Writers end in a few small node builders, and composite terms
// reuse the codecs of their fields, so a variable is written and read through the symbol, size and
// nonce codecs. Readers check the literal kind or the head and argument count, then convert, and
// pass on the first failure. Literals built here share one span per thread, because the default
// source location is taken where encoding_span() is called.
Expr lit(Literal literal) { return Expr::lit(encoding_span(), std::move(literal)); }

// Takes its arguments by value and moves them on, so callers can hand over a finished vector
// without copying expressions.
Expr call(std::string head, std::vector<Expr> args) { return Expr::call(encoding_span(), std::move(head), std::move(args)); }

// The vector is filled by push_back because a braced initializer list would copy the expression
// instead of moving it.
Expr one_arg(std::string head, Expr arg) {
  std::vector<Expr> args;
  args.push_back(std::move(arg));
  return call(std::move(head), std::move(args));
}

// This table and the two below are indexed by the enumerator's number when writing and passed to
// read_unit_enum when reading, so reordering rows changes what is written.
constexpr std::array<VariantShape, 2> kStages{{{"Static", "Static", 0}, {"Dynamic", "Dynamic", 0}}};
constexpr std::array<VariantShape, 4> kScalarKinds{
    {{"Binary", "Binary", 0}, {"Natural", "Natural", 0}, {"Integer", "Integer", 0}, {"Float", "Float", 0}}};
constexpr std::array<VariantShape, 4> kFoldOps{{{"Sum", "Sum", 0}, {"Prod", "Prod", 0}, {"Min", "Min", 0}, {"Max", "Max", 0}}};

}  // namespace

Expr Term<std::int64_t>::to_expr(std::int64_t value) { return lit(Literal::integer(value)); }
ConversionResult<std::int64_t> Term<std::int64_t>::from_term(const TermDag& dag, TermId id) {
  const Literal* literal = CORVANE_TRY(read_literal(dag, id, Literal::Kind::Int, "int literal"));
  return literal->as_int();
}

// Keeps all 64 bits, so sizes of 2^63 and up become negative literals: 2^63 is written
// -9223372036854775808.
Expr Term<std::uint64_t>::to_expr(std::uint64_t value) {
  return lit(Literal::integer(std::bit_cast<std::int64_t>(value)));
}
ConversionResult<std::uint64_t> Term<std::uint64_t>::from_term(const TermDag& dag, TermId id) {
  const Literal* literal = CORVANE_TRY(read_literal(dag, id, Literal::Kind::Int, "int literal"));
  // The inverse cast, with no range check: a literal of -2 reads as 18446744073709551614.
  return std::bit_cast<std::uint64_t>(literal->as_int());
}

Expr Term<double>::to_expr(double value) { return lit(Literal::floating(value)); }
ConversionResult<double> Term<double>::from_term(const TermDag& dag, TermId id) {
  const Literal* literal = CORVANE_TRY(read_literal(dag, id, Literal::Kind::Float, "float literal"));
  return literal->as_float();
}

Expr Term<bool>::to_expr(bool value) { return lit(Literal::boolean(value)); }
ConversionResult<bool> Term<bool>::from_term(const TermDag& dag, TermId id) {
  const Literal* literal = CORVANE_TRY(read_literal(dag, id, Literal::Kind::Bool, "bool literal"));
  return literal->as_bool();
}

Expr Term<std::string>::to_expr(const std::string& value) { return lit(Literal::string(value)); }
ConversionResult<std::string> Term<std::string>::from_term(const TermDag& dag, TermId id) {
  const Literal* literal = CORVANE_TRY(read_literal(dag, id, Literal::Kind::String, "string literal"));
  return literal->as_string();
}

// Writes the same kind of literal as the std::string codec, so the term alone does not tell a
// symbol from a text.
Expr Term<Symbol>::to_expr(Symbol value) { return lit(Literal::string(value.to_string())); }
ConversionResult<Symbol> Term<Symbol>::from_term(const TermDag& dag, TermId id) {
  const Literal* literal = CORVANE_TRY(read_literal(dag, id, Literal::Kind::String, "string literal"));
  return Symbol::intern(literal->as_string());
}

Expr Term<sarvik_ast::Nonce>::to_expr(sarvik_ast::Nonce value) {
  return one_arg("MkNonce", Term<std::int64_t>::to_expr(value.value));
}
ConversionResult<sarvik_ast::Nonce> Term<sarvik_ast::Nonce>::from_term(const TermDag& dag, TermId id) {
  // The expected count of 1 is given to read_record, which is what allows index 0 to be used
  // below.
  const std::span<const TermId>* args = CORVANE_TRY(read_record(dag, id, "MkNonce", "Nonce", 1));
  return sarvik_ast::Nonce{CORVANE_TRY(Term<std::int64_t>::from_term(dag, (*args)[0]))};
}

// The argument order is the contract with from_term and with the inputs of cost_table_MkVar: name,
// suffix, nonce. Name x, suffix 2 and nonce 7 give (MkVar "x" 2 (MkNonce 7)).
Expr Term<sarvik_ast::Variable>::to_expr(const sarvik_ast::Variable& value) {
  std::vector<Expr> args;
  args.reserve(3);
  args.push_back(Term<Symbol>::to_expr(value.name));
  args.push_back(Term<std::uint64_t>::to_expr(value.suffix));
  args.push_back(Term<sarvik_ast::Nonce>::to_expr(value.nonce));
  return call("MkVar", std::move(args));
}
ConversionResult<sarvik_ast::Variable> Term<sarvik_ast::Variable>::from_term(const TermDag& dag, TermId id) {
  const std::span<const TermId>* args = CORVANE_TRY(read_record(dag, id, "MkVar", "Var", 3));
  // Filled field by field; if a later field fails to read, the partly filled value is dropped.
  sarvik_ast::Variable out;
  out.name = CORVANE_TRY(Term<Symbol>::from_term(dag, (*args)[0]));
  out.suffix = CORVANE_TRY(Term<std::uint64_t>::from_term(dag, (*args)[1]));
  out.nonce = CORVANE_TRY(Term<sarvik_ast::Nonce>::from_term(dag, (*args)[2]));
  return out;
}

Expr Term<sarvik_ast::NoExt>::to_expr(sarvik_ast::NoExt) { return nullary("MkNoExt"); }
ConversionResult<sarvik_ast::NoExt> Term<sarvik_ast::NoExt>::from_term(const TermDag& dag, TermId id) {
  // Called only for its check of the head and the empty argument list; there is nothing to
  // extract.
  CORVANE_TRY(read_record(dag, id, "MkNoExt", "NoExt", 0));
  return sarvik_ast::NoExt{};
}

Expr Term<sarvik_ast::VarCantHappen>::to_expr(const sarvik_ast::VarCantHappen&) {
  // No value of the type can be made, so no caller can reach this.
  throw corvane::InternalError("internal error: entered unreachable code");
}
ConversionResult<sarvik_ast::VarCantHappen> Term<sarvik_ast::VarCantHappen>::from_term(const TermDag&, TermId) {
  // The second text is a fixed phrase, since the term is not inspected.
  return corvane::err(SarvikConversionError::unexpected_term("VarCantHappen", "some term"));
}

Expr Term<ast::Stage>::to_expr(ast::Stage value) { return nullary(kStages[static_cast<std::size_t>(value)].constructor); }
ConversionResult<ast::Stage> Term<ast::Stage>::from_term(const TermDag& dag, TermId id) {
  return read_unit_enum<ast::Stage>(dag, id, kStages, "Stage");
}

Expr Term<ast::ScalarKind>::to_expr(ast::ScalarKind value) {
  return nullary(kScalarKinds[static_cast<std::size_t>(value)].constructor);
}
ConversionResult<ast::ScalarKind> Term<ast::ScalarKind>::from_term(const TermDag& dag, TermId id) {
  return read_unit_enum<ast::ScalarKind>(dag, id, kScalarKinds, "ScalarKind");
}

Expr Term<ast::OverloadedFoldOp>::to_expr(ast::OverloadedFoldOp value) {
  return nullary(kFoldOps[static_cast<std::size_t>(value)].constructor);
}
ConversionResult<ast::OverloadedFoldOp> Term<ast::OverloadedFoldOp>::from_term(const TermDag& dag, TermId id) {
  return read_unit_enum<ast::OverloadedFoldOp>(dag, id, kFoldOps, "OverloadedFoldOp");
}

// Gives a variable of the engine, unlike Term<Symbol>::to_expr, which gives a string literal of
// the same text.
Expr symbol_to_var(Symbol name) { return sarvik::prelude::var(name.to_string()); }

// The numbers are absolute positions, so calls over adjoining ranges give distinct names: first 2
// and end 4 append ?_x2 and ?_x3. What is already in out stays.
void positional_pattern_vars(std::size_t first, std::size_t end, std::vector<Expr>& out) {
  for (std::size_t i = first; i < end; ++i) out.push_back(sarvik::prelude::var("?_x" + std::to_string(i)));
}

Expr float_scalar_expr(double value) { return one_arg("Scalar", Term<double>::to_expr(value)); }
// Integers beyond 2^53 in magnitude may be rounded: 9007199254740993 becomes 9007199254740992.
// Distinct integers can therefore give the same expression.
Expr int_scalar_expr(std::int64_t value) { return float_scalar_expr(static_cast<double>(value)); }
Expr bool_scalar_expr(bool value) { return one_arg("Bool", Term<bool>::to_expr(value)); }

DeclareResult declare_var_cost_table(sarvik::EGraph& egraph) {
  // The inputs mirror the fields of MkVar in order, so a change to that constructor has to be made
  // here too.
  return declared(sarvik::prelude::add_function(egraph, "cost_table_MkVar",
                                               sarvik::Schema{{"String", "i64", "Nonce"}, "i64"}, std::nullopt));
}

}  // namespace corvane::sarvik_conversion
