// The builders and kind names of stuck computations.
#include "corvane_zelqa_compiler/values/function_value.h"

#include <array>
#include <string>

#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

using K = FunctionValueKind;

// Builds the nodes of computations that cannot proceed because an operand is neutral, and names
// them for messages. The builders in fv pass through the helpers one and two where the node has a
// plain operand list and operator code, and fill the node themselves otherwise; make then wraps it
// in a counted handle. Readers get back to the node through node_of. This table is indexed by the
// numeric value of FunctionValueKind, so its order must follow that enum.
constexpr std::array<std::string_view, kFunctionValueKindCount> kFunctionValueKindNames = {
    "",              "function application", "<neutral shape op>", "<neutral unary numeric op>",
    "logical expression", "arithmetic function", "logical operation", "set operation",
    "comparison",    "numeric fold",         "tensor fold",        "map operation",
    "tensor",        "set",                  "set",                "tensor",
    "set",           "set",                  "tensor",             "subscript",
    "set",           "set",                  "dict operation"};

void check_stuck(const EvalValue& v, std::string_view what) {
  if (v.kind() != ValueKind::Neutral)
    throw InternalError("the stuck operand of a neutral " + std::string(what) + " is not neutral");
}

// Only the sides the marker names are checked. With LeftStuck the right operand may be of any
// kind, so the marker is taken as the caller gives it.
void check_side(Side side, const EvalValue& lhs, const EvalValue& rhs, std::string_view what) {
  switch (side) {
    case Side::LeftStuck:
      check_stuck(lhs, what);
      return;
    case Side::RightStuck:
      check_stuck(rhs, what);
      return;
    case Side::BothStuck:
      check_stuck(lhs, what);
      check_stuck(rhs, what);
      return;
  }
  // Reached only when the marker holds a number outside the three cases.
  throw InternalError("a neutral " + std::string(what) + " with an unknown side marker");
}

// Takes over the freshly allocated node; the caller must not delete it or wrap it a second time.
FunctionValue make(FunctionValueNode* n) { return FunctionValue(Rc<const RcObject>(n)); }

// The operand is checked before the node is allocated, so a failed check leaves nothing to
// release. The meaning of op depends on kind, and kinds without an operator pass 0.
FunctionValue one(K kind, std::uint8_t op, EvalValue stuck) {
  check_stuck(stuck, kFunctionValueKindNames[static_cast<std::size_t>(kind)]);
  auto* n = new FunctionValueNode;
  n->kind = kind;
  n->op = op;
  n->operands.push_back(std::move(stuck));
  return make(n);
}

// The left operand is stored at position 0 and the right at position 1, whichever side is stuck.
FunctionValue two(K kind, Side side, std::uint8_t op, EvalValue lhs, EvalValue rhs) {
  check_side(side, lhs, rhs, kFunctionValueKindNames[static_cast<std::size_t>(kind)]);
  auto* n = new FunctionValueNode;
  n->kind = kind;
  n->side = side;
  n->op = op;
  n->operands.push_back(std::move(lhs));
  n->operands.push_back(std::move(rhs));
  return make(n);
}

// Narrows an operator enum to the single byte a node stores, so its values have to fit in 0 to
// 255.
template <class Op>
std::uint8_t code(Op op) {
  return static_cast<std::uint8_t>(op);
}

}  // namespace

// The handle holds a plain RcObject, so the node type is tested at run time; an empty handle fails
// the same test and ends in the error.
const FunctionValueNode& node_of(const FunctionValue& f) {
  const auto* n = dynamic_cast<const FunctionValueNode*>(f.raw());
  if (n == nullptr) throw InternalError("a neutral value without its computation");
  return *n;
}

// Throws for a value of another variant before the node is looked at.
const FunctionValueNode& neutral_node(const EvalValue& v) { return node_of(v.as<ValueKind::Neutral>()); }

// These are the kinds built through two, the helper that sets the side marker. A new kind built
// that way has to be added here as well.
bool has_side(FunctionValueKind k) {
  switch (k) {
    case K::BinaryNumeric:
    case K::SetOp:
    case K::Comparison:
    case K::Map:
    case K::Roll:
    case K::Filter:
    case K::FlatMap:
      return true;
    default:
      return false;
  }
}

std::string function_value_kind_name(const FunctionValue& f) {
  const FunctionValueNode& n = node_of(f);
  // Handled ahead of the table because the name carries the level: level 2 gives "quoted var(2)".
  if (n.kind == K::QuotedVar) return "quoted var(" + std::to_string(n.level) + ")";
  const auto i = static_cast<std::size_t>(n.kind);
  if (i >= kFunctionValueKindNames.size()) throw InternalError("a neutral computation of an unknown kind");
  return std::string(kFunctionValueKindNames[i]);
}

