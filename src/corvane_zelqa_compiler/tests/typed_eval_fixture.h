// A compiler filled by hand for the typed-evaluation tests: placeholders
// with their data, decision variables registered in order, and the types
// under which user-phase expressions are inferred before evaluation.
#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_ast/printer.h"
#include "corvane_typing/tests/collection_fixtures.h"
#include "corvane_typing/typing_context.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/eval/ext_value.h"
#include "corvane_zelqa_compiler/tests/dvar_test_util.h"
#include "support/internal_error.h"

namespace corvane::compiler::typed_testing {

using namespace corvane::typing::testing;
using ast::LExpr;
using ast::Type;

using testing_dvars::kInf;

using testing_dvars::uniform;

class TestCompiler {
 public:
  std::shared_ptr<Compiler> compiler = std::make_shared<Compiler>();

  // A scalar placeholder (its declared type, its one number).
  void scalar(const char* name, Type type, ast::Number value) {
    declare(name, std::move(type));
    put(name, model::PlaceholderValue::scalar(model::ElementValue::scalar(value)));
  }
  // A one-axis float placeholder of type `type`.
  void floats(const char* name, Type type, std::vector<double> values) {
    declare(name, std::move(type));
    const std::uint64_t n = values.size();
    auto storage = model::NumericStorage::floats(model::ArrayDims{n}, std::move(values));
    if (!storage.ok()) throw InternalError("test data rejected");
    put(name, model::PlaceholderValue::numeric_array(std::move(storage).value()));
  }
  // A one-axis integer placeholder of type `type`.
  void integers(const char* name, Type type, std::vector<std::int64_t> values) {
    declare(name, std::move(type));
    const std::uint64_t n = values.size();
    auto storage = model::NumericStorage::integers(model::ArrayDims{n}, std::move(values));
    if (!storage.ok()) throw InternalError("test data rejected");
    put(name, model::PlaceholderValue::numeric_array(std::move(storage).value()));
  }
  // A continuous decision variable with ids after those registered before.
  void variable(const char* name, Type type, std::vector<std::uint64_t> dims) {
    declare(name, std::move(type));
    auto r = compiler->dvar_namespace.register_variable(Symbol::intern(name), DecisionVarDomain::shape(std::move(dims)),
                                                        model::DecisionVarKind::Continuous, uniform(-kInf),
                                                        uniform(kInf), nullptr, std::nullopt);
    if (!r.ok()) throw InternalError("test variable rejected");
  }
  // A name with a type and no data (evaluating it fails).
  void declare(const char* name, Type type) { types_.insert_or_assign(Symbol::intern(name), std::move(type)); }

  // The user-phase expression inferred under the declared names.
  LExpr typed(const LExpr& user) const {
    typing::TypingContext ctx(types_, {});
    auto r = ctx.infer(user);
    if (!r.ok()) throw InternalError("test expression does not type: " + r.error().error.message());
    return std::move(r).value();
  }

 private:
  void put(const char* name, model::PlaceholderValue v) {
    compiler->placeholder_values.insert_or_assign(Symbol::intern(name), PlaceholderEntry{ast::SrcSpan(), std::move(v)});
  }
  typing::TypingContext::FreeVarTypes types_;
};

// An expression that evaluates to `value` and is recorded with `type`.
inline LExpr ext(EvalValue value, Type type) {
  return LExpr(ast::Expr::make(ast::node::Ext{make_ext_value(std::move(value), std::move(type))}));
}

// The variant names of a failure's frames, innermost first.
inline std::vector<std::string> frame_names(const CompileError& e) {
  std::vector<std::string> out;
  for (const auto& f : e.call_stack.frames) out.emplace_back(compiler_frame_name(f));
  return out;
}
// The frame texts, innermost first.
inline std::vector<std::string> frame_texts(const CompileError& e) {
  std::vector<std::string> out;
  for (const auto& f : e.call_stack.frames) out.push_back(compiler_frame_text(f));
  return out;
}

// The message of the Impossible typing error inside a compiler error;
// empty for any other error.
inline std::string impossible_text(const CompileError& e) {
  const auto* t = std::get_if<typing::TypeError>(&e.error.v);
  if (t == nullptr) return "";
  const auto* i = std::get_if<typing::te::Impossible>(&t->v);
  return i == nullptr ? "" : i->message;
}

template <class T>
CompileError failure_of(EvalResult<T> r) {
  if (r.ok()) throw InternalError("expected a failure, but evaluation succeeded");
  return std::move(r).error();
}
template <class T>
T value_of(EvalResult<T> r) {
  if (!r.ok()) throw InternalError("evaluation failed: " + r.error().error.message());
  return std::move(r).value();
}

// y (id 0) declared before x (ids 1 to 3); N = 3, v = [1.5, 0, -2], d = 0,
// k = 5.
inline TestCompiler y_then_x_compiler() {
  TestCompiler t;
  t.variable("y", dyn(ScalarKind::Float), {});
  t.variable("x", vec_n(dyn(ScalarKind::Float)), {3});
  t.scalar("N", nat(), ast::Number(3));
  t.floats("v", vec_n(flt()), {1.5, 0.0, -2.0});
  t.scalar("d", flt(), ast::Number(0.0));
  t.scalar("k", nat(), ast::Number(5));
  return t;
}

inline LExpr at(const char* array, LExpr index) { return u_subscript(u_var(array), {std::move(index)}); }

}  // namespace corvane::compiler::typed_testing
