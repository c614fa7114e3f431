// The shared readers of the term contract.
#include "corvane_sarvik/term/term.h"

#include "corvane_sarvik/term/encoding_span.h"

namespace corvane::sarvik_conversion {

using sarvik::TermDag;
using sarvik::TermId;

std::string term_text(const TermDag& dag, TermId id) {
  return dag.term_to_expr(id, sarvik::Span::code()).to_string();
}

SarvikConversionError unexpected(std::string_view expected, const TermDag& dag, TermId id) {
  return SarvikConversionError::unexpected_term(std::string(expected), term_text(dag, id));
}

// The kind is tested before literal() is read, so an application or a variable takes the error
// branch without its literal being looked at.
ConversionResult<const sarvik::Literal*> read_literal(const TermDag& dag, TermId id, sarvik::Literal::Kind kind,
                                                      std::string_view word) {
  const sarvik::Term& term = dag.get(id);
  if (term.kind() != sarvik::Term::Kind::Lit || term.literal().kind() != kind) return corvane::err(unexpected(word, dag, id));
  // Points into the term held by the dag, so the caller may use it only while the dag keeps that
  // term in place. The same holds for the children that the next two readers return.
  return &term.literal();
}

ConversionResult<const std::span<const TermId>*> read_record(const TermDag& dag, TermId id,
                                                             std::string_view constructor, std::string_view type_name,
                                                             std::size_t fields) {
  const sarvik::Term& term = dag.get(id);
  if (term.kind() != sarvik::Term::Kind::App || term.name() != constructor) return corvane::err(unexpected(type_name, dag, id));
  // With fields = 2, a term with the right head and three children gives ArityMismatch {type_name,
  // 2, 3}.
  if (term.children().size() != fields) {
    return corvane::err(SarvikConversionError::arity_mismatch(std::string(type_name), fields, term.children().size()));
  }
  return &term.children();
}

ConversionResult<VariantMatch> read_enum(const TermDag& dag, TermId id, std::span<const VariantShape> variants,
                                         std::string_view type_name) {
  const sarvik::Term& term = dag.get(id);
  if (term.kind() == sarvik::Term::Kind::App) {
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const VariantShape& variant = variants[i];
      // Only a different head moves on to the next variant. Once the head matches, a wrong count
      // ends the search with an error, even if a later entry has the same constructor.
      if (term.name() != variant.constructor) continue;
      if (term.children().size() != variant.fields) {
        return corvane::err(SarvikConversionError::arity_mismatch(std::string(variant.identifier), variant.fields,
                                                                  term.children().size()));
      }
      // The position i is what read_unit_enum casts to the enumerator, so reordering a variants
      // array changes the decoded values.
      return VariantMatch{i, &term.children()};
    }
  }
  return corvane::err(unexpected(type_name, dag, id));
}

sarvik::Expr nullary(std::string_view constructor) {
  return sarvik::Expr::call(encoding_span(), std::string(constructor), {});
}

}  // namespace corvane::sarvik_conversion
