// Lambdas and application: binder opening with fresh free variables (for
// inference and for checking), and the inference rules of Lam and App,
// which finish on their own instead of running the common last step.
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/abstract.h"
#include "corvane_ast/instantiate.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/checker_internal.h"
#include "corvane_typing/pattern_check.h"

namespace corvane::typing {

namespace {

// The binder's variables entered under fresh names, and the entries those
// names displaced (none in practice: the names are fresh).
struct OpenedBinder {
  std::vector<Symbol> ids;
  std::vector<std::optional<Type>> displaced;
  LExpr body;
};

OpenedBinder open_binder(TypingContext& cx, const BindingTable& bindings, const LExpr& body) {
  OpenedBinder out;
  out.ids.reserve(bindings.size());
  out.displaced.reserve(bindings.size());
  for (std::size_t k = 0; k < bindings.size(); ++k) {
    const BindingSlot& slot = bindings[k];
    const std::string base = slot.name.is_none() ? "x" + std::to_string(k) : slot.name.to_string();
    const Symbol id = cx.fresh_fvar(base);
    out.displaced.push_back(cx.set_fvar_type(id, slot.type));
    out.ids.push_back(id);
  }
  out.body = ast::open_with_fvars(body, out.ids);
  return out;
}

// After success: the body closed over the binder again, and the table as
// it was before the binder was opened.
LExpr close_binder(TypingContext& cx, OpenedBinder& opened, const LExpr& typed_body) {
  LExpr closed = ast::abstract_fvars(typed_body, 0, opened.ids);
  for (std::size_t k = 0; k < opened.ids.size(); ++k) cx.set_fvar_type(opened.ids[k], std::move(opened.displaced[k]));
  return closed;
}

}  // namespace

Result<TypedBinder, TypingError> TypingContext::infer_lambda_body(const LPattern& pattern, const LExpr& body,
                                                                  const LType& domain, const PendingArguments& args) {
  Result<CheckedLambdaPattern, TypingError> checked = check_lambda_pattern(pattern, domain);
  if (!checked.ok()) return err(std::move(checked).error());
  OpenedBinder opened = open_binder(*this, checked.value().bindings, body);
  Result<LExpr, TypingError> typed = infer_expr(opened.body, args);
  // A failed body leaves its fresh entries: nothing refers to them again.
  if (!typed.ok()) return err(push_infer_frame(std::move(typed).error(), opened.body, args));
  LExpr closed = close_binder(*this, opened, typed.value());
  return TypedBinder{std::move(checked.value().pattern), make_evidence(std::move(checked.value().dict)),
                     std::move(closed)};
}

Result<TypedBinder, TypingError> TypingContext::check_lambda_body(const LPattern& pattern, const LExpr& body,
                                                                  const LType& domain, const LType& codomain) {
  Result<CheckedLambdaPattern, TypingError> checked = check_lambda_pattern(pattern, domain);
  if (!checked.ok()) return err(std::move(checked).error());
  OpenedBinder opened = open_binder(*this, checked.value().bindings, body);
  Result<LExpr, TypingError> typed = check(opened.body, codomain);
  if (!typed.ok()) return err(std::move(typed).error());
  LExpr closed = close_binder(*this, opened, typed.value());
  return TypedBinder{std::move(checked.value().pattern), make_evidence(std::move(checked.value().dict)),
                     std::move(closed)};
}

namespace checker {

InferResult infer_lam(TypingContext& cx, const LExpr& e, const node::Lam& n, const PendingArguments& args) {
  std::optional<LType> hint;
  if (n.type_hint) {
    Result<LType, TypingError> converted = cx.convert_annotation(*n.type_hint);
    if (!converted.ok()) return err(std::move(converted).error());
    hint = std::move(converted).value();
  }
  PendingArguments rest = args;
  std::optional<Type> argument = rest.pop_front();
  LType domain;
  if (hint) {
    if (argument && !fits(*argument, hint->inner)) {
      return mismatch(type_text(hint->inner), type_text(*argument), e.src_span);
    }
    domain = std::move(*hint);
  } else if (argument) {
    domain = LType(std::move(*argument));
  } else {
    return fail(te::CouldNotInferType{EitherExpr{EitherExpr::Side::Left, e.inner}, e.src_span});
  }
  Result<TypedBinder, TypingError> binder = cx.infer_lambda_body(n.pattern, n.body, domain, rest);
  if (!binder.ok()) return err(std::move(binder).error());
  TypedBinder& b = binder.value();
  Type type = arrow(domain, LType(recorded_type(b.body)));
  return LExpr(Expr::make(node::Lam{std::move(b.pattern), std::move(domain), std::move(b.body),
                                    typed_ext(n.ext, std::move(type), std::move(b.dictionary))}),
               e.src_span);
}

InferResult infer_app(TypingContext& cx, const LExpr& e, const node::App& n, const PendingArguments& args) {
  InferResult argument = cx.infer(n.rhs);
  if (!argument.ok()) return argument;
  const PendingArguments extended = args.push_front(recorded_type(argument.value()));
  InferResult function = cx.infer_with_arguments(n.lhs, extended);
  if (!function.ok()) return function;
  const Type& f = recorded_type(function.value());
  const auto* a = f.dyn<ast::ty::Arrow>();
  if (!a) return expected_function_of_type(f, extended, e.src_span);
  const Type& argument_type = recorded_type(argument.value());
  if (!fits(argument_type, a->domain.inner)) {
    return mismatch(type_text(a->domain.inner), type_text(argument_type), e.src_span);
  }
  Type type = a->codomain.inner;
  return LExpr(Expr::make(node::App{std::move(function).value(), std::move(argument).value(),
                                    typed_ext(n.ext, std::move(type))}),
               e.src_span);
}

}  // namespace checker

}  // namespace corvane::typing
