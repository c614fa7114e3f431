// A compiler filled by hand for the evaluator's tests: placeholders with
// their types and data, decision variables, category labels and named
// values, and the typing of user-phase expressions against the same names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "corvane_ast/printer.h"
#include "corvane_typing/tests/collection_fixtures.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/namespaces/decision_var_namespace.h"
#include "corvane_zelqa_compiler/tests/eval_sets_test_util.h"
#include "corvane_zelqa_compiler/tests/value_test_util.h"
#include "support/internal_error.h"

namespace corvane::compiler::expr_eval_testing {

using namespace typing::testing;
using namespace testing_values;
using namespace testing_sets;

inline Symbol sym(const char* name) { return Symbol::intern(name); }

// A one-axis array of numbers, stored as instance data is.
inline model::PlaceholderValue number_array(const std::vector<ast::Number>& xs) {
  std::vector<model::ElementValue> elements;
  for (const ast::Number& x : xs) elements.emplace_back(model::ElementValue::Variant(x));
  auto nd = ast::NdArray<model::ElementValue>::from_shape_vec({xs.size()}, std::move(elements));
  if (!nd.ok()) throw InternalError("bad test array");
  return model::PlaceholderValue::element_array(model::make_shared_value(std::move(nd).value()));
}
inline model::PlaceholderValue number(ast::Number x) {
  return model::PlaceholderValue::scalar(model::ElementValue(model::ElementValue::Variant(x)));
}

class Evaluator {
 public:
  CompilerPtr compiler = std::make_shared<Compiler>();

  void placeholder(const char* name, ast::Type type, model::PlaceholderValue value) {
    types_.insert_or_assign(sym(name), std::move(type));
    compiler->placeholder_values.insert_or_assign(sym(name), PlaceholderEntry{ast::SrcSpan(), std::move(value)});
  }
  // A continuous decision variable over the given axes (none: a scalar).
  void decision_variable(const char* name, std::vector<std::uint64_t> dims,
                         std::shared_ptr<const FixedValue> fixed = nullptr) {
    const ast::Type element = dyn(ast::ScalarKind::Float);
    std::vector<std::int64_t> sizes(dims.begin(), dims.end());
    types_.insert_or_assign(sym(name), dims.empty() ? element : sized_tensor(sizes, element));
    const BoundValue free_lower{bound_value::Uniform{ast::Number(-1e300)}};
    const BoundValue free_upper{bound_value::Uniform{ast::Number(1e300)}};
    auto r = compiler->dvar_namespace.register_variable(sym(name), DecisionVarDomain::shape(std::move(dims)),
                                                        model::DecisionVarKind::Continuous, free_lower, free_upper,
                                                        std::move(fixed), std::nullopt);
    if (!r.ok()) throw InternalError("bad test decision variable");
  }
  void category_label(const char* name, std::vector<model::PrimValue> labels) {
    auto def = std::make_shared<model::CategoryLabelDef>();
    def->name = sym(name);
    for (auto& l : labels) def->labels.insert(std::move(l));
    compiler->category_label_values.insert_or_assign(sym(name), std::move(def));
    labels_.insert(sym(name));
  }
  // A named value whose cell runs `computation` (counted in `runs`).
  void named(const char* name, ast::Type type, std::function<EvalValue(const Compiler&)> computation) {
    types_.insert_or_assign(sym(name), std::move(type));
    compiler->named_values->insert_or_assign(sym(name), std::make_shared<NamedValueCell>(std::move(computation)));
  }
  // Only the typing context learns the name: evaluation will not find it.
  void declare_only(const char* name, ast::Type type) { types_.insert_or_assign(sym(name), std::move(type)); }

  // The user-phase expression typed against the declared names.
  ast::LExpr typed(const ast::LExpr& user) const {
    typing::TypingContext cx(types_, labels_);
    auto r = cx.infer(user);
    if (!r.ok()) throw InternalError("test expression does not type: " + r.error().error.message());
    return std::move(r).value();
  }
  EvalResult<EvalValue> eval(const ast::LExpr& user) const { return eval_expr(*compiler, typed(user)); }
  EvalResult<EvalValue> eval_typed(const ast::LExpr& typed_expr) const { return eval_expr(*compiler, typed_expr); }

 private:
  typing::TypingContext::FreeVarTypes types_;
  typing::TypingContext::CategoryLabels labels_;
};

// The message of a failure; a success reads as such.
inline std::string failure_text(const EvalResult<EvalValue>& r) {
  if (r.ok()) return "<succeeded: " + text(r.value()) + ">";
  return r.error().error.message();
}
// A compact form for tables: a set as its elements in braces, a tensor as
// its shape and its elements in row-major order, anything else as brief().
inline std::string shown(const EvalValue& v) {
  if (const auto* s = v.get_if<ValueKind::Set>()) {
    std::string out = "{";
    const std::vector<std::string> items = elements(*s);
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "}";
  }
  if (const auto* t = v.get_if<ValueKind::Tensor>()) {
    std::string out = "[";
    for (std::size_t a = 0; a < t->ndim(); ++a) out += (a ? "," : "") + std::to_string(t->shape()[a]);
    out += "]";
    t->for_each([&](EvalValue&& x) { out += " " + brief(x); });
    return out;
  }
  return brief(v);
}
inline std::string shown(const EvalResult<EvalValue>& r) { return r.ok() ? shown(r.value()) : "failed: " + failure_text(r); }

inline EvalValue value_of(EvalResult<EvalValue> r) {
  if (!r.ok()) throw InternalError("evaluation failed: " + r.error().error.message());
  return std::move(r).value();
}
// Each frame's variant name and printed expression, innermost first:
// "EvalExpr `v[5]`".
inline std::vector<std::string> frame_texts(const CompileError& e) {
  std::vector<std::string> out;
  for (const CompilerCallstackItem& f : e.call_stack.frames) {
    if (const auto* x = std::get_if<compiler_frame::EvalExpr>(&f)) {
      out.push_back("EvalExpr `" + ast::display(x->expr) + "`");
    } else {
      out.push_back("other frame " + std::to_string(f.index()));
    }
  }
  return out;
}

}  // namespace corvane::compiler::expr_eval_testing
