// The term contract: how a value held in the e-graph names its sort, is
// written as an engine expression or rule pattern, and is read back from an
// extracted term. Term<T> is specialised per type; the three readers below
// are the one way literals, records and enumerations read a term, so every
// decoder reports the same errors for the same shapes.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_sarvik/sarvik_conversion_error.h"
#include "sarvik/front_end/termdag.h"
#include "sarvik/sarvik-ast/expr.h"
#include "support/result.h"

namespace corvane::sarvik_conversion {

template <class T>
using ConversionResult = corvane::Result<T, SarvikConversionError>;

// Specialised for every type held in the e-graph, with the members
//   static std::string sort_name();
//   static sarvik::Expr to_expr(const T&);
//   static sarvik::Expr to_pattern(const T&);   // to_expr unless the type has its own
//   static ConversionResult<T> from_term(const sarvik::TermDag&, sarvik::TermId);
template <class T>
struct Term;

// The term's text as the engine writes it: what `actual` shows.
std::string term_text(const sarvik::TermDag& dag, sarvik::TermId id);

// UnexpectedTerm {expected, the term's text}.
SarvikConversionError unexpected(std::string_view expected, const sarvik::TermDag& dag, sarvik::TermId id);

// A literal of `kind`, else UnexpectedTerm {`word` ("int literal", ...)}.
ConversionResult<const sarvik::Literal*> read_literal(const sarvik::TermDag& dag, sarvik::TermId id,
                                                      sarvik::Literal::Kind kind, std::string_view word);

// The arguments of the record constructor `constructor` with `fields`
// fields. The head is compared first: another head, a literal or a variable
// is UnexpectedTerm {`type_name`}; the right head with another count is
// ArityMismatch {`type_name`, fields, count}.
ConversionResult<const std::span<const sarvik::TermId>*> read_record(const sarvik::TermDag& dag, sarvik::TermId id,
                                                                 std::string_view constructor,
                                                                 std::string_view type_name, std::size_t fields);

// One variant of an enumeration as the reader sees it.
struct VariantShape {
  std::string_view constructor;
  // What ArityMismatch names: the variant's identifier (for enumerations
  // with a name format it differs from the constructor).
  std::string_view identifier;
  std::size_t fields;
};

struct VariantMatch {
  std::size_t index;
  const std::span<const sarvik::TermId>* args;
};

// The first variant whose constructor equals the head, in declaration
// order; with the wrong count ArityMismatch {its identifier}; a term of no
// variant is UnexpectedTerm {`type_name`}.
ConversionResult<VariantMatch> read_enum(const sarvik::TermDag& dag, sarvik::TermId id,
                                         std::span<const VariantShape> variants, std::string_view type_name);

// The value of a field-less enumeration whose variants are 0..N-1 in
// declaration order.
template <class E, std::size_t N>
ConversionResult<E> read_unit_enum(const sarvik::TermDag& dag, sarvik::TermId id,
                                   const std::array<VariantShape, N>& variants, std::string_view type_name) {
  VariantMatch match = CORVANE_TRY(read_enum(dag, id, variants, type_name));
  return static_cast<E>(match.index);
}

// The call of a constructor without arguments, with a code span.
sarvik::Expr nullary(std::string_view constructor);

}  // namespace corvane::sarvik_conversion
