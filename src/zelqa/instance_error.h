// InstanceError: one variant per violated rule of an instance, raised by the
// instance build and by the constraint-hint parse.
#pragma once

#include <cstdint>
#include <string>

#include "zelqa/ids.h"

namespace zelqa {

class InstanceError {
 public:
  enum class Variant {
    DuplicatedVariableID,
    DuplicatedConstraintID,
    UndefinedVariableID,
    UndefinedConstraintID,
    NonUniqueVariableID,
    NonUniqueConstraintID,
    DependentVariableUsed,
    DuplicatedNamedFunctionID,
    FixedAndDependentVariable,
    FixedVariableUsed,
    MissingRequiredField,
    OverlappingConstraintID,
    UndefinedDependentVariableID,
    InconsistentDecisionVariableID,
    InconsistentConstraintID,
    InconsistentRemovedConstraintID,
    InconsistentParameterID,
    InconsistentNamedFunctionID,
  };

  // Variants with one identifier field `id`.
  static InstanceError with_id(Variant v, std::uint64_t id) { return InstanceError(v, id, 0, {}); }
  // The Inconsistent...ID variants: the map key and the id stored in the value.
  static InstanceError with_key(Variant v, std::uint64_t key, std::uint64_t value_id) {
    return InstanceError(v, key, value_id, {});
  }
  static InstanceError missing_required_field(std::string field) {
    return InstanceError(Variant::MissingRequiredField, 0, 0, std::move(field));
  }

  Variant variant() const { return variant_; }
  std::uint64_t id() const { return a_; }
  std::uint64_t key() const { return a_; }
  std::uint64_t value_id() const { return b_; }
  const std::string& field() const { return field_; }

  std::string message() const;
  std::string debug() const;

  friend bool operator==(const InstanceError&, const InstanceError&) = default;

 private:
  InstanceError(Variant v, std::uint64_t a, std::uint64_t b, std::string f)
      : variant_(v), a_(a), b_(b), field_(std::move(f)) {}
  Variant variant_;
  std::uint64_t a_;
  std::uint64_t b_;
  std::string field_;
};

}  // namespace zelqa
