// MemberVariableReads: the decision variables of each member of a family
// read straight off the hint's tree closed over the members' bound
// variables, without putting a member's values into a copy of the tree and
// evaluating it. The reads are worked out once per hint: the variable of
// every subscripted term, where each subscript position comes from (a
// constant, a member's bound value, an element of an inner family), and
// the elements of every inner family, whose domain names no bound
// variable and so is the same set for every member. Per member only the
// positions are looked up and the ids computed. A tree of any other shape
// has no reads, and a member whose positions are not all natural numbers
// inside the variable's shape is left to the general path, so that every
// id, every left-out record and every error stays that path's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_constraint_detection/mapping/variables_expr.h"
#include "corvane_zelqa_compiler/domains/decision_var_id.h"
#include "corvane_zelqa_compiler/values/pattern_binding.h"

namespace corvane::compiler {
class Compiler;
struct DecisionVarEntry;
}

namespace corvane::detection {

// What the general path collects for a member, ids in the order met.
struct MemberReadOut {
  std::vector<compiler::DecisionVarId> ids;
  // A set term named no decision variable.
  bool unfit = false;
};

class MemberVariableReads {
 public:
  MemberVariableReads(MemberVariableReads&&) noexcept;
  MemberVariableReads& operator=(MemberVariableReads&&) noexcept;
  ~MemberVariableReads();

  // The reads of `closed`, the compiler-phase tree closed over the
  // members' `member_vars` bound variables (binder 0 outside every
  // family); nothing when the tree holds a term the reads do not cover
  // (a variable named without subscripts, an expression item, a variable
  // that is not read directly, an inner family whose domain names a bound
  // variable or does not evaluate and bind as a plain set, families nested
  // past a few levels).
  static std::optional<MemberVariableReads> of(const compiler::Compiler& compiler, const VariablesExpr& closed,
                                               std::size_t member_vars);

  // The ids of the member whose bound values are `member_values` (which
  // the general path puts in as stored-value terms), appended to `out`;
  // false, with `out` to be dropped, when a position is not a natural
  // number inside its variable's shape.
  bool read(std::span<const compiler::PatternBinding> member_values, MemberReadOut& out) const;
  // The same for a member whose bound values are given as the positions
  // they take as subscripts (nothing for one that takes none).
  bool read_positions(std::span<const std::optional<std::uint64_t>> member_positions, MemberReadOut& out) const;

  struct Items;

 private:
  explicit MemberVariableReads(std::unique_ptr<Items> items);
  std::unique_ptr<Items> items_;
};

}  // namespace corvane::detection
