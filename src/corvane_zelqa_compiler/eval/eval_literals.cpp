// Evaluation of the literal forms: scalar literals, tuples, list literals
// (tensors or jagged arrays, as the recorded type says), dictionary
// literals (refused), slices and ranges.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "corvane_ast/printer.h"
#include "corvane_zelqa_compiler/eval/eval_nodes.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "corvane_zelqa_compiler/operations/array_builders.h"
#include "corvane_zelqa_compiler/operations/jagged_literal.h"
#include "corvane_zelqa_compiler/operations/ranges.h"

namespace corvane::compiler::eval_nodes {

namespace {

// Turns literal nodes, slices and ranges into evaluated values. Scalars convert directly, while
// tuples, slices and ranges evaluate their parts first and then wrap them or hand them to a
// builder. A list literal is led by its recorded type: the shape is evaluated and checked against
// the element count before any element is evaluated, and then the number of axes and the jagged
// flag choose the builder. Failures return early through CORVANE_TRY or as type errors made by the
// two small helpers here.
CompileError type_failure(typing::TypeError e) { return compile_error(CompilerError::type_error(std::move(e))); }

CompileError impossible_type(std::string message) {
  return type_failure(typing::TypeError(typing::te::Impossible{std::move(message)}));
}

// The shape and element of the literal's array type, and whether it is
// jagged; nothing for any other recorded type.
struct ListSpec {
  // Both pointers refer into the type given to list_spec, so a ListSpec must not outlive that
  // type. In list it is the type recorded on the node, which stays alive for the whole call.
  const std::vector<ast::DimensionSpec>* shape;
  const ast::LType* element;
  bool jagged;
};
std::optional<ListSpec> list_spec(const ast::Type& t) {
  if (const auto* tensor = t.dyn<ast::ty::Tensor>()) return ListSpec{&tensor->spec.shape, &tensor->spec.element, false};
  if (const auto* jagged = t.dyn<ast::ty::Jagged>()) return ListSpec{&jagged->spec.shape, &jagged->spec.element, true};
  return std::nullopt;
}

// The array type of one element: the literal's type without its first axis.
ast::Type element_type(const ListSpec& spec) {
  // Needs at least one axis, since begin() + 1 on an empty shape is undefined. The caller gets
  // here only with two or more evaluated dimensions. For example, a shape of 2 by 3 leaves an
  // element shape of 3, with the same scalar element and the same tensor or jagged form.
  std::vector<ast::DimensionSpec> rest(spec.shape->begin() + 1, spec.shape->end());
  if (spec.jagged) return ast::Type::make(ast::ty::Jagged{ast::JaggedSpec{std::move(rest), *spec.element}});
  return ast::Type::make(ast::ty::Tensor{ast::TensorSpec{std::move(rest), *spec.element}});
}

// One axis left: the elements themselves, traced, without a type check.
[[gnu::noinline]] EvalResult<EvalValue> flat_list(const Compiler& c, const ast::node::List& n, bool jagged) {
  std::vector<EvalValue> values = CORVANE_TRY(eval_exprs_traced(c, n.elements));
  if (jagged) return EvalValue::jagged(delayed_jagged_array_from_values(std::move(values)));
  return EvalValue::tensor(delayed_array_from_values(std::move(values)));
}

// More axes: every element is an array of the element type, stacked.
[[gnu::noinline]] EvalResult<EvalValue> stacked_list(const Compiler& c, const ast::node::List& n,
                                                     const ast::Type& element) {
  // Each element is evaluated against the element type, so for a 2 by 3 literal two arrays of
  // length 3 are stacked. Stacking can fail too, and that failure is returned.
  std::vector<TensorValue> parts = CORVANE_TRY(eval_exprs_as_tensors(c, n.elements, element));
  return EvalValue::tensor(CORVANE_TRY(stack_tensor_values(std::move(parts))));
}

}  // namespace

EvalResult<EvalValue> literal(const ast::node::Literal& n) {
  return std::visit(
      [](const auto& l) -> EvalValue {
        using L = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<L, ast::lit::Integer>) {
          return EvalValue::constant(ast::Number(l.value.inner));
        } else if constexpr (std::is_same_v<L, ast::lit::Float>) {
          return EvalValue::constant(ast::Number(l.value.inner));
        } else if constexpr (std::is_same_v<L, ast::lit::String>) {
          return EvalValue::string(l.value.inner);
        } else {
          // The last branch takes whatever alternative is left and reads it as a boolean, so a new
          // literal kind needs its own branch above.
          return EvalValue::boolean(l.value.inner);
        }
      },
      n.literal.inner.v);
}

