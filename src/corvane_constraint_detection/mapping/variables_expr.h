// VariablesExpr: the decision variables a detected hint names, as a tree
// over located model expressions. Conversion from the detected term gives
// the user phase; typing gives the typed phase, whose data the compiler
// phase shares (the move is a re-tag, as for expressions). Inside a
// family's body, the family's variables are bound variables (binder 0 the
// innermost family), so that each member of a constraint family can be
// substituted into a copy of the tree.
//
// Walks recurse once per tree level and stop with an InternalError when
// the stack runs low; release is iterative, so a chain of unions of any
// length is dropped without recursion.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_constraint_detection/mapping/family_head.h"
#include "corvane_constraint_detection/vocabulary/detected_hints.h"
#include "corvane_sarvik/sarvik_conversion_error.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/typing_context.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "corvane_zelqa_compiler/errors/compile_error.h"
#include "support/result.h"
#include "support/symbol.h"

namespace corvane::compiler {
class Compiler;
}

namespace corvane::detection {

class FamilyDomains;

class VariablesExpr {
 public:
  // A decision variable named without subscripts.
  struct Var {
    Symbol id;
    ast::Extension ext;
  };
  // id[s1, ..., sk]: `var_ext` is the base's extension, `ext` the
  // subscript node's (the element type and the index evidence once typed).
  struct SubscriptedVar {
    Symbol id;
    ast::Extension var_ext;
    std::vector<ast::LExpr> subscripts;
    ast::Extension ext;
  };
  // An expression standing for one binary decision variable.
  struct ExprItem {
    ast::LExpr expr;
  };
  struct Union {
    std::unique_ptr<VariablesExpr> left;
    std::unique_ptr<VariablesExpr> right;
  };
  // Every element of the decision variable.
  struct Set {
    Symbol id;
  };
  // For every element of the head's domain, the body's variables.
  struct Family {
    std::unique_ptr<FamilyHead> head;
    std::unique_ptr<VariablesExpr> body;
  };
  using Variant = std::variant<Var, SubscriptedVar, ExprItem, Union, Set, Family>;

  explicit VariablesExpr(Variant v) : v_(std::move(v)) {}
  VariablesExpr(const VariablesExpr& o);
  VariablesExpr& operator=(const VariablesExpr& o);
  VariablesExpr(VariablesExpr&&) noexcept = default;
  VariablesExpr& operator=(VariablesExpr&&) noexcept = default;
  ~VariablesExpr();

  static VariablesExpr union_of(VariablesExpr left, VariablesExpr right);
  static VariablesExpr family(FamilyHead head, VariablesExpr body);

  const Variant& variant() const { return v_; }

  // The detected term back in the model's terms (user phase): a Var
  // without subscripts is Var, with them SubscriptedVar; a family's
  // conditions must start with a membership, whose set wrapped in set()
  // is the domain, and its body is closed over the names they bind. The
  // first conversion failure is returned; a union's right side is not
  // converted after its left side failed. Families over equal sets share
  // one domain tree through `domains`, when given.
  static Result<VariablesExpr, sarvik_conversion::SarvikConversionError> from_term(
      const Variables& term, FamilyDomains* domains = nullptr);

  // Every free occurrence of a listed name in the tree's expressions
  // becomes a bound variable: binder depth + the families crossed, offset
  // the name's position in `ids`. A family's domain stays at the depth of
  // the family; its body goes one deeper.
  VariablesExpr abstract_fvars(std::uint64_t depth, std::span<const Symbol> ids) &&;
  // A new tree in which every bound variable of binder `depth` (plus the
  // families crossed) is a copy of terms[offset].
  VariablesExpr instantiate(std::uint64_t depth, std::span<const ast::LExpr> terms) const;

  // User phase to typed phase. A family opens its body with its own
  // variables, typed by its domain's elements, and restores the context
  // after success; after a failure the context is left as it is.
  Result<VariablesExpr, typing::TypingError> infer_types(typing::TypingContext& cx) const;
  // Typed to compiler phase: the same data.
  VariablesExpr to_compiler_phase() && { return std::move(*this); }

  // Inserts the ids the compiler-phase tree names into `out`. Var and
  // SubscriptedVar must each be exactly one decision variable (Impossible
  // "Expected compiler to evaluate {} to a decision variable" otherwise);
  // an ExprItem that is not adds nothing; Set adds every element.
  Result<Unit, compiler::CompileError> collect_decision_vars(const compiler::Compiler& compiler,
                                                             std::set<compiler::DecisionVarId>& out) const;

 private:
  Variant v_;
};

// The recorded type of a free variable; UnboundVariable (no span, empty
// call stack) when the context has none.
Result<ast::LType, typing::TypingError> lookup_fvar_type(const typing::TypingContext& cx, Symbol id);

// The name a detected variable converts to.
Symbol converted_variable_name(Symbol s);

// Stops a recursive walk with an InternalError when the stack runs low.
void check_hint_tree_stack(const char* walk);

}  // namespace corvane::detection
