// Storing a problem's named expressions in the compiler's registry: each
// one marked for the instance becomes one named function (a scalar), one
// per element (a tensor, row-major) or one per entry (a dictionary).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/printer.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/functions/function_conversion.h"
#include "corvane_zelqa_compiler/namespaces/named_function_registry.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "support/internal_error.h"

namespace corvane::compiler {
namespace {

enum class StoredKind { Scalar, Tensor, Dict };

constexpr const char* kUnreachable = "internal error: entered unreachable code: ";

// The declaration refuses every other type, so anything else here means the
// model was built around that check.
StoredKind classify(const model::NamedExpr& expr) {
  const ast::Type& type = ast::expr_type(expr.definition.inner);
  if (type.dyn<ast::ty::Scalar>()) return StoredKind::Scalar;
  if (const auto* tensor = type.dyn<ast::ty::Tensor>(); tensor && tensor->spec.element.inner.dyn<ast::ty::Scalar>())
    return StoredKind::Tensor;
  if (const auto* dict = type.dyn<ast::ty::TotalDict>(); dict && dict->value.inner.dyn<ast::ty::Scalar>())
    return StoredKind::Dict;
  throw InternalError(std::string(kUnreachable) + "Non-storable named expression `" + expr.name.to_string() +
                      "' with type `" + ast::display(type) + "' should have been rejected at declaration time");
}

// A value of a scalar-typed expression (a number or a function of decision
// variables) as an instance function. An error value gives back its own
// error; a refused conversion is a ConversionError with no frame.
EvalResult<zelqa::Function> to_instance_function(EvalValue value) {
  auto arithmetic = into_arithmetic_function(std::move(value));
  if (!arithmetic.ok()) return err(std::move(arithmetic).error());
  auto function = into_zelqa_function(arithmetic.value());
  if (!function.ok()) return err(from_conversion_error(std::move(function).error()));
  return std::move(function).value();
}

// One function ready to be registered, with its instance subscripts and
// lookup keys.
struct Pending {
  zelqa::Function function;
  std::vector<std::int64_t> subscripts;
  Subscript keys;
};

EvalResult<std::vector<Pending>> scalar_functions(EvalValue value) {
  auto function = to_instance_function(std::move(value));
  if (!function.ok()) return err(std::move(function).error());
  std::vector<Pending> out;
  out.push_back(Pending{std::move(function).value(), {}, Subscript()});
  return out;
}

EvalResult<std::vector<Pending>> tensor_functions(EvalValue value) {
  const TensorValue* tensor = value.get_if<ValueKind::Tensor>();
  if (!tensor)
    throw InternalError(std::string(kUnreachable) + "type checked as Tensor but evaluated to non-Tensor value");
  if (tensor->ndim() == 0) {
    std::optional<EvalValue> element = tensor->as_scalar();
    if (!element) throw InternalError("0-dim tensor must have scalar");
    return scalar_functions(std::move(*element));
  }
  auto elements = tensor->materialize();
  if (!elements.ok()) return err(from_conversion_error(std::move(elements).error()));
  // Every element is converted before any is registered, so a failing one
  // leaves nothing of this expression behind.
  std::vector<Pending> out;
  out.reserve(elements.value().size());
  auto items = std::move(elements).value().into_elements();
  for (model::IndexCursor cursor(tensor->shape()); !cursor.done(); cursor.advance()) {
    std::optional<EvalValue> element = items.next();
    if (!element) throw InternalError("a materialised tensor holds fewer elements than its shape");
    auto function = to_instance_function(std::move(*element));
    if (!function.ok()) return err(std::move(function).error());
    Pending pending{std::move(function).value(), {}, Subscript()};
    const model::IndexView index = cursor.index();
    pending.subscripts.reserve(index.size());
    pending.keys.elements.reserve(index.size());
    for (const std::uint64_t i : index) {
      pending.subscripts.push_back(static_cast<std::int64_t>(i));
      pending.keys.elements.push_back(SubscriptElement::integer(static_cast<std::int64_t>(i)));
    }
    out.push_back(std::move(pending));
  }
  return out;
}

EvalResult<std::vector<Pending>> dict_functions(EvalValue value) {
  const DictValue* dict = value.get_if<ValueKind::Dict>();
  if (!dict) throw InternalError(std::string(kUnreachable) + "type checked as Dict but evaluated to non-Dict value");
  model::DictMap<EvalValue> entries = model::materialize_dict_entries(*dict);
  std::vector<Pending> out;
  out.reserve(entries.size());
  std::int64_t position = 0;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    auto function = to_instance_function(EvalValue(it->second));
    if (!function.ok()) return err(std::move(function).error());
    out.push_back(Pending{std::move(function).value(), {position++}, Subscript::from_key(it->first)});
  }
  return out;
}

}  // namespace

Result<Unit, CompileError> register_named_functions(Compiler& compiler, const model::Problem& problem) {
  std::vector<const model::NamedExpr*> exprs;
  exprs.reserve(problem.namespace_.named_exprs().size());
  for (const auto& [name, located] : problem.namespace_.named_exprs()) exprs.push_back(&located.inner);
  std::sort(exprs.begin(), exprs.end(),
            [](const model::NamedExpr* a, const model::NamedExpr* b) { return a->name.id() < b->name.id(); });

  NamedFunctionRegistry& registry = compiler.named_functions;
  for (const model::NamedExpr* expr : exprs) {
    if (!expr->save_in_zelqa) continue;
    std::string name = expr->name.to_string();
    // The values come from this compiler's own data, so an earlier
    // compilation on it stored exactly these functions already; storing
    // them again would hand out a second run of ids under the same group.
    if (registry.contains(name)) continue;
    const StoredKind kind = classify(*expr);

    std::optional<EvalResult<EvalValue>> looked_up = compiler.lookup_value_by_id(expr->name);
    if (!looked_up) throw InternalError("named expr must be evaluable since it's in the namespace");
    if (!looked_up->ok()) return err(std::move(*looked_up).error());
    EvalValue value = std::move(*looked_up).value();

    EvalResult<std::vector<Pending>> pending = kind == StoredKind::Scalar ? scalar_functions(std::move(value))
                                               : kind == StoredKind::Tensor ? tensor_functions(std::move(value))
                                                                            : dict_functions(std::move(value));
    if (!pending.ok()) return err(std::move(pending).error());
    for (Pending& p : pending.value()) {
      registry.register_function(std::move(p.function), name, std::move(p.subscripts), p.keys, expr->description);
    }
  }
  return Unit{};
}

}  // namespace corvane::compiler
