// Measures the C stack that inference, checking and conversion use per
// nesting level in the running build: small inputs of each recursive shape
// are typed while the checker's prologues record the lowest stack address
// reached, and the largest use per level (with an allowance for inputs
// that nest differently) is what the deep-stack runner sizes its worker
// from.
#include <algorithm>
#include <mutex>

#include "corvane_ast/builders.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/typing_context.h"
#include "corvane_typing/typing_depth.h"

namespace corvane::typing {

constinit thread_local std::uintptr_t g_stack_low_mark = 0;

namespace {

namespace node = ast::node;

constexpr std::size_t kCalibrationDepth = 64;
// Allowance for shapes not calibrated and for frames that grow with
// arguments (longer pending lists, wider literals).
constexpr std::size_t kAllowanceNumerator = 5;
constexpr std::size_t kAllowanceDenominator = 4;
constexpr std::size_t kMinimumBytesPerLevel = 256;

// f(f(...f(x)...)) with f: natural -> natural.
LExpr app_chain(Symbol f, std::size_t depth) {
  LExpr e = ast::make_int(2);
  for (std::size_t i = 0; i < depth; ++i) e = LExpr(Expr::make(node::App{ast::make_fvar(f), std::move(e), {}}));
  return e;
}

// ((x : natural) : natural) ...
LExpr sig_chain(std::size_t depth) {
  LExpr e = ast::make_int(2);
  for (std::size_t i = 0; i < depth; ++i) e = LExpr(Expr::make(node::Sig{std::move(e), LType(static_natural()), {}}));
  return e;
}

// [[...[2]...]]
LExpr list_chain(std::size_t depth) {
  LExpr e = ast::make_int(2);
  for (std::size_t i = 0; i < depth; ++i) e = LExpr(Expr::make(node::List{{std::move(e)}, {}}));
  return e;
}

// not not ... 2: checked against bool, each level checks its operand
// against the same type.
LExpr negation_chain(std::size_t depth) {
  LExpr e = ast::make_int(2);
  for (std::size_t i = 0; i < depth; ++i) {
    e = LExpr(Expr::make(node::OverloadedUnaryLogical{ast::Located<ast::UnaryLogicalOp>(ast::UnaryLogicalOp::Not),
                                                      std::move(e), {}}));
  }
  return e;
}

// 2 + (2 + (... + 2)): the right operand nests, so the operator rules
// recurse instead of walking a left spine.
LExpr right_sum_chain(std::size_t depth) {
  LExpr e = ast::make_int(2);
  for (std::size_t i = 0; i < depth; ++i) {
    e = LExpr(Expr::make(node::OverloadedBinaryNumeric{
        ast::Located<ast::BinaryNumericOp>(ast::BinaryNumericOp::Add), ast::make_int(2), std::move(e), {}}));
  }
  return e;
}

// 2[0][0]...[0]: subscripts nested in their bodies (typing fails at the
// bottom, after the recursion has reached it).
LExpr subscript_body_chain(std::size_t depth) {
  LExpr e = ast::make_int(2);
  for (std::size_t i = 0; i < depth; ++i) {
    std::vector<LExpr> index;
    index.push_back(ast::make_int(0));
    e = LExpr(Expr::make(node::Subscript{std::move(e), ast::Located<std::vector<LExpr>>(std::move(index)), {}}));
  }
  return e;
}

// {0: {0: ... 2}}: a dictionary literal nested in a value.
LExpr dict_chain(std::size_t depth) {
  LExpr e = ast::make_int(2);
  for (std::size_t i = 0; i < depth; ++i) {
    ast::DictEntries entries;
    entries.insert_or_assign(ast::make_int(0), std::move(e));
    e = LExpr(Expr::make(node::Dict{std::move(entries), {}}));
  }
  return e;
}

// (lambda x: (lambda x: ... x)(x))(2): one App and one Lam per level.
LExpr lambda_chain(std::size_t depth) {
  LExpr e = ast::make_bvar(0, 0);
  for (std::size_t i = 0; i < depth; ++i) {
    LExpr lam = ast::make_lam(ast::Pattern::bvar(0), std::move(e));
    e = LExpr(Expr::make(node::App{std::move(lam), ast::make_bvar(0, 0), {}}));
  }
  LExpr lam = ast::make_lam(ast::Pattern::bvar(0), std::move(e));
  return LExpr(Expr::make(node::App{std::move(lam), ast::make_int(2), {}}));
}

// (2 : Tuple[Tuple[...natural...]]) checked the other way round: a nested
// type converted level by level.
LType type_chain(std::size_t depth) {
  LType t(static_natural());
  for (std::size_t i = 0; i < depth; ++i) t = LType(tuple_of({std::move(t)}));
  return t;
}

// The stack bytes per level that `run` used for an input `levels` deep.
template <class Run>
std::size_t measure(std::size_t levels, Run run) {
  const auto top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  g_stack_low_mark = top;
  run();
  const std::uintptr_t low = g_stack_low_mark;
  g_stack_low_mark = 0;
  return low < top ? (top - low) / levels : 0;
}

std::size_t calibrate() {
  const Symbol f = Symbol::intern("calibration_f");
  TypingContext::FreeVarTypes declared;
  declared.emplace(f, arrow(LType(static_natural()), LType(static_natural())));
  TypingContext cx(std::move(declared), {});
  const std::size_t d = kCalibrationDepth;
  std::size_t worst = 0;
  const LExpr apps = app_chain(f, d);
  worst = std::max(worst, measure(d, [&] { (void)cx.infer(apps); }));
  const LExpr sigs = sig_chain(d);
  worst = std::max(worst, measure(d, [&] { (void)cx.check(sigs, LType(static_natural())); }));
  worst = std::max(worst, measure(d, [&] { (void)cx.infer(sigs); }));
  const LExpr lists = list_chain(d);
  worst = std::max(worst, measure(d, [&] { (void)cx.infer(lists); }));
  const LExpr negations = negation_chain(d);
  worst = std::max(worst, measure(d, [&] { (void)cx.check(negations, LType(ast::make_bool())); }));
  // The type-only rules recurse through their own frames.
  worst = std::max(worst, measure(d, [&] { (void)cx.infer_type(negations); }));
  const LExpr bodies = subscript_body_chain(d);
  worst = std::max(worst, measure(d, [&] { (void)cx.infer_type(bodies); }));
  const LExpr sums = right_sum_chain(d);
  worst = std::max(worst, measure(d, [&] { (void)cx.infer_type(sums); }));
  const LExpr dicts = dict_chain(d);
  worst = std::max(worst, measure(d, [&] { (void)cx.infer(dicts); }));
  const LExpr lambdas = lambda_chain(d);
  // Two nodes (App, Lam) per level of the chain.
  worst = std::max(worst, measure(2 * d, [&] { (void)cx.infer(lambdas); }));
  const LType types = type_chain(d);
  worst = std::max(worst, measure(d, [&] { (void)cx.convert_annotation(types); }));
  return std::max(kMinimumBytesPerLevel, worst * kAllowanceNumerator / kAllowanceDenominator);
}

}  // namespace


std::size_t typing_stack_bytes_per_level() {
  static std::once_flag once;
  static std::size_t bytes = 0;
  std::call_once(once, [] { bytes = calibrate(); });
  return bytes;
}

}  // namespace corvane::typing
