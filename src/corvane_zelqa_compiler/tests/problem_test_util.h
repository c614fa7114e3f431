// Problems with constraints for the tests of constraint evaluation and
// problem assembly: constraints made through the model's own checked
// constructors, readers of instance constraints, and the deep-stack run
// that long expression chains need.
#pragma once

#include <cstdint>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_typing/typing_depth.h"
#include "corvane_zelqa_compiler/assembly/problem_compilation.h"
#include "corvane_zelqa_compiler/operations/subscript_items.h"
#include "corvane_zelqa_compiler/tests/compiler_test_util.h"
#include "support/deep_stack.h"
#include "zelqa/encode.h"

namespace corvane::compiler::problem_testing {

using namespace compiler_testing;
using namespace testing_data;

inline LExpr u_cmp(ComparisonOp op, LExpr l, LExpr r) { return u_compare(op, std::move(l), std::move(r)); }
inline LExpr u_le(LExpr l, LExpr r) { return u_cmp(ComparisonOp::Leq, std::move(l), std::move(r)); }
inline LExpr u_ge(LExpr l, LExpr r) { return u_cmp(ComparisonOp::Geq, std::move(l), std::move(r)); }
inline LExpr u_eq(LExpr l, LExpr r) { return u_cmp(ComparisonOp::Eql, std::move(l), std::move(r)); }
inline LExpr u_add(LExpr l, LExpr r) { return u_arith(BinaryNumericOp::Add, std::move(l), std::move(r)); }
inline LExpr u_at(const char* array, std::vector<LExpr> index) { return u_subscript(u_var(array), std::move(index)); }
// A lambda over a pair: bvar(0, 0) and bvar(0, 1) are its components.
inline LExpr u_pair_lam(LExpr body) {
  return u_lam_pattern(LPattern(Pattern::tuple({LPattern(Pattern::bvar(0)), LPattern(Pattern::bvar(1))})),
                       std::move(body));
}

// A single constraint typed against the problem; a refusal is a fault of
// the test.
inline model::Constraint single(const model::Problem& p, const std::string& name, const LExpr& comparison,
                                std::optional<std::string> description = std::nullopt) {
  auto r = p.single_constraint(name, comparison, std::move(description));
  if (!r.ok()) throw InternalError("test constraint refused: " + r.error().error.message());
  return std::move(r).value();
}
inline model::Constraint family(const model::Problem& p, const std::string& name, const LExpr& domain,
                                const LExpr& body) {
  auto r = p.constraint_family(name, domain, body, std::nullopt);
  if (!r.ok()) throw InternalError("test family refused: " + r.error().error.message());
  return std::move(r).value();
}
// Registers the constraint in the problem.
inline void add(model::Problem& p, model::Constraint c) {
  auto r = p.add_constraint(ast::Located<model::Constraint>(std::move(c)), SrcSpan());
  if (!r.ok()) throw InternalError("test constraint not added: " + r.error().error.message());
}
inline void objective(model::Problem& p, const LExpr& term) {
  auto r = p.add_to_objective(term);
  if (!r.ok()) throw InternalError("test objective refused: " + r.error().error.message());
}

// A named expression declared through the model's checked declaration.
inline void declare_named(model::Problem& p, const std::string& name, LExpr definition, bool save_in_zelqa) {
  model::NamedExprArgs args;
  args.name = name;
  args.definition = std::move(definition);
  args.save_in_zelqa = save_in_zelqa;
  if (!model::define_named_expr(p, std::move(args), SrcSpan()).ok())
    throw InternalError("test named expression refused: " + name);
}

template <class T>
T ok_of(Result<T, CompileError> r) {
  if (!r.ok()) throw InternalError("compilation failed: " + r.error().error.message());
  return std::move(r).value();
}
template <class T>
CompileError error_of_result(Result<T, CompileError> r) {
  if (r.ok()) throw InternalError("expected a failure, but compilation succeeded");
  return std::move(r).error();
}

// The instance subscripts of the constraints, in order.
inline std::vector<std::vector<std::int64_t>> subscripts_of(const std::vector<zelqa::Constraint>& cs) {
  std::vector<std::vector<std::int64_t>> out;
  for (const auto& c : cs) out.push_back(c.subscripts);
  return out;
}
inline std::vector<std::uint64_t> ids_of(const std::vector<zelqa::Constraint>& cs) {
  std::vector<std::uint64_t> out;
  for (const auto& c : cs) out.push_back(c.id.value);
  return out;
}

// The frame texts, innermost first.
inline std::vector<std::string> frame_texts(const CompileError& e) {
  std::vector<std::string> out;
  for (const CompilerCallstackItem& f : e.call_stack.frames) out.push_back(compiler_frame_text(f));
  return out;
}

// The encoded bytes of an instance.
inline std::string encoded(zelqa::Instance instance) {
  return zelqa::encode_to_vec(std::move(instance).to_message());
}

// Compilation on a stack deep enough for the problem's deepest expression,
// as the binding layer runs it.
inline Result<zelqa::Instance, CompileError> eval_problem_deep(Compiler& compiler, const model::Problem& p,
                                                               bool prune) {
  const ast::Located<model::Problem> located(p);
  auto depth = [&] {
    std::size_t d = typing::typing_nesting_depth(p.objective);
    for (const auto& [name, list] : p.constraint_map)
      for (const auto& c : list) {
        if (const auto* s = c.inner.body.simple())
          d = std::max({d, typing::typing_nesting_depth(s->left), typing::typing_nesting_depth(s->right)});
      }
    return d;
  };
  return run_with_deep_stack(depth, std::size_t{4} << 10,
                             [&] { return eval_problem(compiler, located, prune, std::nullopt, no_hint_detector()); });
}

}  // namespace corvane::compiler::problem_testing
