// ModelError and NamespaceError, the errors of building a model, with
// their frames (ModelCallStackItem), codes, Python exception kinds, texts,
// debug forms, the lifts of typing, namespace and conversion errors into
// model errors, and the rendering of a model error's frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/expr.h"
#include "corvane_ast/src_span.h"
#include "corvane_model/model_frames.h"
#include "corvane_model/shape_entry.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_typing/debug_forms.h"
#include "corvane_typing/type_error.h"
#include "support/error_code.h"
#include "support/symbol.h"

namespace corvane::model {

// A constraint of a problem; defined with the problem records. Model errors
// hold constraints by shared pointer so this header does not need them.
struct Constraint;
// The 3.108 text of a constraint and its debug form (defined beside Constraint).
std::string constraint_text(const Constraint& c);
void write_debug(ast::DebugOut& o, const Constraint& c);

// The kind of a namespace item, in this order.
enum class NamespaceItemKind : std::uint8_t { DecisionVariable, Placeholder, NamedExpr, CategoryLabel };
// "decision variable", "placeholder", "named expression", "category label".
std::string_view namespace_item_kind_text(NamespaceItemKind k);
// The variant name: "DecisionVariable", ...
std::string_view namespace_item_kind_name(NamespaceItemKind k);
void write_debug(ast::DebugOut& o, NamespaceItemKind k);

// A set of names, held sorted byte-wise by text so that messages and debug
// forms never depend on the order in which a table was walked.
class NameSet {
 public:
  NameSet() = default;
  // Sorts the names by text and drops repeats.
  explicit NameSet(std::vector<Symbol> names);
  const std::vector<Symbol>& names() const { return names_; }
  bool contains(Symbol s) const;
  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  friend bool operator==(const NameSet&, const NameSet&) = default;

 private:
  std::vector<Symbol> names_;
};
void write_debug(ast::DebugOut& o, const NameSet& s);

enum class NamespaceErrorKind : std::uint8_t { UndefinedParameter, ConflictingName, UndefinedCategoryLabel };

namespace nse {
struct UndefinedParameter {
  Symbol name;
  NameSet decision_vars;
  NameSet placeholders;
  NameSet named_exprs;
  NameSet category_labels;
};
struct ConflictingName {
  Symbol name;
  NamespaceItemKind kind;
  std::optional<ast::LType> type_;  // absent for a category label
};
struct UndefinedCategoryLabel {
  Symbol name;
  std::vector<Symbol> labels;
};
}  // namespace nse

struct NamespaceError {
  std::variant<nse::UndefinedParameter, nse::ConflictingName, nse::UndefinedCategoryLabel> v;

  NamespaceErrorKind kind() const { return static_cast<NamespaceErrorKind>(v.index()); }
  std::string_view variant_name() const;
  std::string message() const;
  ErrorCode code() const;  // MD 100 to 102
  ExceptionKind exception_kind() const { return ExceptionKind::ModelingError; }
  bool is_internal() const { return false; }
  std::string_view title() const;
};
void write_debug(ast::DebugOut& o, const NamespaceError& e);

// The frame type of namespace errors. It has no values: a namespace error's
// call stack is always empty.
struct NamespaceCallStackItem {
  NamespaceCallStackItem() = delete;
};
void write_debug(ast::DebugOut& o, const NamespaceCallStackItem&);

using NamespaceErrorWithStack = typing::WithCallStack<NamespaceError, NamespaceCallStackItem>;

enum class ModelErrorKind : std::uint8_t {
#define CORVANE_MODEL_ERROR(Name, Prefix, Number, Exception, Internal, Title, Template) Name,
#include "corvane_model/model_errors.def"
  SarvikError,
  Namespace,
  TypeError,
  ConversionError,
};
inline constexpr std::size_t kModelErrorKindCount = 13;

namespace me {
struct InconsistentDimensionAndShape {
  Symbol name;
  std::size_t dim = 0;
  std::vector<ShapeEntry> shape;
};
struct ConflictingPlaceholderParameters {
  Symbol name;
  std::vector<std::string> dict_params;
  std::vector<std::string> array_params;
};
struct ConflictingDecisionVariableParameters {
  Symbol name;
};
struct NestedConstraintNotSupported {};
struct JaggedArrayConstraintNotSupported {};
struct ConflictingConstraintDefinition {
  std::string name;
  std::shared_ptr<const Constraint> existing;
  ast::SrcSpan existing_loc;
  std::shared_ptr<const Constraint> new_;
  ast::SrcSpan new_loc;
};
struct InconsistentConstraintDimension {
  std::string name;
  std::size_t expected_dim = 0;
  std::size_t actual_dim = 0;
};
struct ConstraintMustBeComparison {
  std::string expression;
};
struct NamedExprNotZelqaStorable {
  std::string name;
  std::string type_name;
};
// An error of the e-graph layer: its variant number (code "IE") and text,
// held as such until that layer gives it a type.
struct SarvikError {
  std::uint32_t number = 0;
  std::string message;
};
struct Namespace {
  NamespaceError error;
};
struct TypeError {
  typing::TypeError error;
};
struct ConversionError {
  typing::ConversionError error;
};
}  // namespace me

struct ModelError {
  std::variant<me::InconsistentDimensionAndShape, me::ConflictingPlaceholderParameters,
               me::ConflictingDecisionVariableParameters, me::NestedConstraintNotSupported,
               me::JaggedArrayConstraintNotSupported, me::ConflictingConstraintDefinition,
               me::InconsistentConstraintDimension, me::ConstraintMustBeComparison, me::NamedExprNotZelqaStorable,
               me::SarvikError, me::Namespace, me::TypeError, me::ConversionError>
      v;

  ModelErrorKind kind() const { return static_cast<ModelErrorKind>(v.index()); }
  std::string_view variant_name() const;
  // The user-facing text.
  std::string message() const;
  // MD 0-8; the wrapped error's code for the wrapping variants (IE n,
  // MD 100-102, TE n, TE 500+n).
  ErrorCode code() const;
  ExceptionKind exception_kind() const;
  bool is_internal() const;
};
void write_debug(ast::DebugOut& o, const ModelError& e);

// The Python exception kind of a conversion error that reaches Python inside
// a model error.
ExceptionKind conversion_exception_kind(typing::ConversionErrorKind k);

// Its debug form is typing's WithCallStack form:
// WithCallStack { error: .., call_stack: CallStack([..]) }.
using ModelErrorWithStack = typing::WithCallStack<ModelError, ModelCallStackItem>;

// A model error with an empty call stack.
ModelErrorWithStack model_error(ModelError e);
template <class V>
ModelErrorWithStack model_error(V variant) {
  return model_error(ModelError{std::move(variant)});
}

// The typing error becomes the TypeError variant; each typing frame becomes
// a Typing frame, in order.
ModelErrorWithStack from_typing_error(typing::TypingError e);
// The namespace error becomes the Namespace variant, with no frames.
ModelErrorWithStack from_namespace_error(NamespaceErrorWithStack e);
ModelErrorWithStack from_namespace_error(NamespaceError e);
// The ConversionError variant with an empty call stack.
ModelErrorWithStack from_conversion_error(typing::ConversionError e);
// The failure of a decision-variable bound check: a TypeMismatch has its
// expected text replaced by `description` and loses its frames; any other
// typing error is lifted by from_typing_error.
ModelErrorWithStack from_bound_typing_error(typing::TypingError e, std::string description);

}  // namespace corvane::model
