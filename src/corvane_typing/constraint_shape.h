// The shape record a constraint keeps of its comparison: how the two sides
// meet element by element (StaticBinaryNumericDict, leaves holding scalar
// kinds), converted from a typed comparison's evidence; and the refusals of
// comparisons that cannot be constraints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "corvane_ast/expr.h"
#include "corvane_typing/comparison_dict.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_typing/tensor_like_spec.h"
#include "support/result.h"

namespace corvane::typing {

struct StaticBinaryNumericDict {
  // Declaration order. Among the dictionary cases the scalar-on-the-left one
  // comes first, unlike in ComparisonDict: conversion goes by name.
  enum class Kind : std::uint8_t {
    Scalar,
    SetVsScalar,
    ScalarVsSet,
    ScalarVsTensorLike,
    TensorLikeVsScalar,
    SameTensorLike,
    ScalarVsTotalDict,
    TotalDictVsScalar,
    ScalarVsPartialDict,
    PartialDictVsScalar,
    SameTotalDict,
  };
  Kind kind;
  ast::ScalarKind scalar;               // the kind the leaves compare at
  std::optional<TensorLikeSpec> spec;   // array cases (always a tensor for SameTensorLike)
  std::optional<ast::LType> key;        // dictionary cases
  std::optional<ast::LType> value;

  std::string_view variant_name() const;
  friend bool operator==(const StaticBinaryNumericDict&, const StaticBinaryNumericDict&) = default;

  // The shape of a typed comparison's evidence; a static one is raised
  // first (its leaves come back Dynamic, their kinds unchanged).
  static Result<StaticBinaryNumericDict, struct ConstraintShapeError> from_staged(const ComparisonStageDict& d);
  static Result<StaticBinaryNumericDict, struct ConstraintShapeError> from_comparison(const ComparisonDict& d);
};

void hash_into(Hasher& h, const StaticBinaryNumericDict& d);
// Every variant with named fields: Scalar { scalar: Float },
// TensorLikeVsScalar { spec: Jagged(..), scalar: Natural },
// SameTotalDict { key: .., value: .., scalar: .. }.
void write_debug(ast::DebugOut& o, const StaticBinaryNumericDict& d);

// Why a comparison cannot be a constraint. The model layer lifts each case
// into its own error of the same name.
struct ConstraintShapeError {
  enum class Kind : std::uint8_t { NestedConstraintNotSupported, JaggedArrayConstraintNotSupported, ConversionError };
  Kind kind;
  std::optional<typing::ConversionError> conversion;  // ConversionError only

  static ConstraintShapeError nested() { return {Kind::NestedConstraintNotSupported, std::nullopt}; }
  static ConstraintShapeError jagged() { return {Kind::JaggedArrayConstraintNotSupported, std::nullopt}; }
  static ConstraintShapeError converting(typing::ConversionError e) { return {Kind::ConversionError, std::move(e)}; }
  std::string_view variant_name() const;
  std::string message() const;
};

}  // namespace corvane::typing
