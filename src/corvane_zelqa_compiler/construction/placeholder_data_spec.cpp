// A placeholder's data form, evaluated against a compiler.
#include "corvane_zelqa_compiler/construction/placeholder_data_spec.h"

#include <memory>
#include <utility>

#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "support/internal_error.h"

namespace corvane::compiler {
namespace {

// One declared tuple under resolution: its components resolved so far.
struct DtypeTupleFrame {
  // Points into the declaration being resolved, not into the stack, so it stays valid while frames
  // are pushed and popped.
  const model::PlaceholderDtype::Tuple* tuple;
  // Its size doubles as the index of the next component to resolve.
  std::vector<model::ResolvedDtype> done;
};

// A type that is not a tuple: its value, or the first failure.
EvalResult<model::ResolvedDtype> resolve_leaf(const Compiler& compiler, const model::PlaceholderDtype& dtype) {
  if (const auto* kind = std::get_if<ast::ScalarKind>(&dtype.v)) return model::ResolvedDtype{*kind};
  if (const auto* range = std::get_if<model::PlaceholderDtype::RangeNat>(&dtype.v)) {
    const std::uint64_t bound = CORVANE_TRY(eval_param_expr_as_natural(compiler, range->bound.expr()));
    // The bound is kept in two forms: the evaluated number and a shared copy of the declared
    // expression.
    return model::ResolvedDtype{model::ResolvedDtype::RangeNat{
        bound, std::make_shared<const model::StaticNaturalExpression>(range->bound)}};
  }
  // Whatever is left is read as a category label. Both calls in `resolve_element_type` divert
  // tuples first; a tuple reaching this line would make `std::get` throw.
  const auto& label = std::get<model::PlaceholderDtype::CategoryLabel>(dtype.v);
  auto def = CORVANE_TRY(compiler.lookup_category_label(label.name));
  return model::ResolvedDtype{model::ResolvedDtype::CategoryLabel{std::move(def)}};
}

}  // namespace

EvalResult<model::ResolvedDtype> resolve_element_type(const Compiler& compiler, const model::PlaceholderDtype& dtype) {
  const auto* outer = std::get_if<model::PlaceholderDtype::Tuple>(&dtype.v);
  if (outer == nullptr) return resolve_leaf(compiler, dtype);
  // Nested tuples are resolved with a stack of their own, component by
  // component in declaration order.
  std::vector<DtypeTupleFrame> stack;
  stack.push_back({outer, {}});
  stack.back().done.reserve(outer->components.size());
  // For a declared (A, (B, C)): A goes into the outer frame, the inner tuple gets a frame of its
  // own, B and C fill it, and the next pass pops it and appends it as the outer's second
  // component, which completes the outer frame too.
  for (;;) {
    // A reference into the vector, which a push or pop may invalidate; both are followed by
    // `continue` or a return, so that it is taken afresh on each pass.
    DtypeTupleFrame& top = stack.back();
    // A tuple without components is complete at once, since zero equals zero.
    if (top.done.size() == top.tuple->components.size()) {
      // The components are moved out before the pop destroys the frame that holds them.
      model::ResolvedDtype finished{model::ResolvedDtype::Tuple{std::move(top.done)}};
      stack.pop_back();
      if (stack.empty()) return finished;
      stack.back().done.push_back(std::move(finished));
      continue;
    }
    const model::PlaceholderDtype& next = top.tuple->components[top.done.size()];
    if (const auto* inner = std::get_if<model::PlaceholderDtype::Tuple>(&next.v)) {
      stack.push_back({inner, {}});
      stack.back().done.reserve(inner->components.size());
      continue;
    }
    top.done.push_back(CORVANE_TRY(resolve_leaf(compiler, next)));
  }
}

EvalResult<ExpectedShape> eval_shape_dims(const Compiler& compiler,
                                          const std::vector<model::PlaceholderShapeEntry>& shape) {
  ExpectedShape dims;
  dims.reserve(shape.size());
  for (const model::PlaceholderShapeEntry& entry : shape) {
    if (!entry) {
      // An open axis still takes its slot, so positions in the result match the axes: a shape of N
      // and an open axis, with N = 3, gives [3, nothing].
      dims.push_back(std::nullopt);
      continue;
    }
    dims.push_back(CORVANE_TRY(eval_param_expr_as_natural(compiler, entry->expr())));
  }
  return dims;
}

EvalResult<PlaceholderValueSpec> placeholder_data_spec(const Compiler& compiler, const model::Placeholder& placeholder) {
  // Resolved before the representation is looked at, so a failure in the element type is reported
  // ahead of one in the shape.
  model::ResolvedDtype element = CORVANE_TRY(resolve_element_type(compiler, placeholder.dtype));
  if (const auto* total = std::get_if<model::PlaceholderRepr::TotalDict>(&placeholder.repr.v)) {
    return PlaceholderValueSpec{PlaceholderValueSpec::TotalDict{total->spec, std::move(element)}};
  }
  if (const auto* partial = std::get_if<model::PlaceholderRepr::PartialDict>(&placeholder.repr.v)) {
    return PlaceholderValueSpec{PlaceholderValueSpec::PartialDict{partial->spec, std::move(element)}};
  }
  const auto& array = std::get<model::PlaceholderRepr::Array>(placeholder.repr.v);
  const std::uint64_t ndim = array.ndim.inner;
  if (ndim == 0) return PlaceholderValueSpec{PlaceholderValueSpec::Scalar{std::move(element)}};
  ExpectedShape dims;
  if (array.shape) {
    // With a declared shape the number of entries comes from the shape's own list; `ndim` only
    // serves the branch below.
    dims = CORVANE_TRY(eval_shape_dims(compiler, array.shape->inner));
  } else {
    // A declared number of axes, not data: far below any allocation limit
    // in a well-formed declaration.
    if (ndim > (std::uint64_t{1} << 32)) throw InternalError("placeholder declares an impossible number of axes");
    // Allocates one entry per axis, which is why the limit is tested first. With 3 axes the result
    // is three unknown lengths.
    dims.assign(static_cast<std::size_t>(ndim), std::nullopt);
  }
  if (array.jagged) return PlaceholderValueSpec{PlaceholderValueSpec::Jagged{std::move(element), std::move(dims)}};
  return PlaceholderValueSpec{PlaceholderValueSpec::Array{std::move(element), std::move(dims)}};
}

}  // namespace corvane::compiler