namespace fv {

// The one computation here built with no operands; its level alone tells it apart.
FunctionValue quoted_var(std::uint64_t level) {
  auto* n = new FunctionValueNode;
  n->kind = K::QuotedVar;
  n->level = level;
  return make(n);
}

// Only the function has to be stuck. The argument follows it at position 1 and may be of any kind.
FunctionValue app(EvalValue stuck_function, EvalValue argument) {
  check_stuck(stuck_function, "application");
  auto* n = new FunctionValueNode;
  n->kind = K::App;
  n->operands.push_back(std::move(stuck_function));
  n->operands.push_back(std::move(argument));
  return make(n);
}

// The operator goes into its own field, shape_op, and not into the byte op, which is why the
// helper one is not used.
FunctionValue shape_op(ast::ShapeOp op, EvalValue stuck) {
  check_stuck(stuck, "shape operation");
  auto* n = new FunctionValueNode;
  n->kind = K::ShapeOp;
  n->shape_op = op;
  n->operands.push_back(std::move(stuck));
  return make(n);
}

FunctionValue unary_numeric(EvalValue stuck, ast::UnaryNumericOp op) {
  return one(K::UnaryNumeric, code(op), std::move(stuck));
}

FunctionValue unary_logical(EvalValue stuck) { return one(K::UnaryLogical, 0, std::move(stuck)); }

FunctionValue binary_numeric(Side side, ast::BinaryNumericOp op, EvalValue lhs, EvalValue rhs) {
  return two(K::BinaryNumeric, side, code(op), std::move(lhs), std::move(rhs));
}

// The right operand is kept in deferred and not among the operands, so operands holds only the
// stuck left side.
FunctionValue logical_op(EvalValue stuck_lhs, Rc<const DeferredOperand> rhs, ast::BinaryLogicalOp op) {
  if (!rhs) throw InternalError("a neutral logical operation without its right operand");
  FunctionValue f = one(K::LogicalOp, code(op), std::move(stuck_lhs));
  // Writing through the const_cast is allowed because the node was created non-const, and f is
  // still its only handle. Once f is returned the node counts as immutable.
  const_cast<FunctionValueNode&>(node_of(f)).deferred = std::move(rhs);
  return f;
}

FunctionValue set_op(Side side, ast::BinaryLogicalOp op, EvalValue lhs, EvalValue rhs) {
  return two(K::SetOp, side, code(op), std::move(lhs), std::move(rhs));
}

FunctionValue comparison(Side side, ast::ComparisonOp op, EvalValue lhs, EvalValue rhs) {
  return two(K::Comparison, side, code(op), std::move(lhs), std::move(rhs));
}

FunctionValue numeric_fold(EvalValue stuck, ast::OverloadedFoldOp op) {
  return one(K::NumericFold, code(op), std::move(stuck));
}

FunctionValue fold_tensor_like(EvalValue stuck, ast::OverloadedFoldOp op) {
  return one(K::FoldTensorLike, code(op), std::move(stuck));
}

FunctionValue map(Side side, EvalValue function, EvalValue collection) {
  return two(K::Map, side, 0, std::move(function), std::move(collection));
}

// The array is operand 0 and the offset operand 1. The axis is added while the new node is still
// unshared, and an absent axis is stored as absent.
FunctionValue roll(Side side, EvalValue array, EvalValue offset, std::optional<std::uint64_t> axis) {
  FunctionValue f = two(K::Roll, side, 0, std::move(array), std::move(offset));
  const_cast<FunctionValueNode&>(node_of(f)).axis = axis;
  return f;
}

FunctionValue filter(Side side, EvalValue predicate, EvalValue collection) {
  return two(K::Filter, side, 0, std::move(predicate), std::move(collection));
}

FunctionValue flat_map(Side side, EvalValue function, EvalValue collection) {
  return two(K::FlatMap, side, 0, std::move(function), std::move(collection));
}

// The caller picks the kind, so the switch admits only the kinds with a single operand and no
// operator; anything else is an internal error.
FunctionValue unary_collection(FunctionValueKind kind, EvalValue stuck) {
  switch (kind) {
    case K::Rows:
    case K::Indices:
    case K::Enumerate:
    case K::NDEnumerate:
    case K::ToSet:
    case K::Unique:
      return one(kind, 0, std::move(stuck));
    default:
      throw InternalError("not a one-operand collection computation");
  }
}

// The array is operand 0 and subscript k is operand k + 1, so two subscripts give three operands
// and an empty list leaves just the array.
FunctionValue subscript(EvalValue array, std::vector<EvalValue> subscripts) {
  auto* n = new FunctionValueNode;
  n->kind = K::Subscript;
  n->operands.reserve(subscripts.size() + 1);
  n->operands.push_back(std::move(array));
  for (auto& s : subscripts) n->operands.push_back(std::move(s));
  return make(n);
}

FunctionValue dict_op(EvalValue stuck, ast::DictOpKind op) { return one(K::DictOp, code(op), std::move(stuck)); }

}  // namespace fv

}  // namespace corvane::compiler
