// Constraint comparison shape: conversion, equality, hashing, debug form,
// refusals.
#include "corvane_typing/constraint_shape.h"

#include "corvane_ast/debug.h"
#include "corvane_ast/structural.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_typing/expected_scalar.h"
#include "support/overloaded.h"

namespace corvane::typing {

namespace cd = comparison_dict;
using ast::ScalarKind;
using SK = StaticBinaryNumericDict::Kind;
using ShapeResult = Result<StaticBinaryNumericDict, ConstraintShapeError>;

// The kind's number indexes kNames directly, so the table must keep the declaration order of Kind:
// ScalarVsTotalDict is number 6 and reads the seventh entry. A new kind needs its entry at the
// same position, or later names shift. write_debug uses the result as the record's name.
std::string_view StaticBinaryNumericDict::variant_name() const {
  static constexpr std::string_view kNames[] = {
      "Scalar",         "SetVsScalar",       "ScalarVsSet",         "ScalarVsTensorLike",
      "TensorLikeVsScalar", "SameTensorLike", "ScalarVsTotalDict",   "TotalDictVsScalar",
      "ScalarVsPartialDict", "PartialDictVsScalar", "SameTotalDict"};
  return kNames[static_cast<std::size_t>(kind)];
}

// Indexed the same way, by the position of the refusal in ConstraintShapeError::Kind.
std::string_view ConstraintShapeError::variant_name() const {
  static constexpr std::string_view kNames[] = {"NestedConstraintNotSupported", "JaggedArrayConstraintNotSupported",
                                                "ConversionError"};
  return kNames[static_cast<std::size_t>(kind)];
}

std::string ConstraintShapeError::message() const {
  switch (kind) {
    case Kind::NestedConstraintNotSupported:
      return "Nested comparisons are not supported in constraints yet.\n\nA constraint must be a single `<=`, `>=`, "
             "or `==` comparison.";
    case Kind::JaggedArrayConstraintNotSupported:
      return "Constraints comparing jagged arrays are not supported.\n\nPossible fix: compare regular arrays or "
             "scalar elements instead.";
    case Kind::ConversionError:
      // Only converting() fills the conversion field; an error put together without one yields an
      // empty text rather than a read of an empty optional.
      return conversion ? conversion->message() : std::string();
  }
  // Reached only if kind holds a value outside its three enumerators.
  return {};
}

namespace {

// The kind the element comparison under a container level compares at: the
// child must itself be a leaf.
Result<ScalarKind, ConstraintShapeError> leaf_kind(const EvidenceBox<ComparisonDict>& child) {
  // Any child that is not itself a Scalar is refused as nested, so a set compared with a scalar
  // whose elements are again sets gets no shape.
  const auto* leaf = child->dyn<cd::Scalar>();
  if (!leaf) return err(ConstraintShapeError::nested());
  auto kind = comparison_scalar_kind(leaf->type);
  if (!kind.ok()) return err(ConstraintShapeError::converting(std::move(kind).error()));
  return kind.value();
}

// Members are filled by position, so this follows the field order of StaticBinaryNumericDict. The
// three optionals start empty, and array_case or dict_case then fills those its kind needs.
StaticBinaryNumericDict make(SK kind, ScalarKind scalar) { return {kind, scalar, std::nullopt, std::nullopt, std::nullopt}; }

// Tag is deduced and lets one body serve all the dictionary cases; the caller passes the matching
// kind.
template <int Tag>
ShapeResult dict_case(SK kind, const cd::DictLifted<Tag>& x) {
  auto k = leaf_kind(x.inner);
  if (!k.ok()) return err(std::move(k).error());
  StaticBinaryNumericDict d = make(kind, k.value());
  // Key and value are set together, and write_debug dereferences both without a test for the
  // dictionary kinds.
  d.key = x.key;
  d.value = x.value;
  return d;
}

template <class X>
ShapeResult array_case(SK kind, const X& x) {
  auto k = leaf_kind(x.inner);
  if (!k.ok()) return err(std::move(k).error());
  StaticBinaryNumericDict d = make(kind, k.value());
  d.spec = x.spec;
  return d;
}

// Nothing of the set but its leaf kind is kept, so two SetVsScalar comparisons at the same scalar
// kind give equal shapes.
template <class X>
ShapeResult set_case(SK kind, const X& x) {
  auto k = leaf_kind(x.inner);
  if (!k.ok()) return err(std::move(k).error());
  return make(kind, k.value());
}

}  // namespace

// Lowered evidence is raised to a ComparisonDict so that from_comparison alone decides shapes and
// refusals for both stages.
ShapeResult StaticBinaryNumericDict::from_staged(const ComparisonStageDict& d) {
  if (const auto* lowered = std::get_if<LoweredComparisonDict>(&d.v)) {
    return from_comparison(raise_comparison_dict(*lowered));
  }
  return from_comparison(std::get<ComparisonDict>(d.v));
}

ShapeResult StaticBinaryNumericDict::from_comparison(const ComparisonDict& d) {
  // Each evidence case names its own kind, and there is no catch-all: a case added to the variant
  // has to be given a shape or a refusal here before this compiles.
  return std::visit(
      Overloaded{
          [](const cd::CategoryLabel& x) -> ShapeResult {
            return err(ConstraintShapeError::converting(
                ConversionError{conv::CategoryLabelCannotBeConstrained{x.name.to_string()}}));
          },
          [](const cd::Scalar& x) -> ShapeResult {
            // Here the evidence is itself the leaf, so its type is read directly instead of
            // through leaf_kind.
            auto kind = comparison_scalar_kind(x.type);
            if (!kind.ok()) return err(ConstraintShapeError::converting(std::move(kind).error()));
            return make(SK::Scalar, kind.value());
          },
          [](const cd::SetVsScalar& x) { return set_case(SK::SetVsScalar, x); },
          [](const cd::ScalarVsSet& x) { return set_case(SK::ScalarVsSet, x); },
          [](const cd::ScalarVsTensorLike& x) { return array_case(SK::ScalarVsTensorLike, x); },
          [](const cd::TensorLikeVsScalar& x) { return array_case(SK::TensorLikeVsScalar, x); },
          [](const cd::TensorLikeVsTensorLike& x) -> ShapeResult {
            // The element comparison is examined first: jagged arrays with a nested child are
            // reported as nested, not as jagged. The test on the spec keeps the rule that
            // SameTensorLike holds a tensor, on which write_debug relies.
            auto shape = array_case(SK::SameTensorLike, x);
            if (shape.ok() && !x.spec.is_tensor()) return err(ConstraintShapeError::jagged());
            return shape;
          },
          [](const cd::TotalDictVsScalar& x) { return dict_case(SK::TotalDictVsScalar, x); },
          [](const cd::ScalarVsTotalDict& x) { return dict_case(SK::ScalarVsTotalDict, x); },
          [](const cd::PartialDictVsScalar& x) { return dict_case(SK::PartialDictVsScalar, x); },
          [](const cd::ScalarVsPartialDict& x) { return dict_case(SK::ScalarVsPartialDict, x); },
          [](const cd::TotalDictVsTotalDict& x) { return dict_case(SK::SameTotalDict, x); },
      },
      d.v);
}

void hash_into(Hasher& h, const StaticBinaryNumericDict& d) {
  // The kind is hashed first and tells which optionals are filled, so an absent one needs no
  // marker.
  h.byte(static_cast<std::uint8_t>(d.kind));
  h.byte(static_cast<std::uint8_t>(d.scalar));
  if (d.spec) hash_into(h, *d.spec);
  // Only the inner types of key and value enter the hash; their source spans do not affect it.
  if (d.key) ast::hash_into(h, d.key->inner);
  if (d.value) ast::hash_into(h, d.value->inner);
}

void write_debug(ast::DebugOut& o, const StaticBinaryNumericDict& d) {
  auto r = o.record(d.variant_name());
  switch (d.kind) {
    case SK::Scalar:
    case SK::SetVsScalar:
    case SK::ScalarVsSet:
      r.field("scalar", d.scalar);
      break;
    case SK::ScalarVsTensorLike:
      r.field("scalar", d.scalar).field("spec", *d.spec);
      break;
    case SK::TensorLikeVsScalar:
      // For one array against a scalar, the fields follow the sides of the comparison, so spec
      // precedes scalar here and follows it in the case above.
      r.field("spec", *d.spec).field("scalar", d.scalar);
      break;
    case SK::SameTensorLike:
      r.field("spec", d.spec->tensor_spec()).field("scalar", d.scalar);
      break;
    // Covers the five dictionary kinds, which print scalar last even when it stands on the left. A
    // new kind without key and value needs its own case, as this branch dereferences both.
    default:
      r.field("key", *d.key).field("value", *d.value).field("scalar", d.scalar);
      break;
  }
  r.finish();
}

}  // namespace corvane::typing
