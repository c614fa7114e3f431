// The types of literal values: the own type of a literal record, the
// typed-phase record, and the typed integer literals that inference builds
// for the lengths of list literals.
#pragma once

#include <cstdint>

#include "corvane_ast/expr.h"

namespace corvane::typing {

// Static int below 0, binary for 0 and 1, natural from 2; float for every
// float; str for strings; bool for booleans.
ast::Type literal_own_type(const ast::Literal& literal);
// The scalar kind of the own type of an integer literal of `value`, which
// is that type's only part that depends on the value.
ast::ScalarKind integer_literal_kind(std::int64_t value);
// The record in the typed phase: the same value and span, typed with its
// own type and keeping its metadata.
ast::Literal literal_type(const ast::Literal& literal);
// A typed Literal node (no span, default metadata) holding Integer(n); the
// record and the node both get the record's own type.
ast::Expr typed_int_literal(std::int64_t n);

}  // namespace corvane::typing
