// Decision variables evaluated and registered while a compiler is built.
#include "corvane_zelqa_compiler/construction/decision_var_registration.h"

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "corvane_ast/phase.h"
#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/fixed_value_errors.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"

namespace corvane::compiler {
namespace {

// The declaration is copied into shared ownership, so the frame stays valid when the error
// outlives the reference passed in.
CompileError with_register_frame(CompileError e, const model::DecisionVariable& dvar) {
  e.push(compiler_frame::RegisterDVar{dvar.name, std::make_shared<const model::DecisionVariable>(dvar), ast::SrcSpan()});
  return e;
}

// The error is either one from the variable table, which must first be wrapped as a compiler
// error, or already a compile error. Both paths add exactly one registration frame, so callers
// must not add another.
CompileError register_failure(DVarRegisterError e, const model::DecisionVariable& dvar) {
  if (auto* table = std::get_if<DVarNamespaceError>(&e)) {
    return with_register_frame(compile_error(CompilerError::dvar_namespace(std::move(*table))), dvar);
  }
  return with_register_frame(std::get<CompileError>(std::move(e)), dvar);
}

}  // namespace

EvalResult<std::uint64_t> CompilerKeyDomainSource::eval_natural(const model::StaticNaturalExpression& e) {
  return eval_param_expr_as_natural(compiler_, e.expr());
}

EvalResult<std::shared_ptr<const model::CategoryLabelDef>> CompilerKeyDomainSource::category_label(Symbol name) {
  return compiler_.lookup_category_label(name);
}

EvalResult<EvalValue> CompilerKeyDomainSource::eval_key_set(const model::DictKeyExpression& e) {
  // The conversion to a set runs on a copy of the key expression, because the declaration is const
  // and must stay usable for later evaluations.
  const ast::CompilerExpr set = model::DictKeyExpression(e).into_set();
  return eval_expr_traced(compiler_, set.get());
}

// With n evaluating to 4, a declared shape [n, 3] becomes the extents 4 and 3. A dictionary
// declaration takes the second path, where the key builder calls back into the compiler through
// the source object.
EvalResult<DecisionVarDomain> eval_decision_var_domain(const Compiler& compiler, const model::DecisionVarRepr& repr) {
  if (const auto* array = std::get_if<model::DecisionVarRepr::Array>(&repr.v)) {
    std::vector<std::uint64_t> dims;
    dims.reserve(array->shape.inner.size());
    for (const model::StaticNaturalExpression& extent : array->shape.inner) {
      dims.push_back(CORVANE_TRY(eval_param_expr_as_natural(compiler, extent.expr())));
    }
    return DecisionVarDomain::shape(std::move(dims));
  }
  // The source holds only a reference to the compiler, so it lives just for this call; the keys
  // built from it are returned by value.
  CompilerKeyDomainSource source(compiler);
  DictKeys keys = CORVANE_TRY(build_dict_keys(std::get<model::DecisionVarRepr::Dict>(repr.v).keys, source));
  return DecisionVarDomain::from_dict_keys(std::move(keys));
}

EvalResult<Unit> register_decision_variable(Compiler& compiler, const model::DecisionVariable& dvar,
                                            std::optional<FixedValue> fixed) {
  DecisionVarDomain domain = CORVANE_TRY(eval_decision_var_domain(compiler, dvar.repr));
  // A bound function is called once per element; a count that wrapped
  // would have it called the wrong number of times, so the count and the
  // id range are checked first, with the error registration would give.
  auto count = domain.size();
  if (!count.ok()) return err(register_failure(DVarNamespaceError::conversion(std::move(count).error()), dvar));
  // The room left is found by subtraction because next_id plus count could itself wrap. If next_id
  // is 5 below the maximum, a count of 5 passes and a count of 6 fails.
  if (count.value() > std::numeric_limits<std::uint64_t>::max() - compiler.dvar_namespace.next_id().value) {
    return err(register_failure(DVarNamespaceError::conversion(
                                    typing::ConversionError::shape_error("the shape does not fit in type limits")),
                                dvar));
  }
  // Both bounds need the finished domain, since a bound given as a function is called for its
  // elements. They also come before the fixed value's check, so when both are wrong the bound's
  // error is the one returned.
  BoundValue lower = CORVANE_TRY(eval_decision_var_bound(compiler, dvar.lower_bound.expr(), domain));
  BoundValue upper = CORVANE_TRY(eval_decision_var_bound(compiler, dvar.upper_bound.expr(), domain));
  std::shared_ptr<const FixedValue> kept;
  if (fixed) {
    // The check reads the fixed value before it is moved into shared ownership below. Without a
    // fixed value, kept stays null and is passed to the registration that way.
    if (auto mismatch = check_fixed_value(domain, *fixed)) {
      return err(compile_error(fixed_value_error(dvar.name, domain, std::move(*mismatch))));
    }
    kept = std::make_shared<const FixedValue>(std::move(*fixed));
  }
  // This is the first step that touches the variable table, so the early returns above leave it as
  // it was. The domain is moved away here, which is why bounds and checks that read it have to
  // come earlier.
  auto registered = compiler.dvar_namespace.register_variable(dvar.name, std::move(domain), dvar.kind, lower, upper,
                                                              std::move(kept), dvar.description);
  if (!registered.ok()) return err(register_failure(std::move(registered).error(), dvar));
  return Unit{};
}

}  // namespace corvane::compiler
