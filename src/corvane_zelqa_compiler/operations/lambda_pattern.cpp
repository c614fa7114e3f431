// Binding values to lambda patterns.
#include "corvane_zelqa_compiler/operations/lambda_pattern.h"

#include <algorithm>
#include <string>
#include <utility>

#include "corvane_typing/subscript_dict.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/functions/reference_evaluation.h"
#include "corvane_zelqa_compiler/operations/subscript_eval.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

namespace pd = typing::pattern_dict;

// The value is owned, but the pattern is borrowed from the tree given to bind_pattern, which must
// stay alive and unmoved for the whole walk.
struct Task {
  EvalValue value;
  const typing::PatternDict* pattern;
};

// The evidence of subscripting a stuck value by one position.
typing::SubscriptDict position_subscript(typing::SubscriptDict::Kind kind) {
  // Tuple evidence carries no axes. The other kinds get a single SingleIndex entry, matching the
  // one number that stuck_parts passes as subscript.
  if (kind == typing::SubscriptDict::Kind::Tuple) return typing::SubscriptDict::tuple();
  return typing::SubscriptDict{kind, typing::ArraySubscriptDict{typing::ArraySubscriptDict::Kind::IntoElement,
                                                                {typing::AxisIndexDict::SingleIndex}}};
}

// Part i of a stuck value, for every component, as a stuck subscript.
EvalResult<std::vector<EvalValue>> stuck_parts(const EvalValue& value, typing::SubscriptDict::Kind kind,
                                               std::size_t count) {
  // The length of a stuck value is not known, so the pattern's component count decides how many
  // parts are made: a count of 2 gives subscripts 0 and 1. One evidence value serves them all, and
  // the value is not moved from, since each round reads it again.
  const typing::SubscriptDict dict = position_subscript(kind);
  std::vector<EvalValue> parts;
  parts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<EvalValue> subscripts;
    subscripts.push_back(EvalValue::constant(ast::Number(static_cast<std::int64_t>(i))));
    parts.push_back(CORVANE_TRY(eval_subscript(dict, value, std::move(subscripts))));
  }
  return parts;
}

EvalResult<std::vector<EvalValue>> tensor_rows(EvalValue value, std::size_t count) {
  TensorValue tensor = CORVANE_TRY(into_tensor(std::move(value)));
  // This must come before shape()[0] is read below, since a tensor without axes has no first
  // length.
  if (tensor.ndim() == 0) throw InternalError("a tensor pattern was bound to a tensor without axes");
  auto rows = std::move(tensor).rows();
  // Five rows against three components give three parts; two rows against three give two, and the
  // last component receives nothing.
  const std::uint64_t n = std::min<std::uint64_t>(rows.shape()[0], count);
  std::vector<EvalValue> parts;
  parts.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t index[] = {i};
    parts.push_back(EvalValue::tensor(rows.call_element(index)));
  }
  return parts;
}

EvalResult<std::vector<EvalValue>> jagged_rows(EvalValue value, std::size_t count) {
  // An Error value is let through on purpose: the conversion below then returns the failure it
  // carries, instead of this internal error hiding it.
  if (value.kind() != ValueKind::JaggedArray && value.kind() != ValueKind::Error)
    throw InternalError("a jagged pattern was bound to a value of kind " + value.kind_name());
  JaggedValue jagged = CORVANE_TRY(into_jagged_array(std::move(value)));
  // The empty path names the root, whose count is the number of first-level entries. A root that
  // is not a node has no entries to hand out, so it is rejected before its count is used.
  const model::JaggedNode root = jagged.node_at({});
  if (!root.is_node()) throw InternalError("a jagged pattern was bound to a jagged array whose root has no entries");
  const std::uint64_t n = std::min<std::uint64_t>(root.count, count);
  std::vector<EvalValue> parts;
  parts.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) {
    std::optional<JaggedValue> child = jagged.child(i);
    if (!child) throw InternalError("an entry of a jagged array vanished while a pattern was bound");
    parts.push_back(EvalValue::jagged(std::move(*child)));
  }
  return parts;
}

