// Analysis-universe nodes for the tests of the road back into the model.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_sarvik/ast/nodes.h"

namespace corvane::sarvik_conversion::back_testing {

namespace sx = sarvik_ast::expr;
namespace sty = sarvik_ast::ty;
using A = sarvik_ast::AnalysisUniverse;
using E = sarvik_ast::CVExpr<A>;
using T = sarvik_ast::CVType<A>;
using C = sarvik_ast::Condition<A>;
using sarvik_ast::MathBinOp;
using sarvik_ast::MathPrimOp;

// The defaults give suffix 0 and nonce 0, so calls that pass only a name build the same variable
// each time. A test can pass another suffix or nonce to tell apart two variables of one name.
inline sarvik_ast::Variable variable(const char* name, std::uint64_t suffix = 0, std::int64_t nonce = 0) {
  return sarvik_ast::Variable{Symbol::intern(name), suffix, sarvik_ast::Nonce{nonce}};
}
inline E var(const char* name, std::uint64_t suffix = 0, std::int64_t nonce = 0) {
  return E::make(sx::Var{variable(name, suffix, nonce)});
}
// Carries the name alone, unlike var, which also holds a suffix and a nonce.
inline E fvar(const char* name) { return E::make(sx::FVar{Symbol::intern(name)}); }
// Takes a double, so scalar(0) stores 0.0; the deep chain test expects that node to come back as
// the integer 0.
inline E scalar(double x) { return E::make(sx::Scalar{x}); }
inline E str(const char* s) { return E::make(sx::Str{s}); }
inline E boolean(bool b) { return E::make(sx::Bool{b}); }
inline E nothing() { return E::make(sx::Nothing{}); }
inline E tuple(std::vector<E> items) { return E::make(sx::Tuple<A>{std::move(items)}); }
inline E list(std::vector<E> items) { return E::make(sx::List<A>{std::move(items)}); }
inline E call(MathPrimOp op, std::vector<E> args) { return E::make(sx::Call<A>{op, std::move(args)}); }
// The operator stands between the operands, as in the node. Nesting on the left, bin(bin(a, op,
// b), op, c), gives (a op b) op c, the shape the deep chain test builds.
inline E bin(E lhs, MathBinOp op, E rhs) { return E::make(sx::Bin<A>{std::move(lhs), op, std::move(rhs)}); }
// Without a hint the node holds an empty optional, which is not the same as holding some default
// type.
inline E lam(E pattern, E body, std::optional<T> hint = std::nullopt) {
  return E::make(sx::Lam<A>{std::move(pattern), std::move(body), std::move(hint)});
}
inline E sig(T type, E body) { return E::make(sx::Sig<A>{std::move(type), std::move(body)}); }
inline E fold(ast::OverloadedFoldOp op, std::vector<C> conditions, E body) {
  return E::make(sx::Fold<A>{op, std::move(conditions), std::move(body)});
}
inline E comprehension(E term, std::vector<C> conditions) {
  return E::make(sx::SetComprehension<A>{std::move(term), std::move(conditions)});
}

// The empty braces value-initialise the third member, the slot whose sort is "NoExt" in the
// analysis universe. Conditions are wrapped directly in C, whereas expressions and types go
// through make.
inline C belong_to(E element, E set) { return C{sarvik_ast::cond::BelongTo<A>{std::move(element), std::move(set), {}}}; }
inline C let(E lhs, E rhs) { return C{sarvik_ast::cond::Let<A>{std::move(lhs), std::move(rhs)}}; }
inline C such_that(E c) { return C{sarvik_ast::cond::SuchThat<A>{std::move(c)}}; }

// The stage is fixed to Static and only the kind varies; a test that needs another stage has to
// build sty::Scalar itself.
inline T scalar_type(ast::ScalarKind kind = ast::ScalarKind::Float) {
  return T::make(sty::Scalar{kind, ast::Stage::Static});
}

}  // namespace corvane::sarvik_conversion::back_testing
