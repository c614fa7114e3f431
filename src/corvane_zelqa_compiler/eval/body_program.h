// The body of a lambda applied to many elements, resolved once into a
// short list of steps: which evaluator each node calls and with what
// evidence, the literals and stored values made once, the bound variables
// read by slot and the free names the application resolved read from
// their resolved values. Running the list applies the body without the
// evaluator's dispatch, stack checks or instantiated tree.
//
// Only what the body's direct evaluation may hold compiles: literals, free
// and bound variables, stored values, signatures, numeric operators,
// comparisons and subscripts. Each step calls the operation's evaluator
// with the operands in the evaluator's own order, so a success is the
// evaluator's value. A failure is not reported: the caller evaluates the
// body again the general way, which gives its frames and texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/binary_numeric_dict.h"
#include "corvane_typing/comparison_dict.h"
#include "corvane_typing/subscript_dict.h"
#include "corvane_typing/unary_numeric_dict.h"
#include "corvane_zelqa_compiler/operations/family_row_kernel.h"
#include "corvane_zelqa_compiler/operations/linear_term_kernel.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "corvane_zelqa_compiler/values/pattern_binding.h"
#include "support/symbol.h"

namespace corvane::compiler {

class Compiler;

// A free name of a body and the value it names in one compiler: the
// placeholder data and decision variables a lambda value resolves once.
struct ResolvedName {
  Symbol name;
  EvalValue value;
};

// The values an application binds: the whole argument of a one-variable
// lambda, the items of a tuple whose k-th item a flat tuple pattern binds
// to variable k, or the pattern's bindings by variable offset.
struct BoundSlots {
  const EvalValue* one = nullptr;
  std::span<const EvalValue> items{};
  std::span<const PatternBinding> many{};
};

class BodyProgram {
 public:
  // The steps of `body`, whose bound variables are all its own binder's
  // (fewer than `count`); `names` are the free names resolved for every
  // application. Absent when the body holds a node no step runs or a node
  // without its evidence (the general path then reports it).
  static std::optional<BodyProgram> compile(const ast::LExpr& body, std::uint64_t count,
                                            std::span<const ResolvedName> names);

  // The body's value in `c` with `slots` bound and `names` (the list given
  // to compile) resolved; absent on any failure.
  std::optional<EvalValue> run(const Compiler& c, BoundSlots slots, std::span<const ResolvedName> names) const;

  // The same steps as a linear term of a one-variable lambda's argument,
  // when they are only numbers, the argument, variables, products, sums and
  // element reads of resolved tensors (`names`, which the kernel reads in
  // place and which must outlive it); absent otherwise.
  std::optional<LinearTermKernel> linear_term_kernel(std::span<const ResolvedName> names) const;

  // The same steps as the row of a constraint family over the items of a
  // flat tuple pattern's argument, when they compare two small sides made
  // only of numbers, the items, variables, sums and differences of two
  // variables and element reads of resolved tensors (`names`, read in
  // place, which must outlive it); absent otherwise.
  std::optional<FamilyRowKernel> family_row_kernel(std::span<const ResolvedName> names) const;

 private:
  enum class Op : std::uint8_t {
    Constant,       // push constants_[a]
    Bound,          // push the binding of offset a
    Name,           // push a copy of names[a]
    Lookup,         // push the free name symbol's value, looked up in the compiler
    Unary,          // operand on top
    Binary,         // lhs, rhs on top
    BinaryScalar,   // lhs, rhs on top; evidence of two scalars
    Compare,        // lhs, rhs on top
    SubscriptName,  // b subscripts on top; the subject is names[a], read in place
    Subscript,      // subject, then b subscripts on top
  };

  struct Step {
    Op op;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    Symbol symbol{};
    ast::BinaryNumericOp binary_op{};
    ast::UnaryNumericOp unary_op{};
    ast::ComparisonOp comparison_op{};
    const typing::BinaryNumericDict* binary = nullptr;
    const typing::UnaryNumericDict* unary = nullptr;
    // Absent for a comparison with a dynamic operand.
    const typing::LoweredComparisonDict* lowered = nullptr;
    const typing::SubscriptDict* subscript = nullptr;
  };

  // The steps lowered into the kernel `k`: constants, resolved names and
  // element reads of resolved tensors the same way for every kernel, each
  // other step through `other`, which refuses the body by returning false.
  template <class Kernel, class Other>
  std::optional<Kernel> lower_steps(Kernel k, std::span<const ResolvedName> names, Other other) const;

  // Appends the steps of `e` after those of its operands; false when a
  // node cannot be run. `height` is the stack's height before `e`.
  bool emit(const ast::LExpr& e, std::uint64_t count, std::span<const ResolvedName> names, std::uint32_t height);

  std::vector<Step> steps_;
  std::vector<EvalValue> constants_;
  // The most values the stack holds at once.
  std::uint32_t depth_ = 0;
};

}  // namespace corvane::compiler