// The parts of a value that the components of a destructuring pattern
// receive, in order; at most one per component.
EvalResult<std::vector<EvalValue>> parts_of(EvalValue value, const typing::PatternDict& pattern) {
  // Only destructuring patterns may come here, because the component list is dereferenced
  // unchecked. bind_pattern deals with WriteTo and Discard before it calls this.
  const std::size_t count = pattern.components()->size();
  const bool stuck = value.kind() == ValueKind::Neutral;
  if (pattern.dyn<pd::Tuple>() != nullptr) {
    if (stuck) return stuck_parts(value, typing::SubscriptDict::Kind::Tuple, count);
    std::vector<EvalValue> items = CORVANE_TRY(into_tuple(std::move(value)));
    // Surplus items must go, because bind_pattern uses each part's position as an index into the
    // components and would otherwise read past their end.
    if (items.size() > count) items.erase(items.begin() + static_cast<std::ptrdiff_t>(count), items.end());
    return items;
  }
  if (pattern.dyn<pd::Tensor>() != nullptr) {
    if (stuck) return stuck_parts(value, typing::SubscriptDict::Kind::Tensor, count);
    return tensor_rows(std::move(value), count);
  }
  // Whatever is neither a tuple nor a tensor pattern is handled as a jagged one.
  if (stuck) return stuck_parts(value, typing::SubscriptDict::Kind::Jagged, count);
  return jagged_rows(std::move(value), count);
}

}  // namespace

EvalResult<PatternBindings> bind_lambda_pattern(EvalValue value, std::uint64_t count,
                                                const typing::PatternDict& pattern) {
  PatternBindings bindings;
  // The common `lambda i: ...`: the whole argument is the one variable, as
  // the walk below would write it, without its work list or placeholder.
  if (const auto* w = pattern.dyn<pd::WriteTo>();
      w != nullptr && count == 1 && w->var_offset == 0 && !reference_evaluation()) {
    bindings.push_back(PatternBinding{std::move(value), w->type});
    return bindings;
  }
  bindings.reserve(static_cast<std::size_t>(count));
  // bind_pattern writes slots by offset and rejects an offset beyond the size, so all slots must
  // exist beforehand. A variable whose component receives no part keeps this false placeholder.
  for (std::uint64_t i = 0; i < count; ++i) bindings.push_back(PatternBinding{EvalValue::boolean(false), ast::make_bool()});
  CORVANE_TRY(bind_pattern(bindings, std::move(value), pattern));
  return bindings;
}

// A failure returns at once and leaves the slots written so far in place; bind_lambda_pattern
// discards them by returning the error instead of its bindings.
EvalResult<Unit> bind_pattern(PatternBindings& bindings, EvalValue value, const typing::PatternDict& pattern) {
  std::vector<Task> todo;
  todo.push_back(Task{std::move(value), &pattern});
  while (!todo.empty()) {
    Task task = std::move(todo.back());
    todo.pop_back();
    const typing::PatternDict& p = *task.pattern;
    if (const auto* w = p.dyn<pd::WriteTo>()) {
      if (w->var_offset >= bindings.size())
        throw InternalError("a pattern variable writes slot " + std::to_string(w->var_offset) + " of " +
                            std::to_string(bindings.size()));
      // The value is stored as it is, without conversion, so an Error value bound to a plain
      // variable does not fail here.
      bindings[static_cast<std::size_t>(w->var_offset)] = PatternBinding{std::move(task.value), w->type};
      continue;
    }
    // A discarded value is dropped before parts_of sees it, so it is neither converted nor taken
    // apart and cannot cause a failure.
    if (p.dyn<pd::Discard>() != nullptr) continue;
    std::vector<EvalValue> parts = CORVANE_TRY(parts_of(std::move(task.value), p));
    // For ((a, b), c) the stack first holds c below (a, b); popping the pair pushes b and then a,
    // so the slots are written in the order a, b, c. There are never more parts than components,
    // which keeps the shared index in range, and components without a part get no task.
    const std::vector<typing::PatternDict>& components = *p.components();
    // Pushed in reverse, so the first component is bound (completely) first.
    for (std::size_t i = parts.size(); i-- > 0;) todo.push_back(Task{std::move(parts[i]), &components[i]});
  }
  return Unit{};
}

}  // namespace corvane::compiler
