// The LaTeX universe's formatting-data terms.
#include "corvane_sarvik/term/latex_terms.h"

#include <array>

#include "corvane_ast/latex_doc.h"
#include "corvane_sarvik/term/encoding_span.h"

namespace corvane::sarvik_conversion {
namespace latex_terms_detail {

// Turns set kinds, subscript styles and raw LaTeX into engine expressions and reads them back from
// terms. Each enumeration goes through one table in both directions, while raw LaTeX travels as a
// string literal.
constexpr std::array<VariantShape, 2> kSetKinds{{{"SGeneral", "General", 0}, {"SNatural", "Natural", 0}}};
// Rows are picked by the enumerator's numeric value, so their order has to follow the enum; a
// value of 2 is written (Bracket ).
constexpr std::array<VariantShape, 4> kSubscriptStyles{
    {{"Sub", "Sub", 0}, {"Sup", "Sup", 0}, {"Bracket", "Bracket", 0}, {"Parens", "Parens", 0}}};

}  // namespace latex_terms_detail

using latex_terms_detail::kSetKinds;
using latex_terms_detail::kSubscriptStyles;

// The cast value indexes the table without a bounds check, so a new enumerator needs its row here
// first.
sarvik::Expr Term<ast::SetKind>::to_expr(ast::SetKind value) {
  return nullary(kSetKinds[static_cast<std::size_t>(value)].constructor);
}
ConversionResult<ast::SetKind> Term<ast::SetKind>::from_term(const sarvik::TermDag& dag, sarvik::TermId id) {
  return read_unit_enum<ast::SetKind>(dag, id, kSetKinds, "SetKind");
}

sarvik::Expr Term<ast::SubscriptStyle>::to_expr(ast::SubscriptStyle value) {
  return nullary(kSubscriptStyles[static_cast<std::size_t>(value)].constructor);
}
ConversionResult<ast::SubscriptStyle> Term<ast::SubscriptStyle>::from_term(const sarvik::TermDag& dag,
                                                                           sarvik::TermId id) {
  return read_unit_enum<ast::SubscriptStyle>(dag, id, kSubscriptStyles, "SubscriptStyle");
}

// Only the rendered text goes into the literal; the structure of the fragment is not kept.
sarvik::Expr Term<sarvik_ast::RawLaTeX>::to_expr(const sarvik_ast::RawLaTeX& value) {
  return sarvik::Expr::lit(encoding_span(), sarvik::Literal::string(value.text()));
}
ConversionResult<sarvik_ast::RawLaTeX> Term<sarvik_ast::RawLaTeX>::from_term(const sarvik::TermDag& dag,
                                                                           sarvik::TermId id) {
  const sarvik::Literal* literal = CORVANE_TRY(read_literal(dag, id, sarvik::Literal::Kind::String, "LaTeX literal"));
  // The text is wrapped as one Raw piece and not parsed.
  return sarvik_ast::RawLaTeX{ast::LaTeX(ast::latex::Raw{literal->as_string()})};
}

}  // namespace corvane::sarvik_conversion
