// TypeError: the one error of checking engine programs against the
// registered sorts, functions and primitives, 23 kinds with fixed messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sarvik/sarvik-ast/expr.h"
#include "sarvik/sort.h"

namespace sarvik {

class TypeError {
 public:
  enum class Kind : std::uint8_t {
    Arity,
    Mismatch,
    Unbound,
    Ungrounded,
    UndefinedSort,
    UnboundFunction,
    ProveExistsRequiresConstructor,
    FunctionAlreadyBound,
    SortAlreadyBound,
    PrimitiveAlreadyBound,
    FunctionTypeMismatch,
    PresortNotFound,
    InferenceFailure,
    AlreadyDefined,
    ConstructorOutputNotSort,
    LookupInRuleDisallowed,
    SetConstructorDisallowed,
    AllAlternativeFailed,
    NonEqsortUnion,
    NonUnionableSort,
    TermConstructorNoInputs,
    NonGlobalPrefixed,
    GlobalMissingPrefix,
  };

  static TypeError arity(Expr expr, std::size_t expected);
  static TypeError mismatch(Expr expr, SortPtr expected, SortPtr actual);
  // The kinds that carry a name and a span: Unbound to PrimitiveAlreadyBound,
  // PresortNotFound, AlreadyDefined to SetConstructorDisallowed,
  // TermConstructorNoInputs and the two prefix kinds. Another kind is an
  // internal fault.
  static TypeError named(Kind kind, std::string name, Span span);
  static TypeError function_type_mismatch(SortPtr expected_output, std::vector<SortPtr> expected_inputs,
                                          SortPtr actual_output, std::vector<SortPtr> actual_inputs);
  static TypeError inference_failure(Expr expr);
  static TypeError all_alternative_failed(std::vector<TypeError> errors);
  // NonEqsortUnion and NonUnionableSort.
  static TypeError sort_union(Kind kind, SortPtr sort, Span span);

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  const Span& span() const { return span_; }
  const std::optional<Expr>& expr() const { return expr_; }
  const std::vector<TypeError>& errors() const { return errors_; }

  // The message: the span's display, a line feed, the text (no span line
  // for FunctionTypeMismatch and AllAlternativeFailed).
  std::string to_string() const;
  std::string debug_string() const;
  friend std::ostream& operator<<(std::ostream& os, const TypeError& e) { return os << e.to_string(); }

 private:
  explicit TypeError(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::optional<Expr> expr_;
  std::size_t expected_ = 0;
  // Mismatch: expected, actual. FunctionTypeMismatch: expected output,
  // actual output. The union kinds: the sort.
  std::vector<SortPtr> sorts_;
  std::vector<SortPtr> expected_inputs_;
  std::vector<SortPtr> actual_inputs_;
  std::string name_;
  Span span_;
  std::vector<TypeError> errors_;
};

// The errors' messages separated by `separator`.
std::string fmt_type_error_list(const std::vector<TypeError>& errors, std::string_view separator);

}  // namespace sarvik
