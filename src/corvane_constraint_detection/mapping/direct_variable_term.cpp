/*
 * Finds the id of a subscripted decision variable without evaluating the whole term.
 * direct_variable_entry settles what does not depend on the bound values; direct_variable_element
 * then turns the subscripts into positions through subscript_position and value_position, and
 * direct_element_id adds the flattened offset to the variable's first id. Because of this split,
 * one entry can serve many bindings of the same term. A step that cannot answer gives an empty
 * result, which passes up unchanged.
 */
#include "corvane_constraint_detection/mapping/direct_variable_term.h"

#include <absl/container/inlined_vector.h>

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_typing/evidence_record.h"
#include "corvane_typing/subscript_dict.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/eval/eval_nodes.h"
#include "corvane_zelqa_compiler/eval/ext_value.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "corvane_zelqa_compiler/namespaces/decision_var_namespace.h"
#include "corvane_zelqa_compiler/operations/subscript_eval.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"

namespace corvane::detection {

namespace {

using typing::AxisIndexDict;
using typing::SubscriptDict;

// Whether the subscript names one element on every axis, as the general
// evaluator's element read requires.
bool into_element(const ast::Extension& ext, std::size_t count) {
  const auto* typed = ast::get_if<ast::WithTypeAndDictionary>(&ext);
  if (typed == nullptr) return false;
  const SubscriptDict* dict = typing::evidence_record<SubscriptDict>(typed->dictionary);
  if (dict == nullptr || dict->kind != SubscriptDict::Kind::Tensor) return false;
  // Fewer axes than subscripts must be refused before the loop, which reads axes[0] to axes[count
  // - 1]; axes beyond count are not looked at.
  if (dict->array.kind != typing::ArraySubscriptDict::Kind::IntoElement || dict->array.axes.size() < count) return false;
  for (std::size_t pos = 0; pos < count; ++pos)
    if (dict->array.axes[pos] != AxisIndexDict::SingleIndex) return false;
  return true;
}

// The natural number a constant converts to, as a subscript would.
std::optional<std::uint64_t> natural(const ast::Number& n) {
  auto index = compiler::number_as_index(n);
  if (!index.ok()) return std::nullopt;
  return static_cast<std::uint64_t>(index.value());
}

}  // namespace

std::optional<std::uint64_t> value_position(const compiler::EvalValue& value) {
  const ast::Number* n = value.get_if<compiler::ValueKind::Constant>();
  if (n == nullptr) return std::nullopt;
  return natural(*n);
}

// The constants are read in place: a family of 10^4 members with ten terms
// each copied a value per subscript.
std::optional<std::uint64_t> subscript_position(const ast::LExpr& e, std::span<const compiler::PatternBinding> bound) {
  const ast::Expr& x = e.inner;
  if (x.kind() == ast::ExprKind::BVar) {
    const ast::BoundVar& var = x.as<ast::node::BVar>().index;
    // Only binder 0 has values in `bound`; a variable of an outer binder gives nothing. With two
    // bindings, offsets 0 and 1 are read and offset 2 is refused, and with an empty span every
    // bound variable is refused.
    if (var.binder_index != 0 || var.var_offset >= bound.size()) return std::nullopt;
    return value_position(bound[var.var_offset].value);
  }
  if (x.kind() == ast::ExprKind::Ext) {
    // The cast gives null for an extension node of another class, and the subscript then has no
    // position.
    const auto* stored = dynamic_cast<const compiler::ValueExtNode*>(x.as<ast::node::Ext>().value.get());
    if (stored == nullptr) return std::nullopt;
    return value_position(stored->value());
  }
  if (x.kind() == ast::ExprKind::Literal) {
    // The evaluated literal lives only in this block; value_position returns the number itself and
    // not a reference into it, so the result outlasts the literal.
    compiler::EvalResult<compiler::EvalValue> literal = compiler::eval_nodes::literal(x.as<ast::node::Literal>());
    if (!literal.ok()) return std::nullopt;
    return value_position(literal.value());
  }
  return std::nullopt;
}

std::optional<compiler::DecisionVarId> direct_element_id(const compiler::DecisionVarEntry& entry,
                                                         std::span<const std::uint64_t> index) {
  const auto* shape = std::get_if<compiler::decision_var_domain::Shape>(&entry.shape.v);
  if (shape == nullptr) return std::nullopt;
  const std::optional<std::uint64_t> offset = compiler::ravel_positions(index, shape->dims);
  // The offset counts from the variable's first id and must stay below count(): with first id 40
  // and count 6, offset 5 gives id 45 and offset 6 gives nothing.
  if (!offset || *offset >= entry.count()) return std::nullopt;
  return compiler::DecisionVarId(entry.first_id.value + *offset);
}

const compiler::DecisionVarEntry* direct_variable_entry(const compiler::Compiler& compiler, Symbol name,
                                                       const std::vector<ast::LExpr>& subscripts,
                                                       const ast::Extension& ext) {
  // Data of the name would shadow the variable; the reference evaluation
  // reads no element directly.
  if (subscripts.empty() || compiler::reference_evaluation() || !into_element(ext, subscripts.size()) ||
      compiler.placeholder_values.find(name) != compiler.placeholder_values.end())
    return nullptr;
  auto entry = compiler.dvar_namespace.lookup(name);
  // The error of a failed lookup is dropped here; the caller sees the same null as for a variable
  // with fixed values.
  if (!entry.ok() || entry.value()->fixed) return nullptr;
  const auto* shape = std::get_if<compiler::decision_var_domain::Shape>(&entry.value()->shape.v);
  // The number of axes must match exactly: one subscript on a two-axis variable does not pick out
  // a single element, so it gives null.
  if (shape == nullptr || shape->dims.size() != subscripts.size()) return nullptr;
  return entry.value();
}

std::optional<compiler::DecisionVarId> direct_variable_element(const compiler::DecisionVarEntry& entry,
                                                               const std::vector<ast::LExpr>& subscripts,
                                                               std::span<const compiler::PatternBinding> bound) {
  // Up to four positions are held without a heap allocation, which counts because this runs once
  // per element of a family.
  absl::InlinedVector<std::uint64_t, 4> index;
  for (const ast::LExpr& subscript : subscripts) {
    std::optional<std::uint64_t> n = subscript_position(subscript, bound);
    if (!n) return std::nullopt;
    index.push_back(*n);
  }
  // Nothing outside the shape: the general evaluator reports that.
  return direct_element_id(entry, index);
}

std::optional<compiler::DecisionVarId> direct_variable_term(const compiler::Compiler& compiler, Symbol name,
                                                            const std::vector<ast::LExpr>& subscripts,
                                                            const ast::Extension& ext,
                                                            std::span<const compiler::PatternBinding> bound) {
  const compiler::DecisionVarEntry* entry = direct_variable_entry(compiler, name, subscripts, ext);
  if (entry == nullptr) return std::nullopt;
  return direct_variable_element(*entry, subscripts, bound);
}

}  // namespace corvane::detection
