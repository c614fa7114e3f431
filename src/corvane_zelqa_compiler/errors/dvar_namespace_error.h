// DVarNamespaceError: the failures of the compiler's decision-variable
// table (codes CE 200 to 205; a wrapped conversion error keeps its own
// code). Class and internal flag come from the code table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "corvane_ast/debug.h"
#include "corvane_ast/print_sink.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_zelqa_compiler/domains/decision_var_domain.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "support/error_code.h"
#include "support/symbol.h"

namespace corvane::compiler {

namespace dvar_namespace_error {
struct UnknownId {
  DecisionVarId id;
};
struct UnknownName {
  std::string name;
};
struct AlreadyRegisteredName {
  Symbol name;
};
// A subscript outside a variable's domain; `what` names the domain
// ("variable's domain").
struct SubscriptOutOfRange {
  std::string name;
  Subscript subscript;
  std::string_view what;
  DecisionVarDomain shape;
};
// A bound the instance format refuses; the text is the refusal's message.
struct BoundError {
  std::string text;
};
// An instance variable the instance format refuses, with its reason.
struct InvalidDecisionVar {
  Symbol name;
  Subscript subscript;
  std::string error;
};
}  // namespace dvar_namespace_error

struct DVarNamespaceError {
  // Declaration order: the code of the first six is CE 200 plus the index.
  std::variant<dvar_namespace_error::UnknownId, dvar_namespace_error::UnknownName,
               dvar_namespace_error::AlreadyRegisteredName, dvar_namespace_error::SubscriptOutOfRange,
               dvar_namespace_error::BoundError, dvar_namespace_error::InvalidDecisionVar, typing::ConversionError>
      v;

  static DVarNamespaceError unknown_id(DecisionVarId id) { return {dvar_namespace_error::UnknownId{id}}; }
  static DVarNamespaceError unknown_name(std::string name) {
    return {dvar_namespace_error::UnknownName{std::move(name)}};
  }
  static DVarNamespaceError already_registered_name(Symbol name) {
    return {dvar_namespace_error::AlreadyRegisteredName{name}};
  }
  static DVarNamespaceError subscript_out_of_range(std::string name, Subscript subscript, std::string_view what,
                                                   DecisionVarDomain shape) {
    return {dvar_namespace_error::SubscriptOutOfRange{std::move(name), std::move(subscript), what, std::move(shape)}};
  }
  static DVarNamespaceError bound_error(std::string text) { return {dvar_namespace_error::BoundError{std::move(text)}}; }
  static DVarNamespaceError invalid_decision_var(Symbol name, Subscript subscript, std::string error) {
    return {dvar_namespace_error::InvalidDecisionVar{name, std::move(subscript), std::move(error)}};
  }
  static DVarNamespaceError conversion(typing::ConversionError e) { return {std::move(e)}; }

  // "UnknownId", ..., "ConversionError".
  std::string_view variant_name() const;
  ErrorCode code() const;
  ExceptionKind exception_kind() const;
  bool is_internal() const;
  // The message; false when a write failed.
  bool fmt(ast::TextSink& out) const;
  std::string message() const;
};

// UnknownId(DecisionVarId(3)), SubscriptOutOfRange { name: "x", subscript:
// Subscript(..), what: "variable's domain", shape: Shape([3]) }, ...
void write_debug(ast::DebugOut& o, const DVarNamespaceError& e);

}  // namespace corvane::compiler
