// Decision-variable bounds evaluated against the variable's domain: values
// are read lazily, bound functions are called once per element, now.
#include <cstdint>
#include <utility>
#include <vector>

#include "corvane_ast/phase.h"
#include "corvane_model/array_shape.h"
#include "corvane_model/shared_value.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/errors/value_print.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "support/internal_error.h"

namespace corvane::compiler {

namespace {

EvalValue subscript_element_value(const SubscriptElement& e) {
  if (const auto* i = std::get_if<std::int64_t>(&e.v)) return EvalValue::constant(ast::Number(*i));
  return EvalValue::string(std::get<std::string>(e.v));
}

// One element is passed as itself, so a one-axis variable's bound function
// takes an index, not a one-element tuple.
EvalValue bound_argument(const Subscript& s) {
  if (s.size() == 1) return subscript_element_value(s.elements.front());
  std::vector<EvalValue> items;
  items.reserve(s.size());
  for (const auto& e : s.elements) items.push_back(subscript_element_value(e));
  return EvalValue::tuple(std::move(items));
}

// The key a dictionary bound stores a subscript under: the element itself
// when there is one, the tuple otherwise (the registration looks keys up
// the same way).
model::DictKey bound_key(const Subscript& s) {
  if (s.size() == 1) return model::DictKey::prim(s.elements.front());
  return model::DictKey::tuple(s.elements);
}

// The numbers in row-major order over `dims`, read by index.
BoundValue tensor_bound(const std::vector<std::uint64_t>& dims, std::vector<ast::Number> numbers) {
  model::ArrayDims shape(dims.begin(), dims.end());
  auto stored = model::make_shared_value(std::move(numbers));
  return BoundValue{bound_value::Tensor{model::DelayedArray<BoundElement>::from_fn(
      shape, [stored = std::move(stored), shape](model::IndexView index) -> BoundElement {
        if (index.size() != shape.size()) throw InternalError("a bound was read with an index of the wrong length");
        std::uint64_t flat = 0;
        for (std::size_t k = 0; k < index.size(); ++k) {
          if (index[k] >= shape[k]) throw InternalError("a bound was read outside its shape");
          flat = flat * shape[k] + index[k];
        }
        const auto& v = stored->value;
        if (flat >= v.size()) throw InternalError("a bound was read outside its shape");
        return v[static_cast<std::size_t>(flat)];
      })}};
}

// The (subscript, number) pairs of a bound function in domain order,
// pulled into an insertion-ordered map; the first failure stops the walk
// and nothing gathered is kept.
EvalResult<BoundValue> dict_from_bound_entries(const Lambda& function, SubscriptIterator subscripts) {
  model::DictMap<BoundElement> map;
  while (auto s = subscripts.next()) {
    auto n = apply_bound_function(function, *s);
    if (!n.ok()) return err(std::move(n).error());
    map.insert_or_assign(bound_key(*s), BoundElement(n.value()));
  }
  return BoundValue{bound_value::Dict{model::DelayedDict<BoundElement>::from_map(std::move(map))}};
}

EvalResult<BoundValue> bound_from_function(const Lambda& function, const DecisionVarDomain& domain) {
  // The count is checked before any call, so a wrapped product of the
  // extents never registers the wrong number of elements.
  auto count = domain.size();
  if (!count.ok()) return err(from_conversion_error(std::move(count).error()));
  auto subscripts = domain.subscripts();
  if (!subscripts.ok()) return err(from_conversion_error(std::move(subscripts).error()));
  const auto* shape = std::get_if<decision_var_domain::Shape>(&domain.v);
  if (shape == nullptr) return dict_from_bound_entries(function, std::move(subscripts).value());

  model::check_allocatable(count.value(), sizeof(ast::Number));
  std::vector<ast::Number> numbers;
  numbers.reserve(static_cast<std::size_t>(count.value()));
  SubscriptIterator it = std::move(subscripts).value();
  while (auto s = it.next()) {
    auto n = apply_bound_function(function, *s);
    if (!n.ok()) return err(std::move(n).error());
    numbers.push_back(n.value());
  }
  return tensor_bound(shape->dims, std::move(numbers));
}

}  // namespace

EvalResult<ast::Number> apply_bound_function(const Lambda& function, const Subscript& subscript) {
  auto result = apply_function_value(function, bound_argument(subscript));
  if (!result.ok()) return err(std::move(result).error());
  const EvalValue& v = result.value();
  if (const auto* n = v.get_if<ValueKind::Constant>()) return *n;
  if (const auto* f = v.get_if<ValueKind::Function>()) {
    if (const auto* n = f->as_constant()) return *n;
  }
  // Bounds are typed as functions returning numbers, so this is a broken
  // invariant; it is reported as the compiler's internal error.
  return err(compile_error(CompilerError::impossible("Bound-defining closure returned non-scalar " + format_value(v))));
}

EvalResult<BoundValue> eval_decision_var_bound(const Compiler& compiler, const ast::LExpr& bound,
                                               const DecisionVarDomain& domain) {
  const ast::CompilerExpr compiled = ast::convert_phase(ast::TypedExpr(bound));
  auto value = eval_expr_traced(compiler, compiled.get());
  if (!value.ok()) return err(std::move(value).error());
  if (const auto* function = value.value().get_if<ValueKind::Lam>()) return bound_from_function(*function, domain);
  return into_bound(std::move(value).value());
}

}  // namespace corvane::compiler
