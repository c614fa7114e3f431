// The engine form of the detected-hint values: the term contract of each
// type, over the constructors the analysis universe declares for it.
//
// Encoding (detected_hint_encoding.cpp) cannot fail. ConstraintHint and
// Variables have none: only rules create them inside the engine.
//
// Decoding (detected_hint_decoding.cpp) checks the head first (a literal, a
// variable or a head of none of the type's constructors is UnexpectedTerm
// with the type's name and the term's text), then the argument count
// (ArityMismatch naming the variant without its "Vars"/"Constrs" prefix, or
// the record's type name), then reads the arguments left to right: the
// first failure is the result, unchanged, and what was built so far is
// dropped. A set of sources is (set-of ...) or a bare (set-empty); equal
// elements collapse. Union and family chains of Variables and
// ConstraintInstances are read on an explicit stack, so a chain 10^6 deep
// decodes; a sub-term the store shares is decoded once and shared.
#pragma once

#include <string>

#include "corvane_constraint_detection/vocabulary/detected_hints.h"
#include "corvane_sarvik/term/term.h"
#include "sarvik/front_end/termdag.h"
#include "sarvik/sarvik-ast/expr.h"

namespace corvane::sarvik_conversion {

// Single -> (Single); Family -> (Family d e); Instantiated -> (Instantiated l),
// l an "Exprs" list.
template <>
struct Term<detection::ConstraintDomain> {
  static std::string sort_name() { return "ConstraintDomain"; }
  static sarvik::Expr to_expr(const detection::ConstraintDomain& value);
  static sarvik::Expr to_pattern(const detection::ConstraintDomain& value) { return to_expr(value); }
  static ConversionResult<detection::ConstraintDomain> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// (MkConstraintSource "name" domain)
template <>
struct Term<detection::ConstraintSource> {
  static std::string sort_name() { return "ConstraintSource"; }
  static sarvik::Expr to_expr(const detection::ConstraintSource& value);
  static sarvik::Expr to_pattern(const detection::ConstraintSource& value) { return to_expr(value); }
  static ConversionResult<detection::ConstraintSource> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// (set-of s1 ... sn) in ascending order; the empty set is (set-of), never
// (set-empty).
template <>
struct Term<detection::ConstraintSources> {
  static std::string sort_name() { return "ConstraintSources"; }
  static sarvik::Expr to_expr(const detection::ConstraintSources& value);
  static sarvik::Expr to_pattern(const detection::ConstraintSources& value) { return to_expr(value); }
  static ConversionResult<detection::ConstraintSources> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// (MkConstraintInstance "name" l), l an "Exprs" list.
template <>
struct Term<detection::ConstraintInstance> {
  static std::string sort_name() { return "ConstraintInstance"; }
  static sarvik::Expr to_expr(const detection::ConstraintInstance& value);
  static sarvik::Expr to_pattern(const detection::ConstraintInstance& value) { return to_expr(value); }
  static ConversionResult<detection::ConstraintInstance> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// (ConstrsInstance i), (ConstrsUnion l r), (ConstrsFamily c b) with c a
// "Conditions" list, (ConstrsEmpty).
template <>
struct Term<detection::ConstraintInstances> {
  static std::string sort_name() { return "ConstraintInstances"; }
  static sarvik::Expr to_expr(const detection::ConstraintInstances& value);
  static sarvik::Expr to_pattern(const detection::ConstraintInstances& value) { return to_expr(value); }
  static ConversionResult<detection::ConstraintInstances> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// (VarsVar "x" l), (VarsFamily c b), (VarsSet "x"), (VarsUnion l r).
template <>
struct Term<detection::Variables> {
  static std::string sort_name() { return "Variables"; }
  static ConversionResult<detection::Variables> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

// (OneHot sources variables), (Sos1 sources instances variables).
template <>
struct Term<detection::ConstraintHint> {
  static std::string sort_name() { return "ConstraintHint"; }
  static ConversionResult<detection::ConstraintHint> from_term(const sarvik::TermDag& dag, sarvik::TermId id);
};

}  // namespace corvane::sarvik_conversion