EvalResult<EvalValue> tuple(const Compiler& c, const ast::node::Tuple& n) {
  return EvalValue::tuple(CORVANE_TRY(eval_exprs_traced(c, n.components)));
}

EvalResult<EvalValue> list(const Compiler& c, const LExpr& e, const ast::node::List& n) {
  const ast::Type& type = ast::extension_type(n.ext);
  const std::optional<ListSpec> spec = list_spec(type);
  if (!spec) {
    return err(impossible_type(fmt::format("Inconsistent types! List literal found, but got literal {} of type {}",
                                           ast::display(e), ast::display(type))));
  }
  const std::vector<std::optional<std::uint64_t>> dims = CORVANE_TRY(eval_shape_dimensions(c, type));
  // This must come before dims.front() is read below, which is undefined on an empty vector.
  if (dims.empty()) {
    return err(impossible_type(spec->jagged ? "Empty jagged array shape on tensor literal"
                                            : "Empty tensor shape on tensor literal"));
  }
  const std::uint64_t count = n.elements.size();
  // A first dimension with no value is not checked, and the literal's own length stands. With a
  // recorded 3 and two elements, the mismatch carries 3, 2 and the literal's span.
  if (dims.front() && *dims.front() != count)
    return err(type_failure(typing::TypeError(typing::te::FirstDimensionMismatch{*dims.front(), count, e.src_span})));
  // One axis goes to flat_list for both forms. With more axes, tensors are stacked and jagged
  // literals take the separate path at the end.
  if (dims.size() == 1) return flat_list(c, n, spec->jagged);
  const ast::Type element = element_type(*spec);
  if (!spec->jagged) return stacked_list(c, n, element);
  CompilerEvalContext ctx(c);
  return eval_list_literal_as_jagged(n.elements, element, ctx);
}

EvalResult<EvalValue> dict_literal() {
  // Dictionary literals have no evaluated form yet; refusing one here keeps
  // a model that uses one from going any further.
  return err(compile_error(CompilerError::impossible("not yet implemented: Dict evaluation not implemented")));
}

EvalResult<EvalValue> slice(const Compiler& c, const ast::node::Slice& n) {
  const ast::SliceSpec& spec = n.spec.inner;
  // A part missing from the source stays empty and is passed on that way, so a slice with only a
  // start of 1 carries 1 and two empty parts; no default is filled in here.
  std::optional<EvalValue> parts[3];
  const std::optional<LExpr>* exprs[3] = {&spec.start, &spec.stop, &spec.step};
  for (int i = 0; i < 3; ++i) {
    // Parts are evaluated in the order start, stop, step, and the first failure returns before the
    // later ones are evaluated.
    if (*exprs[i]) parts[i] = CORVANE_TRY(eval_expr_traced(c, **exprs[i]));
  }
  return EvalValue::slice(std::move(parts[0]), std::move(parts[1]), std::move(parts[2]));
}

EvalResult<EvalValue> range(const Compiler& c, const ast::node::Range& n) {
  // Defaults for the shorter forms: a range with only a stop of 4 becomes start 0, stop 4, step 1.
  const EvalValue zero = EvalValue::constant(ast::Number(std::int64_t{0}));
  const EvalValue one = EvalValue::constant(ast::Number(std::int64_t{1}));
  if (const auto* to = std::get_if<ast::range::To>(&n.spec)) {
    EvalValue stop = CORVANE_TRY(eval_expr_traced(c, to->stop));
    return eval_range(zero, std::move(stop), one);
  }
  if (const auto* from_to = std::get_if<ast::range::FromTo>(&n.spec)) {
    EvalValue start = CORVANE_TRY(eval_expr_traced(c, from_to->start));
    EvalValue stop = CORVANE_TRY(eval_expr_traced(c, from_to->stop));
    return eval_range(std::move(start), std::move(stop), one);
  }
  // The two other forms have returned by now; std::get would throw if the variant held anything
  // but the full form.
  const auto& full = std::get<ast::range::FromToStep>(n.spec);
  EvalValue start = CORVANE_TRY(eval_expr_traced(c, full.start));
  EvalValue stop = CORVANE_TRY(eval_expr_traced(c, full.stop));
  EvalValue step = CORVANE_TRY(eval_expr_traced(c, full.step));
  return eval_range(std::move(start), std::move(stop), std::move(step));
}

}  // namespace corvane::compiler::eval_nodes
