// ConstraintNamespaceError: the failures of the compiler's constraint table
// (codes CE 300 to 303), with ConstraintOrigin and DerivedConstraintSource,
// which say where a conflicting definition came from. Class and internal
// flag come from the code table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/print_sink.h"
#include "corvane_model/constraint.h"
#include "corvane_model/subscript_value.h"
#include "corvane_zelqa_compiler/domains/constraint_id.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "support/error_code.h"

namespace corvane::compiler {

// The subscript of one constraint instance, one value per position (the
// same alias as subscript_items.h, kept here so the error needs no evaluator).
using ConstraintSubscript = std::vector<model::SubscriptValue>;

namespace derived_constraint_source {
struct DuplicatedOneHotVariables {
  DecisionVarId dec_var_id;
  ConstraintId constraint_id;
};
struct DuplicatedSOS1Variables {
  DecisionVarId dec_var_id;
  std::vector<ConstraintId> constraint_ids;
};
struct Other {
  std::string source;
};
}  // namespace derived_constraint_source

// Why the compiler itself produced a constraint instance.
struct DerivedConstraintSource {
  std::variant<derived_constraint_source::DuplicatedOneHotVariables,
               derived_constraint_source::DuplicatedSOS1Variables, derived_constraint_source::Other>
      v;
};

// Where a registered constraint instance came from: the user's constraint
// (shared with the model, never copied) or a derivation of the compiler.
struct ConstraintOrigin {
  std::variant<std::shared_ptr<const model::Constraint>, DerivedConstraintSource> v;

  static ConstraintOrigin user_input(std::shared_ptr<const model::Constraint> c) { return {std::move(c)}; }
  static ConstraintOrigin derived(DerivedConstraintSource s) { return {std::move(s)}; }
};

// "derived one-hot constraint for decision variable 3 (from constraint 7)",
// "derived SOS1 constraint for decision variable 3 (from constraints 1, 2)",
// "derived constraint from {source}". False when a write failed.
bool write_derived_constraint_source(ast::TextSink& out, const DerivedConstraintSource& s);
// A user constraint in its printed form ("Constraint(name=..."), a derived
// one by its description. False when a write failed; a user origin without
// its constraint is an InternalError.
bool describe_constraint_definition(ast::TextSink& out, const ConstraintOrigin& origin);
// The subscript values in their text form joined by ", "; nothing for none.
bool join_subscripts(ast::TextSink& out, const ConstraintSubscript& subscripts);

namespace constraint_namespace_error {
struct UnknownId {
  ConstraintId id;
};
struct UnknownName {
  std::string name;
};
// A second, different definition of a constraint for one subscript.
struct ConflictingDefinition {
  std::string name;
  ConstraintSubscript subscript;
  ConstraintOrigin existing;
  ConstraintOrigin new_;
};
// A constraint used with a number of subscripts other than its own.
struct SubscriptSizeError {
  std::string name;
  std::uint64_t expected;
  ConstraintSubscript subscript;
};
}  // namespace constraint_namespace_error

struct ConstraintNamespaceError {
  // Declaration order: the code is CE 300 plus the index.
  std::variant<constraint_namespace_error::UnknownId, constraint_namespace_error::UnknownName,
               constraint_namespace_error::ConflictingDefinition, constraint_namespace_error::SubscriptSizeError>
      v;

  static ConstraintNamespaceError unknown_id(ConstraintId id) { return {constraint_namespace_error::UnknownId{id}}; }
  static ConstraintNamespaceError unknown_name(std::string name) {
    return {constraint_namespace_error::UnknownName{std::move(name)}};
  }
  static ConstraintNamespaceError conflicting_definition(std::string name, ConstraintSubscript subscript,
                                                         ConstraintOrigin existing, ConstraintOrigin new_) {
    return {constraint_namespace_error::ConflictingDefinition{std::move(name), std::move(subscript),
                                                              std::move(existing), std::move(new_)}};
  }
  static ConstraintNamespaceError subscript_size_error(std::string name, std::uint64_t expected,
                                                       ConstraintSubscript subscript) {
    return {constraint_namespace_error::SubscriptSizeError{std::move(name), expected, std::move(subscript)}};
  }

  // "UnknownId", "UnknownName", "ConflictingDefinition", "SubscriptSizeError".
  std::string_view variant_name() const;
  ErrorCode code() const { return ErrorCode{"CE", 300 + static_cast<std::uint32_t>(v.index())}; }
  ExceptionKind exception_kind() const;
  bool is_internal() const;
  // The message; false when a write failed.
  bool fmt(ast::TextSink& out) const;
  std::string message() const;
};

// DuplicatedOneHotVariables { dec_var_id: DecisionVarId(3), constraint_id:
// ConstraintId(7) }; UserInput(Constraint { .. }), Derived(Other { .. });
// ConflictingDefinition { name, subscript: ConstraintSubscript([..]),
// existing, new }, ...
void write_debug(ast::DebugOut& o, const DerivedConstraintSource& s);
void write_debug(ast::DebugOut& o, const ConstraintOrigin& origin);
void write_debug(ast::DebugOut& o, const ConstraintNamespaceError& e);

}  // namespace corvane::compiler
