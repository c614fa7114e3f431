// ConstraintInstanceSet: the big-M constraint instances of a detected SOS1
// hint in the compiler's terms: instances named by constraint and
// subscript expressions, unions, families over a set and the empty set.
// As with the variable sets, the user phase comes from the detected term,
// typing gives the typed phase and the compiler phase shares its data; a
// family's variables are bound variables of its body (binder 0 the
// innermost family).
//
// Walks recurse once per tree level and stop with an InternalError when
// the stack runs low; release is iterative.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_constraint_detection/mapping/family_head.h"
#include "corvane_constraint_detection/vocabulary/detected_hints.h"
#include "corvane_sarvik/sarvik_conversion_error.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/typing_context.h"
#include "support/result.h"
#include "support/symbol.h"

namespace corvane::detection {

class FamilyDomains;

class ConstraintInstanceSet {
 public:
  struct Instance {
    std::vector<ast::LExpr> subscripts;
    Symbol name;
  };
  struct Union {
    std::unique_ptr<ConstraintInstanceSet> left;
    std::unique_ptr<ConstraintInstanceSet> right;
  };
  struct Family {
    std::unique_ptr<FamilyHead> conditions;
    std::unique_ptr<ConstraintInstanceSet> body;
  };
  struct Empty {};
  using Variant = std::variant<Instance, Union, Family, Empty>;

  explicit ConstraintInstanceSet(Variant v) : v_(std::move(v)) {}
  ConstraintInstanceSet(const ConstraintInstanceSet& o);
  ConstraintInstanceSet& operator=(const ConstraintInstanceSet& o);
  ConstraintInstanceSet(ConstraintInstanceSet&&) noexcept = default;
  ConstraintInstanceSet& operator=(ConstraintInstanceSet&&) noexcept = default;
  ~ConstraintInstanceSet();

  static ConstraintInstanceSet union_of(ConstraintInstanceSet left, ConstraintInstanceSet right);
  static ConstraintInstanceSet family(FamilyHead conditions, ConstraintInstanceSet body);

  const Variant& variant() const { return v_; }
  Variant take_variant() && { return std::move(v_); }

  // The detected term back in the model's terms (user phase), converted
  // as variable sets are: names interned, subscripts converted in order,
  // a family's domain set() of its first membership and its body closed
  // over the names the conditions bind. The first failure is returned.
  // Families over equal sets share one domain tree through `domains`,
  // when given.
  static Result<ConstraintInstanceSet, sarvik_conversion::SarvikConversionError> from_term(
      const ConstraintInstances& term, FamilyDomains* domains = nullptr);

  // As VariablesExpr's: subscripts and family domains at the depth of
  // their family, bodies one deeper; names, patterns and bound-variable
  // lists are carried over.
  ConstraintInstanceSet abstract_fvars(std::uint64_t depth, std::span<const Symbol> ids) &&;
  ConstraintInstanceSet instantiate(std::uint64_t depth, std::span<const ast::LExpr> terms) const;

  // User phase to typed phase: subscripts inferred in order; a family's
  // domain must be a set (TypeMismatch, expected "set"), its body is
  // opened with fresh names typed by the domain's elements, typed, closed
  // again, and the context restored. The first failure is returned.
  Result<ConstraintInstanceSet, typing::TypingError> infer(typing::TypingContext& cx) const;
  ConstraintInstanceSet to_compiler_phase() && { return std::move(*this); }

 private:
  Variant v_;
};

}  // namespace corvane::detection
