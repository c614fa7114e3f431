// FunctionValue: a computation stuck on the parameter of a lambda that is
// being compared, hashed or printed (the payload of Neutral values). Its
// twenty-three kinds mirror the expression forms. Every node keeps its
// operands as values in one list, in the order the kind names them; a
// stuck operand is a Neutral value, and the side marker of a two-operand
// kind says which of the two are stuck.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_ast/operators.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "support/hasher.h"

namespace corvane::compiler {

enum class FunctionValueKind : std::uint8_t {
  QuotedVar,
  App,
  ShapeOp,
  UnaryNumeric,
  UnaryLogical,
  BinaryNumeric,
  LogicalOp,
  SetOp,
  Comparison,
  NumericFold,
  FoldTensorLike,
  Map,
  Roll,
  Filter,
  FlatMap,
  Rows,
  Indices,
  Enumerate,
  NDEnumerate,
  Subscript,
  ToSet,
  Unique,
  DictOp,
};
inline constexpr std::size_t kFunctionValueKindCount = 23;

// Which operands of a two-operand computation are stuck.
enum class Side : std::uint8_t { LeftStuck = 0, RightStuck = 1, BothStuck = 2 };

// The right operand of a stuck logical operation, kept unevaluated so that
// the operation can still short-circuit. The evaluator supplies it; values
// only compare, hash and print it.
class DeferredOperand : public RcObject {
 public:
  // Implementations answer false for an operand of another type.
  virtual bool equals(const DeferredOperand& other) const = 0;
  virtual void hash(Hasher& h) const = 0;
  // The debug form of the located expression it will evaluate.
  virtual void write_debug(ast::DebugOut& o) const = 0;
};

struct FunctionValueNode : RcObject {
  FunctionValueKind kind = FunctionValueKind::QuotedVar;
  // The code of the kind's operator (UnaryNumericOp, BinaryNumericOp,
  // BinaryLogicalOp, ComparisonOp, OverloadedFoldOp, DictOpKind), 0 when
  // it has none.
  std::uint8_t op = 0;
  Side side = Side::LeftStuck;
  std::uint64_t level = 0;              // QuotedVar
  ast::ShapeOp shape_op;                // ShapeOp
  std::optional<std::uint64_t> axis;    // Roll
  std::vector<EvalValue> operands;      // see the builders
  Rc<const DeferredOperand> deferred;   // LogicalOp
};

// The node of a Neutral value; an internal error for any other value.
const FunctionValueNode& neutral_node(const EvalValue& v);
const FunctionValueNode& node_of(const FunctionValue& f);

// The builders. Operands named "stuck" must be Neutral values and the
// stuck side of a two-operand kind must be Neutral; anything else is an
// internal error.
namespace fv {
FunctionValue quoted_var(std::uint64_t level);
FunctionValue app(EvalValue stuck_function, EvalValue argument);
FunctionValue shape_op(ast::ShapeOp op, EvalValue stuck);
FunctionValue unary_numeric(EvalValue stuck, ast::UnaryNumericOp op);
FunctionValue unary_logical(EvalValue stuck);
FunctionValue binary_numeric(Side side, ast::BinaryNumericOp op, EvalValue lhs, EvalValue rhs);
FunctionValue logical_op(EvalValue stuck_lhs, Rc<const DeferredOperand> rhs, ast::BinaryLogicalOp op);
FunctionValue set_op(Side side, ast::BinaryLogicalOp op, EvalValue lhs, EvalValue rhs);
FunctionValue comparison(Side side, ast::ComparisonOp op, EvalValue lhs, EvalValue rhs);
FunctionValue numeric_fold(EvalValue stuck, ast::OverloadedFoldOp op);
FunctionValue fold_tensor_like(EvalValue stuck, ast::OverloadedFoldOp op);
FunctionValue map(Side side, EvalValue function, EvalValue collection);
FunctionValue roll(Side side, EvalValue array, EvalValue offset, std::optional<std::uint64_t> axis);
FunctionValue filter(Side side, EvalValue predicate, EvalValue collection);
FunctionValue flat_map(Side side, EvalValue function, EvalValue collection);
// Rows, Indices, Enumerate, NDEnumerate, ToSet, Unique.
FunctionValue unary_collection(FunctionValueKind kind, EvalValue stuck);
FunctionValue subscript(EvalValue array, std::vector<EvalValue> subscripts);
FunctionValue dict_op(EvalValue stuck, ast::DictOpKind op);
}  // namespace fv

// Whether a two-operand kind carries a side marker (and two operands).
bool has_side(FunctionValueKind k);

// The kind name conversion errors report: "quoted var(2)", "set", ...
std::string function_value_kind_name(const FunctionValue& f);

}  // namespace corvane::compiler
