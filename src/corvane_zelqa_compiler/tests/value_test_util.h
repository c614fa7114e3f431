// Small builders of evaluated values shared by the value-model tests.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/builders.h"
#include "corvane_ast/structural.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/errors/value_print.h"
#include "corvane_zelqa_compiler/values/eval_value.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "corvane_zelqa_compiler/values/set_value.h"
#include "support/internal_error.h"

namespace corvane::compiler::testing_values {

inline EvalValue I(std::int64_t i) { return EvalValue::constant(ast::Number(i)); }
inline EvalValue F(double d) { return EvalValue::constant(ast::Number(d)); }
inline EvalValue S(std::string s) { return EvalValue::string(std::move(s)); }
inline EvalValue B(bool b) { return EvalValue::boolean(b); }
inline EvalValue T(std::vector<EvalValue> items) { return EvalValue::tuple(std::move(items)); }
inline EvalValue Q(std::uint64_t level) { return EvalValue::neutral(fv::quoted_var(level)); }

// A one-axis tensor over the given elements.
inline EvalValue vec(std::vector<EvalValue> items) {
  return EvalValue::tensor(TensorValue::from_vec(std::move(items)));
}

// A tensor of the given shape whose element at an index is the integer
// of its row-major position.
inline EvalValue iota(model::ArrayDims dims) {
  model::ArrayDims shape = dims;
  return EvalValue::tensor(TensorValue::from_fn(std::move(dims), [shape](model::IndexView index) {
    std::int64_t pos = 0;
    for (std::size_t a = 0; a < shape.size(); ++a) pos = pos * static_cast<std::int64_t>(shape[a]) + static_cast<std::int64_t>(index[a]);
    return I(pos);
  }));
}

inline EvalValue identity_lambda(Symbol hint = {}) {
  return EvalValue::lam(make_closure([](EvalValue x) { return x; }), hint);
}

// x + c: a constant argument folds, a stuck one gives a neutral sum.
inline EvalValue plus_lambda(std::int64_t c, Symbol hint = {}) {
  return EvalValue::lam(make_closure([c](EvalValue x) {
                          if (const auto* n = x.get_if<ValueKind::Constant>()) {
                            if (n->is_integer()) return I(std::get<std::int64_t>(n->value()) + c);
                          }
                          if (x.kind() == ValueKind::Neutral)
                            return EvalValue::neutral(
                                fv::binary_numeric(Side::LeftStuck, ast::BinaryNumericOp::Add, std::move(x), I(c)));
                          return x;
                        }),
                        hint);
}

inline std::string text(const EvalValue& v) { return format_value(v); }

// Runs f on a thread with a 1 MiB stack and reports what it threw:
// "internal error", another exception's text, or "returned".
inline std::string on_small_stack(std::function<void()> f) {
  struct Ctx {
    std::function<void()> f;
    std::string outcome = "returned";
  } ctx{std::move(f)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t t;
  auto run = [](void* p) -> void* {
    auto* c = static_cast<Ctx*>(p);
    try {
      c->f();
    } catch (const InternalError&) {
      c->outcome = "internal error";
    } catch (const std::exception& e) {
      c->outcome = e.what();
    }
    return nullptr;
  };
  if (pthread_create(&t, &attr, run, &ctx) != 0) {
    pthread_attr_destroy(&attr);
    return "no thread";
  }
  pthread_join(t, nullptr);
  pthread_attr_destroy(&attr);
  return ctx.outcome;
}

}  // namespace corvane::compiler::testing_values
