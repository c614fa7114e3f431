// CompilerError: the one error type of the expression compiler. The
// variants are declared in the order that gives the first 22 their
// catalogue numbers (CE 0 to 21); the nine wrapping variants after them
// print the wrapped error's own message unchanged and take its code. Class
// and internal flag come from the code table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_ast/operators.h"
#include "corvane_ast/print_sink.h"
#include "corvane_ast/src_span.h"
#include "corvane_model/delayed_array_error.h"
#include "corvane_model/dependency_graph.h"
#include "corvane_model/jagged_array_error.h"
#include "corvane_model/model_error.h"
#include "corvane_model/placeholder.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_typing/type_error.h"
#include "corvane_zelqa_compiler/domains/decision_var_domain.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "corvane_zelqa_compiler/errors/constraint_detection_error.h"
#include "corvane_zelqa_compiler/errors/constraint_namespace_error.h"
#include "corvane_zelqa_compiler/errors/dvar_namespace_error.h"
#include "corvane_zelqa_compiler/errors/instance_generation_error.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "support/error_code.h"
#include "support/symbol.h"

namespace corvane::compiler {

// The variant's position in declaration order.
enum class CompilerErrorKind : std::uint8_t {
  DanglingBoundVariable,
  MissingPlaceholderValue,
  UndefinedInstanceValue,
  MissingCategoryLabel,
  ConflictingNameWithNonPlaceholder,
  CyclicParameterDependency,
  InvalidApplication,
  Impossible,
  IndexOutOfBound,
  JaggedSubscriptOutOfBound,
  StepCannotBeZero,
  EmptyFold,
  JsonSerializeError,
  ZelqaError,
  LenAtExceedsDimension,
  PositiveLenAtOnJaggedArray,
  InvalidDictKey,
  UndefinedFixedVariable,
  FixedValueOutOfDomain,
  ZelqaConstraintHintError,
  ScalarFixedValueForIndexedVariable,
  SubscriptedFixedValueForScalarVariable,
  TensorError,
  DVarNamespaceError,
  ConstraintNamespaceError,
  ConstraintDetectionError,
  JaggedArrayError,
  InstanceGenerationError,
  NamespaceError,
  TypeError,
  ConversionError,
};
inline constexpr std::size_t kCompilerErrorKindCount = 31;

namespace compiler_error {
// A bound variable with no enclosing binder met during evaluation.
struct DanglingBoundVariable {
  ast::BoundVar index;
  ast::SrcSpan loc;
};
// A placeholder the instance data gives no value for.
struct MissingPlaceholderValue {
  Symbol name;
  model::Placeholder spec;
};
// An instance-data entry that names no placeholder or category label; the
// candidates are the names that could have been meant.
struct UndefinedInstanceValue {
  Symbol name;
  std::vector<Symbol> candidates;
};
// A category label the instance data gives no labels for.
struct MissingCategoryLabel {
  Symbol name;
};
// An instance-data entry named like an item that takes no data.
struct ConflictingNameWithNonPlaceholder {
  Symbol name;
  model::NamespaceItemKind kind;
};
// Items that refer to each other in a cycle, in the order it was found.
struct CyclicParameterDependency {
  std::vector<model::ParameterRef> cycle;
};
// An application whose head did not evaluate to a function.
struct InvalidApplication {
  EvalValue head;
  ast::SrcSpan loc;
};
// A state that evaluation never reaches on a well-typed input.
struct Impossible {
  std::string message;
};
// A tensor subscript position not below the length of its axis.
struct IndexOutOfBound {
  std::uint64_t index;
  std::uint64_t dim;
  std::uint64_t size;
};
// A jagged subscript with more operations than the array has levels, or a
// fixed position missing in a node it applies to; the subscripts as given.
struct JaggedSubscriptOutOfBound {
  std::vector<EvalValue> subscripts;
};
// A slice or range written with step 0; construct is "slice" or "range".
struct StepCannotBeZero {
  std::string construct;
};
// A minimum or maximum over a collection with no element.
struct EmptyFold {
  ast::OverloadedFoldOp op;
};
// The JSON writer refused a value; the text is the writer's message.
struct JsonSerializeError {
  std::string message;
};
// The instance format refused what was built; its own message.
struct ZelqaError {
  std::string message;
};
// len_at(index) past the last axis of an array (type checking rejects it).
struct LenAtExceedsDimension {
  std::uint64_t index;
  std::uint64_t shape_len;
};
// len_at(index) with index > 0 on a jagged array (type checking rejects it).
struct PositiveLenAtOnJaggedArray {
  std::uint64_t index;
};
// A dictionary subscript whose key has no entry: the subscript, or a tuple
// of the subscripts when there are several.
struct InvalidDictKey {
  EvalValue value;
};
// Names in `fixed_variables` that are no decision variable of the problem.
struct UndefinedFixedVariable {
  std::vector<Symbol> names;
};
// A fixed value for a subscript outside the variable's domain.
struct FixedValueOutOfDomain {
  Symbol name;
  double value;
  Subscript subscript;
  DecisionVarDomain domain;
};
// The instance format refused the constraint hints; its own message.
struct ZelqaConstraintHintError {
  std::string message;
};
// One value given for a whole indexed variable.
struct ScalarFixedValueForIndexedVariable {
  Symbol name;
  double value;
  DecisionVarDomain domain;
};
// A subscripted fixed value for a scalar variable.
struct SubscriptedFixedValueForScalarVariable {
  Symbol name;
  double value;
  Subscript subscript;
};
}  // namespace compiler_error

struct CompilerError {
  // Declaration order; the index is the CompilerErrorKind.
  std::variant<compiler_error::DanglingBoundVariable, compiler_error::MissingPlaceholderValue,
               compiler_error::UndefinedInstanceValue, compiler_error::MissingCategoryLabel,
               compiler_error::ConflictingNameWithNonPlaceholder, compiler_error::CyclicParameterDependency,
               compiler_error::InvalidApplication, compiler_error::Impossible, compiler_error::IndexOutOfBound,
               compiler_error::JaggedSubscriptOutOfBound, compiler_error::StepCannotBeZero,
               compiler_error::EmptyFold, compiler_error::JsonSerializeError, compiler_error::ZelqaError,
               compiler_error::LenAtExceedsDimension, compiler_error::PositiveLenAtOnJaggedArray,
               compiler_error::InvalidDictKey, compiler_error::UndefinedFixedVariable,
               compiler_error::FixedValueOutOfDomain, compiler_error::ZelqaConstraintHintError,
               compiler_error::ScalarFixedValueForIndexedVariable,
               compiler_error::SubscriptedFixedValueForScalarVariable, model::DelayedArrayError, DVarNamespaceError,
               ConstraintNamespaceError, ConstraintDetectionError, model::JaggedArrayError, InstanceGenerationError,
               model::NamespaceError, typing::TypeError, typing::ConversionError>
      v;

