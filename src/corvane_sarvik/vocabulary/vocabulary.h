// The type vocabularies: how a field type of a reflected declaration finds
// the engine sort that holds it, in the analysis universe (constraint
// detection, set optimisation) and in the LaTeX universe. A vocabulary is
// an ordered list of rows, each a TypeMatcher with its sort and the
// identity of the model type it stands for; the list-sort tables name the
// list sort of each element type by that identity. The tables are built on
// every call and never kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvane_sarvik/type_matcher.h"
#include "vornith/reflected_type.h"
#include "vornith/type_expr.h"

namespace corvane::sarvik_vocabulary {

// The model type a row stands for. The generic e-graph types have one
// identity per universe, so the LaTeX instance of CVExpr finds its own list
// sort; RawLaTeX shares the sort "String" with text but not its identity.
enum class TypeIdentity : std::uint8_t {
  Var,
  Comprehension,
  Condition,
  MathPrimOp,
  OverloadedFoldOp,
  MathBinOp,
  Text,
  CVType,
  OptionalCVType,
  NoExt,
  Nonce,
  Idx,
  VarCantHappen,
  ConstraintDomain,
  ConstraintSource,
  ConstraintSources,
  ConstraintInstance,
  ConstraintInstances,
  ConstraintHint,
  Variables,
  CVExpr,
  CVExprPair,
  ScalarKind,
  Stage,
  ArrayDim,
  SubscriptStyle,
  RawLaTeX,
  SetKind,
  SubscriptStyles,
  LatexComprehension,
  LatexCondition,
  LatexCVType,
  LatexOptionalCVType,
  LatexCVExpr,
  LatexCVExprPair,
  LatexArrayDim,
};

std::string_view identity_name(TypeIdentity identity);

struct VocabularyRow {
  sarvik_conversion::TypeMatcher matcher;
  std::string sort;
  TypeIdentity identity;
};

using Vocabulary = std::vector<VocabularyRow>;
// Element identity to list sort, in insertion order.
using ListSortTable = std::vector<std::pair<TypeIdentity, std::string>>;
// Primitive plain name to sort, in a fixed order.
using PrimitiveTable = std::vector<std::pair<std::string, std::string>>;

Vocabulary analysis_vocabulary();
Vocabulary latex_vocabulary();
PrimitiveTable primitive_sorts();
ListSortTable analysis_list_sorts();
ListSortTable latex_list_sorts();

// [(TypeMatcher { ... }, ("Variable", Var)), ...]: the form the log record of
// an unresolvable field shows.
std::string vocabulary_debug_string(const Vocabulary& vocabulary);

// The first matching row's sort, else the primitive sort of a plain name
// (one segment, no qualifier, no arguments), else none.
std::optional<std::string> lookup_sort(const Vocabulary& vocabulary, const vornith::TypeExpr& type);

// The sort of a field type of `declaring`: boxes dropped, Self replaced by
// the declaring type's self type, then a plain primitive, a vocabulary row,
// a Vec of an element type with a list sort, or an OrderedFloat of a type
// with a sort; anything else none.
std::optional<std::string> sort_of_field_type(const Vocabulary& vocabulary, const ListSortTable& list_sorts,
                                              const vornith::TypeExpr& field_type,
                                              const vornith::ReflectedType& declaring);

// The universes' instances.
std::optional<std::string> analysis_lookup_sort(const vornith::TypeExpr& type);
std::optional<std::string> latex_lookup_sort(const vornith::TypeExpr& type);
std::optional<std::string> analysis_sort_of_field_type(const vornith::TypeExpr& field_type,
                                                       const vornith::ReflectedType& declaring);
std::optional<std::string> latex_sort_of_field_type(const vornith::TypeExpr& field_type,
                                                    const vornith::ReflectedType& declaring);

}  // namespace corvane::sarvik_vocabulary
