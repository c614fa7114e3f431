// The display and debug forms of query errors.
#include "sarvik/core-relations/query_error.h"

#include <fmt/format.h>

#include "support/overloaded.h"

namespace sarvik {

// Renders the alternative held in `kind` as text in two forms, a sentence for message() and the
// alternative's name with its fields for debug(). Both visit the variant with one lambda per
// alternative and no generic fallback, so a new alternative in Kind does not compile until both
// visitors handle it.
std::string QueryError::message() const {
  using E = QueryError;
  return std::visit(
      corvane::Overloaded{
          [](const E::KeyArityMismatch& e) {
            return fmt::format("table {} has {} keys but got {}", e.table, e.expected, e.got);
          },
          [](const E::TableArityMismatch& e) {
            return fmt::format("table {} has {} columns but got {}", e.table, e.expected, e.got);
          },
          [](const E::CounterUsedInBaseColumn& e) {
            // The sentence leaves out `base`; only debug() prints it.
            return fmt::format("counter used in column {} of table {}, which is declared as a base value", e.column_id,
                               e.table);
          },
          [](const E::MultiComparisonMismatch& e) {
            // `l` and `r` are the lengths of the groups, not their values: 2 and 3 give "one of
            // length 2, another of length 3".
            return fmt::format("attempt to compare two groups of values, one of length {}, another of length {}", e.l,
                               e.r);
          },
          [](const E::BadArity& e) {
            return fmt::format("table {} expected {} columns but got {}", e.table, e.expected, e.got);
          },
          [](const E::InvalidSchema& e) {
            // This alternative carries no table, so the text cannot name one.
            return fmt::format("expected {} columns in schema but got {}", e.expected, e.got);
          },
          [](const E::InvalidConstraint& e) {
            // The qualifier is needed: plain `debug` would find the member function, which takes
            // no argument. Placeholders fill by position, and `column` and `arity` share a type,
            // so swapping them would still compile.
            return fmt::format("constraint {} on table {} references column {}, but the table has arity {}",
                               sarvik::debug(e.constraint), e.table, e.column, e.arity);
          },
      },
      kind);
}

std::string QueryError::debug() const {
  using E = QueryError;
  return std::visit(
      corvane::Overloaded{
          [](const E::KeyArityMismatch& e) {
            // Doubled braces are fmt's escape for a literal brace; single ones would be read as a
            // placeholder.
            return fmt::format("KeyArityMismatch {{ table: {}, expected: {}, got: {} }}", e.table, e.expected, e.got);
          },
          [](const E::TableArityMismatch& e) {
            return fmt::format("TableArityMismatch {{ table: {}, expected: {}, got: {} }}", e.table, e.expected, e.got);
          },
          [](const E::CounterUsedInBaseColumn& e) {
            return fmt::format("CounterUsedInBaseColumn {{ table: {}, column_id: {}, base: {} }}", e.table, e.column_id,
                               e.base);
          },
          [](const E::MultiComparisonMismatch& e) {
            return fmt::format("MultiComparisonMismatch {{ l: {}, r: {} }}", e.l, e.r);
          },
          [](const E::BadArity& e) {
            return fmt::format("BadArity {{ table: {}, expected: {}, got: {} }}", e.table, e.expected, e.got);
          },
          [](const E::InvalidSchema& e) {
            return fmt::format("InvalidSchema {{ expected: {}, got: {} }}", e.expected, e.got);
          },
          [](const E::InvalidConstraint& e) {
            // Fields follow their declaration order, so `column` precedes `table`, the reverse of
            // message().
            return fmt::format("InvalidConstraint {{ constraint: {}, column: {}, table: {}, arity: {} }}",
                               sarvik::debug(e.constraint), e.column, e.table, e.arity);
          },
      },
      kind);
}

}  // namespace sarvik