  static CompilerError dangling_bound_variable(ast::BoundVar index, ast::SrcSpan loc) {
    return {compiler_error::DanglingBoundVariable{index, loc}};
  }
  static CompilerError missing_placeholder_value(Symbol name, model::Placeholder spec) {
    return {compiler_error::MissingPlaceholderValue{name, std::move(spec)}};
  }
  static CompilerError undefined_instance_value(Symbol name, std::vector<Symbol> candidates) {
    return {compiler_error::UndefinedInstanceValue{name, std::move(candidates)}};
  }
  static CompilerError missing_category_label(Symbol name) { return {compiler_error::MissingCategoryLabel{name}}; }
  static CompilerError conflicting_name_with_non_placeholder(Symbol name, model::NamespaceItemKind kind) {
    return {compiler_error::ConflictingNameWithNonPlaceholder{name, kind}};
  }
  static CompilerError cyclic_parameter_dependency(std::vector<model::ParameterRef> cycle) {
    return {compiler_error::CyclicParameterDependency{std::move(cycle)}};
  }
  static CompilerError invalid_application(EvalValue head, ast::SrcSpan loc) {
    return {compiler_error::InvalidApplication{std::move(head), loc}};
  }
  static CompilerError impossible(std::string message) { return {compiler_error::Impossible{std::move(message)}}; }
  static CompilerError index_out_of_bound(std::uint64_t index, std::uint64_t dim, std::uint64_t size) {
    return {compiler_error::IndexOutOfBound{index, dim, size}};
  }
  static CompilerError jagged_subscript_out_of_bound(std::vector<EvalValue> subscripts) {
    return {compiler_error::JaggedSubscriptOutOfBound{std::move(subscripts)}};
  }
  static CompilerError step_cannot_be_zero(std::string construct) {
    return {compiler_error::StepCannotBeZero{std::move(construct)}};
  }
  static CompilerError empty_fold(ast::OverloadedFoldOp op) { return {compiler_error::EmptyFold{op}}; }
  static CompilerError json_serialize(std::string message) {
    return {compiler_error::JsonSerializeError{std::move(message)}};
  }
  static CompilerError zelqa(std::string message) { return {compiler_error::ZelqaError{std::move(message)}}; }
  static CompilerError len_at_exceeds_dimension(std::uint64_t index, std::uint64_t shape_len) {
    return {compiler_error::LenAtExceedsDimension{index, shape_len}};
  }
  static CompilerError positive_len_at_on_jagged_array(std::uint64_t index) {
    return {compiler_error::PositiveLenAtOnJaggedArray{index}};
  }
  static CompilerError invalid_dict_key(EvalValue value) { return {compiler_error::InvalidDictKey{std::move(value)}}; }
  static CompilerError undefined_fixed_variable(std::vector<Symbol> names) {
    return {compiler_error::UndefinedFixedVariable{std::move(names)}};
  }
  static CompilerError fixed_value_out_of_domain(Symbol name, double value, Subscript subscript,
                                                 DecisionVarDomain domain) {
    return {compiler_error::FixedValueOutOfDomain{name, value, std::move(subscript), std::move(domain)}};
  }
  static CompilerError zelqa_constraint_hint(std::string message) {
    return {compiler_error::ZelqaConstraintHintError{std::move(message)}};
  }
  static CompilerError scalar_fixed_value_for_indexed_variable(Symbol name, double value, DecisionVarDomain domain) {
    return {compiler_error::ScalarFixedValueForIndexedVariable{name, value, std::move(domain)}};
  }
  static CompilerError subscripted_fixed_value_for_scalar_variable(Symbol name, double value, Subscript subscript) {
    return {compiler_error::SubscriptedFixedValueForScalarVariable{name, value, std::move(subscript)}};
  }
  // The wrapping variants, each displayed as the wrapped error.
  static CompilerError tensor(model::DelayedArrayError e) { return {std::move(e)}; }
  static CompilerError dvar_namespace(DVarNamespaceError e) { return {std::move(e)}; }
  static CompilerError constraint_namespace(ConstraintNamespaceError e) { return {std::move(e)}; }
  static CompilerError constraint_detection(ConstraintDetectionError e) { return {std::move(e)}; }
  static CompilerError jagged_array(model::JaggedArrayError e) { return {std::move(e)}; }
  static CompilerError instance_generation(InstanceGenerationError e) { return {std::move(e)}; }
  static CompilerError namespace_error(model::NamespaceError e) { return {std::move(e)}; }
  static CompilerError type_error(typing::TypeError e) { return {std::move(e)}; }
  static CompilerError conversion(typing::ConversionError e) { return {std::move(e)}; }

  CompilerErrorKind kind() const { return static_cast<CompilerErrorKind>(v.index()); }
  // The variant's name: "Impossible", "ConversionError".
  std::string_view kind_name() const;
  // CE and the position for the first 22 variants; a wrapped error's own
  // code otherwise.
  ErrorCode code() const;
  // The Python class and the internal flag of the code's row.
  ExceptionKind exception_kind() const;
  bool is_internal() const;
  // The message; false when a write failed.
  bool fmt(ast::TextSink& out) const;
  std::string message() const;
};

// Impossible { message: "..." }; ConversionError(<the conversion error>).
void write_debug(ast::DebugOut& o, const CompilerError& e);

}  // namespace corvane::compiler
