// Evaluation of names: a free variable is looked up in the compiler's
// placeholder data, then its decision variables, then its named-value
// cells; category
// labels are reached through their label set.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/eval/eval_nodes.h"
#include "corvane_zelqa_compiler/namespaces/decision_var_values.h"
#include "corvane_zelqa_compiler/operations/ranges.h"
#include "corvane_zelqa_compiler/values/placeholder_data.h"
#include "corvane_zelqa_compiler/values/set_value.h"

namespace corvane::compiler::eval_nodes {

namespace {

// A decision variable as expressions see it; nothing when no variable of
// that name is registered. A variable without axes is its one element, not
// an array around it.
std::optional<EvalValue> decision_variable(const DecisionVarNamespace& ns, Symbol name) {
  auto r = variable_value_with_fixed(ns, name);
  if (!r.ok()) return std::nullopt;
  EvalValue v = std::move(r).value();
  if (const TensorValue* t = v.get_if<ValueKind::Tensor>(); t != nullptr && t->ndim() == 0) {
    std::optional<EvalValue> element = t->as_scalar();
    if (!element) throw InternalError("a decision variable without axes holds no element");
    return std::move(*element);
  }
  return v;
}

[[gnu::noinline, gnu::cold]] CompileError undefined_parameter(const Compiler& c, Symbol name) {
  return compile_error(CompilerError::namespace_error(c.ns.undefined_parameter(name)));
}

}  // namespace

std::optional<EvalValue> data_name_value(const Compiler& c, Symbol name) {
  if (auto it = c.placeholder_values.find(name); it != c.placeholder_values.end())
    return data_value_to_eval_value(it->second.value);
  return decision_variable(c.dvar_namespace, name);
}

EvalResult<EvalValue> fvar(const Compiler& c, Symbol name) {
  if (std::optional<EvalValue> v = data_name_value(c, name)) return std::move(*v);
  if (std::optional<EvalResult<EvalValue>> named = c.lookup_value_by_id(name)) return std::move(*named);
  return err(undefined_parameter(c, name));
}

EvalResult<EvalValue> iter_category_labels(const Compiler& c, Symbol name) {
  std::shared_ptr<const model::CategoryLabelDef> def = CORVANE_TRY(c.lookup_category_label(name));
  std::vector<LabelValue> labels;
  labels.reserve(def->labels.size());
  for (const model::PrimValue& label : def->labels) {
    if (const auto* i = std::get_if<std::int64_t>(&label.v)) {
      labels.emplace_back(*i);
    } else {
      labels.emplace_back(std::get<std::string>(label.v));
    }
  }
  return EvalValue::set(set::from_tensor(collect_label_values(labels)));
}

EvalResult<EvalValue> category_label_count(const Compiler& c, Symbol name) {
  std::shared_ptr<const model::CategoryLabelDef> def = CORVANE_TRY(c.lookup_category_label(name));
  return EvalValue::constant(ast::Number(static_cast<std::int64_t>(def->labels.size())));
}

}  // namespace corvane::compiler::eval_nodes
