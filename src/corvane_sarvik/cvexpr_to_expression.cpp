// Expression nodes back into model expressions: literals, containers,
// calls, operators, lambdas and the deep-stack entry. Comprehensions and
// patterns are in comprehension_to_expression.cpp.
#include "corvane_sarvik/cvexpr_to_expression.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "corvane_ast/abstract.h"
#include "corvane_ast/debug.h"
#include "corvane_ast/pattern_ops.h"
#include "corvane_sarvik/ast/node_depth.h"
#include "corvane_sarvik/back_conversion_stack.h"
#include "corvane_sarvik/cvtype_to_type.h"
#include "corvane_typing/typing_depth.h"
#include "support/deep_stack.h"

namespace corvane::sarvik_conversion {
namespace cvexpr_back_detail {

namespace n = ast::node;
namespace sx = sarvik_ast::expr;
using A = sarvik_ast::AnalysisUniverse;
using sarvik_ast::MathBinOp;
using sarvik_ast::MathPrimOp;
using ExprResult = ConversionResult<ast::Expr>;
using Args = std::vector<AnalysisExpr>;

// Children re-enter through the public conversion instead of calling convert_node directly, so the
// stack check in cvexpr_to_expression runs again at each nesting level.
ConversionResult<ast::LExpr> conv(const AnalysisExpr& e) { return cvexpr_to_located_expression(e); }

// Keeps the order of the items and stops at the first one that fails, whose error becomes the
// result. An empty span gives an empty vector, not an error.
ConversionResult<std::vector<ast::LExpr>> conv_all(std::span<const AnalysisExpr> items) {
  std::vector<ast::LExpr> out;
  out.reserve(items.size());
  for (const AnalysisExpr& item : items) out.push_back(CORVANE_TRY(conv(item)));
  return out;
}

// A Slice bound: Nothing is an absent bound.
ConversionResult<std::optional<ast::LExpr>> bound(const AnalysisExpr& e) {
  // Nothing has to be caught before conv, because convert_node turns a Nothing node into an error.
  if (e.is<sx::Nothing>()) return std::optional<ast::LExpr>();
  ast::LExpr converted = CORVANE_TRY(conv(e));
  return std::optional<ast::LExpr>(std::move(converted));
}

ast::Expr literal(ast::Literal l) { return ast::Expr::make(n::Literal{ast::Located<ast::Literal>(std::move(l)), {}}); }

// The engine's scalars are doubles, so the integer or float form is chosen by value: 3.0 becomes
// the integer 3, 2.5 stays floating, and -0.0 becomes the integer 0, losing its sign.
ast::Expr number(double x) {
  if (const std::optional<std::int64_t> i = number_as_integer(x)) return literal(ast::Literal::integer(*i));
  return literal(ast::Literal::floating(x));
}

// The model operator of the same name as an engine operator.
template <class Op, std::size_t N>
std::optional<Op> by_name(std::string_view name, const std::array<std::string_view, N>& names) {
  // The position in the table is cast straight to the enumerator, so the table must list its names
  // in the enum's order, starting from value 0. Reordering one without the other would silently
  // yield a different operator.
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::nullopt;
  return static_cast<Op>(it - names.begin());
}

// The engine has one binary node where the model has three, so the operator's name is looked up in
// the numeric, logical and comparison tables in turn, and the first table that holds it decides
// the node. Both operands are converted first, so a failing operand is reported before the
// operator is looked at.
ExprResult binary(const sx::Bin<A>& b) {
  ast::LExpr lhs = CORVANE_TRY(conv(b.lhs));
  ast::LExpr rhs = CORVANE_TRY(conv(b.rhs));
  const std::string_view name = sarvik_ast::name_of(b.op);
  if (auto op = by_name<ast::BinaryNumericOp>(name, ast::kBinaryNumericOpNames)) {
    return ast::Expr::make(n::OverloadedBinaryNumeric{*op, std::move(lhs), std::move(rhs), {}});
  }
  if (auto op = by_name<ast::BinaryLogicalOp>(name, ast::kBinaryLogicalOpNames)) {
    return ast::Expr::make(n::OverloadedBinaryLogical{*op, std::move(lhs), std::move(rhs), {}});
  }
  auto op = by_name<ast::ComparisonOp>(name, ast::kComparisonOpNames);
  // An operator found in none of the tables means the enums have drifted apart, not that the term
  // is bad, so it throws instead of returning a conversion error.
  if (!op) throw InternalError("internal error: entered unreachable code: binary operator " + std::string(name));
  return ast::Expr::make(n::OverloadedComparison{ast::Comparison{*op, std::move(lhs), std::move(rhs), {}}});
}

// The argument count of a call, tested before any argument is converted.
std::optional<SarvikConversionError> arity(const Args& args, std::string_view node, std::size_t expected,
                                           std::size_t at_least, std::size_t at_most) {
  // The range alone decides; expected is just the number put in the error. A range call with no
  // arguments fails 0 >= 1 and reports 3 expected, 0 found, while one or two arguments pass.
  if (args.size() >= at_least && args.size() <= at_most) return std::nullopt;
  return SarvikConversionError::arity_mismatch(std::string(node), expected, args.size());
}

std::optional<SarvikConversionError> exactly(const Args& args, std::string_view node, std::size_t count) {
  return arity(args, node, count, count, count);
}

// The largest size_t, so the upper test in arity holds for whatever number of arguments there is.
constexpr std::size_t kAny = static_cast<std::size_t>(-1);

// Node(arg) for the one-operand kinds.
template <class Node>
ExprResult unary(const Args& args, std::string_view node) {
  // The count must be tested before args[0] is read, since indexing an empty vector is undefined.
  if (auto e = exactly(args, node, 1)) return corvane::err(std::move(*e));
  ast::LExpr arg = CORVANE_TRY(conv(args[0]));
  return ast::Expr::make(Node{std::move(arg), {}});
}

// Node(first, second) for the two-operand kinds, in argument order.
template <class Node>
ExprResult two_operands(const Args& args, std::string_view node) {
  // Fits only nodes whose first two fields stand in the same order as the engine's arguments,
  // since they are filled by position.
  if (auto e = exactly(args, node, 2)) return corvane::err(std::move(*e));
  ast::LExpr first = CORVANE_TRY(conv(args[0]));
  ast::LExpr second = CORVANE_TRY(conv(args[1]));
  return ast::Expr::make(Node{std::move(first), std::move(second), {}});
}

// The argument is read as a name, not converted as an expression, so it must be a Str node itself;
// another expression is a type mismatch even if it would yield a string. The count flag picks
// between the two model nodes.
ExprResult category_labels(const Args& args, std::string_view node, bool count) {
  if (auto e = exactly(args, node, 1)) return corvane::err(std::move(*e));
  const auto* s = args[0].get_if<sx::Str>();
  if (s == nullptr) return corvane::err(SarvikConversionError::type_mismatch("string literal", ast::debug(args[0])));
  const Symbol name = Symbol::intern(s->value);
  if (count) return ast::Expr::make(n::CategoryLabelCount{name, {}});
  return ast::Expr::make(n::IterCategoryLabels{name, {}});
}

// One argument folds the whole operand; further arguments are axes and select the other node.
// Sum(a) gives an OverloadedNumericFold of a, while Sum(a, 0, 2) gives a FoldTensorLike of a with
// axes 0 and 2, in the order written and with repeats kept.
ExprResult fold(const Args& args, ast::OverloadedFoldOp op) {
  if (auto e = arity(args, ast::kOverloadedFoldOpNames[static_cast<std::size_t>(op)], 1, 1, kAny)) {
    return corvane::err(std::move(*e));
  }
  ast::LExpr arg = CORVANE_TRY(conv(args[0]));
  if (args.size() == 1) return ast::Expr::make(n::OverloadedNumericFold{op, std::move(arg), {}});
  std::vector<ast::Located<std::uint64_t>> axes;
  axes.reserve(args.size() - 1);
  for (std::size_t i = 1; i < args.size(); ++i) axes.emplace_back(CORVANE_TRY(natural_from_expr(args[i])));
  return ast::Expr::make(n::FoldTensorLike{op, std::move(arg), std::move(axes), {}});
}

// The number of arguments picks the form: range(5) is To 5, range(2, 5) is FromTo 2 and 5, and a
// third argument is the step. Once the arity test and the first two returns are passed, exactly
// three parts are left.
ExprResult range(const Args& args) {
  if (auto e = arity(args, "range", 3, 1, 3)) return corvane::err(std::move(*e));
  std::vector<ast::LExpr> parts = CORVANE_TRY(conv_all(args));
  if (parts.size() == 1) return ast::Expr::make(n::Range{ast::range::To{std::move(parts[0])}, {}});
  if (parts.size() == 2) {
    return ast::Expr::make(n::Range{ast::range::FromTo{std::move(parts[0]), std::move(parts[1])}, {}});
  }
  return ast::Expr::make(
      n::Range{ast::range::FromToStep{std::move(parts[0]), std::move(parts[1]), std::move(parts[2])}, {}});
}

// Each case tests its argument count before it indexes the arguments, and reports a wrong count as
// a conversion error. Cases return directly; operators without a case leave the switch for the
// unary numeric range below it.
ExprResult call(const sx::Call<A>& c) {
  const Args& args = c.args;
  const MathPrimOp op = c.function;
  switch (op) {
    case MathPrimOp::Shape: {
      if (auto e = exactly(args, "shape", 1)) return corvane::err(std::move(*e));
      ast::LExpr arg = CORVANE_TRY(conv(args[0]));
      return ast::Expr::make(n::OverloadedShapeOp{ast::ShapeOp::shape(), std::move(arg), {}});
    }
    case MathPrimOp::LenAt: {
      if (auto e = exactly(args, "len_at", 2)) return corvane::err(std::move(*e));
      // The axis is stored in the operator as a plain number, not as a child expression, so it
      // goes through natural_from_expr. It is read before the array is converted, so a bad axis is
      // the error reported when both fail.
      const std::size_t axis = CORVANE_TRY(natural_from_expr(args[1]));
      ast::LExpr arg = CORVANE_TRY(conv(args[0]));
      return ast::Expr::make(n::OverloadedShapeOp{ast::ShapeOp::len_at(axis), std::move(arg), {}});
    }
    case MathPrimOp::Sum:
      return fold(args, ast::OverloadedFoldOp::Sum);
    case MathPrimOp::Prod:
      return fold(args, ast::OverloadedFoldOp::Prod);
    case MathPrimOp::Max:
      return fold(args, ast::OverloadedFoldOp::Max);
    case MathPrimOp::Min:
      return fold(args, ast::OverloadedFoldOp::Min);
    case MathPrimOp::Roll: {
      if (auto e = arity(args, "roll", 2, 2, 3)) return corvane::err(std::move(*e));
      ast::LExpr array = CORVANE_TRY(conv(args[0]));
      ast::LExpr offset = CORVANE_TRY(conv(args[1]));
      std::optional<std::uint64_t> axis;
      // Without a third argument the axis stays empty, which the node keeps distinct from axis 0.
      // When given, it must be a Scalar literal.
      if (args.size() == 3) axis = CORVANE_TRY(natural_literal_from_term(args[2]));
      return ast::Expr::make(n::Roll{std::move(array), std::move(offset), axis, {}});
    }
    case MathPrimOp::Rows:
      return unary<n::Rows>(args, "rows");
    case MathPrimOp::Indices:
      return unary<n::Indices>(args, "indices");
    case MathPrimOp::Not: {
      if (auto e = exactly(args, "not", 1)) return corvane::err(std::move(*e));
      ast::LExpr arg = CORVANE_TRY(conv(args[0]));
      return ast::Expr::make(n::OverloadedUnaryLogical{ast::UnaryLogicalOp::Not, std::move(arg), {}});
    }
    case MathPrimOp::IterCategoryLabels:
      return category_labels(args, "iter_category_labels", false);
    case MathPrimOp::CategoryLabelCount:
      return category_labels(args, "category_label_count", true);
    case MathPrimOp::Set:
      return unary<n::ToSet>(args, "to_set");
    case MathPrimOp::Unique:
      return unary<n::Unique>(args, "unique");
    case MathPrimOp::Enumerate:
      return unary<n::Enumerate>(args, "enumerate");
    case MathPrimOp::NDEnumerate:
      return unary<n::NDEnumerate>(args, "n_d_enumerate");
    case MathPrimOp::Map:
      return two_operands<n::Map>(args, "map");
    case MathPrimOp::FlatMap:
      return two_operands<n::FlatMap>(args, "flat_map");
    case MathPrimOp::Filter:
      return two_operands<n::Filter>(args, "filter");
    case MathPrimOp::GenArray: {
      if (auto e = arity(args, "genarray", 2, 2, kAny)) return corvane::err(std::move(*e));
      // Everything after the function is a dimension: GenArray(f, 3, 4) has the shape 3, 4. The
      // arity test asks for at least two arguments, so the shape has at least one entry.
      std::vector<ast::LExpr> shape = CORVANE_TRY(conv_all(std::span<const AnalysisExpr>(args).subspan(1)));
      ast::LExpr func = CORVANE_TRY(conv(args[0]));
      return ast::Expr::make(n::GenArray{std::move(func), std::move(shape), {}});
    }
    case MathPrimOp::GenDict: {
      // The function comes first, the key set second; a third argument
      // has no place in the model node, so it is refused, not dropped.
      if (auto e = exactly(args, "gendict", 2)) return corvane::err(std::move(*e));
      ast::LExpr func = CORVANE_TRY(conv(args[0]));
      ast::LExpr keys = CORVANE_TRY(conv(args[1]));
      // The model node takes the keys before the function, the reverse of the argument order, so
      // two_operands cannot be used here.
      return ast::Expr::make(n::GenDict{std::move(keys), std::move(func), {}});
    }
    case MathPrimOp::Range:
      return range(args);
    case MathPrimOp::DictKeys:
    case MathPrimOp::DictValues:
    case MathPrimOp::DictItems: {
      // The kind is the distance from DictKeys, so the three operators must stay adjacent in
      // MathPrimOp and in the same order as DictOpKind, with keys at 0. The same number then
      // indexes the name table for the error.
      const auto kind = static_cast<ast::DictOpKind>(static_cast<int>(op) - static_cast<int>(MathPrimOp::DictKeys));
      if (auto e = exactly(args, ast::kDictOpKindNames[static_cast<std::size_t>(kind)], 1)) {
        return corvane::err(std::move(*e));
      }
      ast::LExpr dict = CORVANE_TRY(conv(args[0]));
      return ast::Expr::make(n::DictOp{kind, std::move(dict), {}});
    }
    // Because of this default the compiler will not point out a new operator that lacks a case.
    // Such an operator throws below, or, if it was placed between Neg and Floor, is taken for a
    // unary numeric function.
    default:
      break;
  }
  // The 21 unary numeric functions, in the model's order from Neg.
  if (op < MathPrimOp::Neg || op > MathPrimOp::Floor) {
    throw InternalError("internal error: entered unreachable code: primitive operator " +
                        std::string(sarvik_ast::name_of(op)));
  }
  if (auto e = exactly(args, "op", 1)) return corvane::err(std::move(*e));
  // Neg maps to 0 and the rest by their distance from it, so an operator inserted between Neg and
  // Floor must be inserted at the same place in UnaryNumericOp.
  const auto unary_op =
      static_cast<ast::UnaryNumericOp>(static_cast<int>(op) - static_cast<int>(MathPrimOp::Neg));
  ast::LExpr arg = CORVANE_TRY(conv(args[0]));
  return ast::Expr::make(n::OverloadedUnaryNumeric{unary_op, std::move(arg), {}});
}

// The pattern, then the body, then the hint. A pattern whose names are
// not pairwise distinct closes nothing: its variables stay free.
ExprResult lambda(const sx::Lam<A>& l) {
  ast::Pattern pattern = CORVANE_TRY(pattern_from_cvexpr(l.pattern));
  // The names must be collected while the pattern still holds free variables, before it is closed.
  // The same list then closes both pattern and body, so that a bound slot in the body refers to
  // the matching leaf of the pattern.
  const std::vector<Symbol> names = ast::fvar_symbols(pattern).value_or(std::vector<Symbol>{});
  ast::LExpr body = CORVANE_TRY(conv(l.body));
  std::optional<ast::LType> hint;
  if (l.type_hint) {
    ast::Type t = CORVANE_TRY(cvtype_to_type(*l.type_hint));
    hint = ast::LType(std::move(t));
  }
  return ast::Expr::make(n::Lam{ast::LPattern(ast::abstract_fvars(pattern, names)), std::move(hint),
                                ast::abstract_fvars(body, 0, names), {}});
}

// Keys are compared after conversion, and a repeated key keeps the later value: entries k: 1 and
// k: 2 leave only k: 2.
ExprResult dictionary(const sx::Dict<A>& d) {
  ast::DictEntries entries;
  for (const sarvik_ast::CVExprPair<A>& p : d.entries) {
    ast::LExpr key = CORVANE_TRY(conv(p.key));
    ast::LExpr value = CORVANE_TRY(conv(p.value));
    entries.insert_or_assign(std::move(key), std::move(value));
  }
  return ast::Expr::make(n::Dict{std::move(entries), {}});
}

// Declared here because the definition below is written with its qualified name from outside this
// namespace, which needs an earlier declaration.
ExprResult convert_node(const AnalysisExpr& node);

}  // namespace cvexpr_back_detail

// 2^63 itself stays a float: the integer nearest to it, 2^63 - 1, is
// another number. NaN and the infinities fail the first test.
std::optional<std::int64_t> number_as_integer(double x) {
  constexpr double kTwo63 = 9223372036854775808.0;
  // The range tests must come before the cast, since casting a double that does not fit is
  // undefined. The lower end is included because -2^63 is the smallest int64. For 2.5 the
  // difference is 0.5 and the test fails; for an infinity it is NaN, which equals nothing.
  if (x - std::trunc(x) == 0.0 && x >= -kTwo63 && x < kTwo63) return static_cast<std::int64_t>(x);
  return std::nullopt;
}

// Accepts only a Scalar node, so an expression such as 1 + 1 is a type mismatch; whether the
// number itself will do is left to natural_from_f64.
ConversionResult<std::size_t> natural_literal_from_term(const AnalysisExpr& node) {
  const auto* s = node.get_if<sarvik_ast::expr::Scalar>();
  if (s == nullptr) {
    return corvane::err(SarvikConversionError::type_mismatch("natural number literal", ast::debug(node)));
  }
  return natural_from_f64(s->value);
}

ConversionResult<ast::Expr> cvexpr_to_expression(const AnalysisExpr& node) {
  // Tested before the visit adds its frames. Running low throws InternalError, so callers do not
  // see it as a conversion error in the result.
  check_back_conversion_stack();
  return cvexpr_back_detail::convert_node(node);
}

ConversionResult<ast::Expr> cvexpr_back_detail::convert_node(const AnalysisExpr& node) {
  return std::visit(
      [&](const auto& x) -> ExprResult {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, sx::Var>) {
          // The symbol is the full text of the variable, such as x_2_-7, and the binders of
          // lambdas and comprehensions are named by the same function. Closing a body matches on
          // these symbols, so a change on one side alone would leave its variables free.
          return ast::Expr::make(n::FVar{variable_symbol(x.var), {}});
        } else if constexpr (std::is_same_v<T, sx::FVar>) {
          return ast::Expr::make(n::FVar{x.name, {}});
        } else if constexpr (std::is_same_v<T, sx::Scalar>) {
          return number(x.value);
        } else if constexpr (std::is_same_v<T, sx::Str>) {
          return literal(ast::Literal::string(x.value));
        } else if constexpr (std::is_same_v<T, sx::Bool>) {
          return literal(ast::Literal::boolean(x.value));
        } else if constexpr (std::is_same_v<T, sx::Nothing>) {
          // Reached when Nothing stands where a value is required; slice bounds filter it out
          // before they get here.
          return corvane::err(SarvikConversionError::nothing_on_non_optional());
        } else if constexpr (std::is_same_v<T, sx::Tuple<A>>) {
          std::vector<ast::LExpr> items = CORVANE_TRY(conv_all(x.items));
          return ast::Expr::make(n::Tuple{std::move(items), {}});
        } else if constexpr (std::is_same_v<T, sx::List<A>>) {
          std::vector<ast::LExpr> items = CORVANE_TRY(conv_all(x.items));
          return ast::Expr::make(n::List{std::move(items), {}});
        } else if constexpr (std::is_same_v<T, sx::Dict<A>>) {
          return dictionary(x);
        } else if constexpr (std::is_same_v<T, sx::SetComprehension<A>>) {
          // Unlike a Fold, a set comprehension with no conditions is an error, as its first
          // condition must be a BelongTo that supplies the source.
          ast::LExpr e = CORVANE_TRY(comprehension_to_expression(x.term, x.conditions));
          return e.inner;
        } else if constexpr (std::is_same_v<T, sx::Slice<A>>) {
          // Each bound may be absent independently of the others: a start of 1 with Nothing for
          // end and step gives a slice with only its start set.
          std::optional<ast::LExpr> start = CORVANE_TRY(bound(x.start));
          std::optional<ast::LExpr> stop = CORVANE_TRY(bound(x.end));
          std::optional<ast::LExpr> step = CORVANE_TRY(bound(x.step));
          return ast::Expr::make(
              n::Slice{ast::Located<ast::SliceSpec>(ast::SliceSpec{std::move(start), std::move(stop), std::move(step)}), {}});
        } else if constexpr (std::is_same_v<T, sx::Call<A>>) {
          return call(x);
        } else if constexpr (std::is_same_v<T, sx::Fold<A>>) {
          std::optional<ast::LExpr> operand;
          // Without conditions the body is itself the collection to fold. With them it is the term
          // for one element, so the operand becomes a Map over the generators: a sum of x * 2 with
          // x in s folds Map(lambda x: x * 2, s).
          if (x.conditions.empty()) {
            operand = CORVANE_TRY(conv(x.body));
          } else {
            operand = CORVANE_TRY(comprehension_to_expression(x.body, x.conditions));
          }
          return ast::Expr::make(n::OverloadedNumericFold{x.op, std::move(*operand), {}});
        } else if constexpr (std::is_same_v<T, sx::Bin<A>>) {
          return binary(x);
        } else if constexpr (std::is_same_v<T, sx::Lam<A>>) {
          return lambda(x);
        } else if constexpr (std::is_same_v<T, sx::App<A>>) {
          ast::LExpr f = CORVANE_TRY(conv(x.function));
          ast::LExpr arg = CORVANE_TRY(conv(x.arg));
          return ast::Expr::make(n::App{std::move(f), std::move(arg), {}});
        } else if constexpr (std::is_same_v<T, sx::Subscript<A>>) {
          ast::LExpr base = CORVANE_TRY(conv(x.base));
          std::vector<ast::LExpr> subscripts = CORVANE_TRY(conv_all(x.subscripts));
          return ast::Expr::make(
              n::Subscript{std::move(base), ast::Located<ast::SubscriptList>(ast::SubscriptList(std::move(subscripts))), {}});
        } else if constexpr (std::is_same_v<T, sx::Sig<A>>) {
          ast::LExpr body = CORVANE_TRY(conv(x.body));
          ast::Type sig = CORVANE_TRY(cvtype_to_type(x.sig));
          return ast::Expr::make(n::Sig{std::move(body), ast::LType(std::move(sig)), {}});
        } else {
          // A node kind added to the variant without a branch above fails to compile here, instead
          // of being treated as Ext at run time.
          static_assert(std::is_same_v<T, sx::Ext<A>>);
          throw InternalError("internal error: entered unreachable code: an Ext node in the analysis universe");
        }
      },
      node.v());
}

ConversionResult<ast::LExpr> cvexpr_to_located_expression(const AnalysisExpr& node) {
  ast::Expr converted = CORVANE_TRY(cvexpr_to_expression(node));
  return ast::LExpr(std::move(converted));
}

// Gives the same result as cvexpr_to_expression, but passes the node's depth and a per-level stack
// cost to run_with_deep_stack, for terms nested so deeply that the plain call would stop at its
// stack check.
ConversionResult<ast::Expr> cvexpr_to_expression_deep(const AnalysisExpr& node) {
  // A level is a few frames of the conversion; twice the typing checker's
  // measured frame covers it.
  return run_with_deep_stack([&] { return sarvik_ast::node_depth(node); },
                             2 * typing::typing_stack_bytes_per_level(), [&] { return cvexpr_to_expression(node); });
}

}  // namespace corvane::sarvik_conversion
