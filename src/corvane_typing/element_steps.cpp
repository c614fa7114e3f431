// The element-wise steps of inference.
#include "corvane_typing/element_steps.h"

#include <memory>

#include "corvane_typing/builders.h"
#include "corvane_typing/checker_internal.h"

namespace corvane::typing {

// Nothing is inferred here: the elements have been typed already and their recorded types are read
// back, one result per element in the same order.
std::vector<LType> tuple_component_types(const std::vector<LExpr>& typed) {
  std::vector<LType> out;
  out.reserve(typed.size());
  for (const LExpr& c : typed) out.emplace_back(checker::recorded_type(c));
  return out;
}

std::vector<Type> list_element_types(const std::vector<LExpr>& typed) {
  std::vector<Type> out;
  out.reserve(typed.size());
  for (const LExpr& c : typed) out.push_back(checker::recorded_type(c));
  return out;
}

std::vector<std::pair<Type, Type>> dict_entry_types(const ast::DictEntries& typed) {
  std::vector<std::pair<Type, Type>> out;
  out.reserve(typed.size());
  for (const auto& [k, v] : typed) out.emplace_back(checker::recorded_type(k), checker::recorded_type(v));
  return out;
}

namespace {

// Infers `e` into `out`; the failure, if any, comes back on the heap.
[[gnu::noinline]] std::unique_ptr<TypingError> infer_into(TypingContext& cx, const LExpr& e, LExpr& out) {
  // The full Result lives in this frame and is gone on return, so the recursive caller holds just
  // a pointer. Inlining would put it back into the caller's frame. On failure the target
  // expression stays unassigned.
  Result<LExpr, TypingError> r = cx.infer(e);
  if (!r.ok()) return std::make_unique<TypingError>(std::move(r).error());
  out = std::move(r).value();
  return nullptr;
}

}  // namespace

// A null return means success. On failure, the entries finished before the failing one remain in
// the output.
std::unique_ptr<TypingError> infer_dict_entries(TypingContext& cx, const ast::DictEntries& entries,
                                                ast::DictEntries& out) {
  out.reserve(entries.size());
  for (const auto& [k, v] : entries) {
    LExpr key;
    LExpr value;
    if (auto failed = infer_into(cx, k, key)) return failed;
    if (auto failed = infer_into(cx, v, value)) return failed;
    // Keys are compared after typing, so two entries whose typed keys are equal collapse into one
    // and the result can be shorter than the input.
    out.insert_or_assign(std::move(key), std::move(value));
  }
  return nullptr;
}

// The expected types are wrapped once and reused for each entry. CORVANE_TRY leaves the function
// at the first failure, so a value is not checked when its key was refused, and the partial
// dictionary is dropped.
Result<ast::DictEntries, TypingError> check_dict_entries(TypingContext& cx, const ast::DictEntries& entries,
                                                         const Type& key, const Type& value) {
  const LType key_type(key);
  const LType value_type(value);
  ast::DictEntries out;
  out.reserve(entries.size());
  for (const auto& [k, v] : entries) {
    LExpr typed_key = CORVANE_TRY(cx.check(k, key_type));
    LExpr typed_value = CORVANE_TRY(cx.check(v, value_type));
    out.insert_or_assign(std::move(typed_key), std::move(typed_value));
  }
  return out;
}

Result<std::vector<LExpr>, TypingError> infer_natural_dims(TypingContext& cx, const std::vector<LExpr>& shape) {
  const Type natural = ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural);
  std::vector<LExpr> out;
  out.reserve(shape.size());
  for (const LExpr& s : shape) {
    LExpr typed = CORVANE_TRY(cx.infer(s));
    // The reference t may point into the typed expression, which is why that expression is moved
    // into the result after the last use of t. The error location comes from the untyped source
    // expression.
    const Type& t = checker::recorded_type(typed);
    if (!checker::fits(t, natural)) return checker::mismatch(checker::type_text(natural), checker::type_text(t), s.src_span);
    out.push_back(std::move(typed));
  }
  return out;
}

std::vector<DimensionSpec> dims_to_index_types(const std::vector<LExpr>& typed) { return shape_index_types(typed); }

std::vector<Type> subscript_types(const std::vector<LExpr>& typed) { return list_element_types(typed); }

std::vector<LType> subscript_located_types(const std::vector<LExpr>& typed) { return tuple_component_types(typed); }

}  // namespace corvane::typing
