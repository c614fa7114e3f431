// Lambdas and application: binder opening with fresh free variables (for
// inference and for checking), and the inference rules of Lam and App,
// which finish on their own instead of running the common last step.
#include <memory>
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

// The binder's variables entered under fresh names, held while the binder
// is open, and the entries those names displaced (none in practice: the
// names are fresh).
struct OpenedBinder {
  std::vector<Symbol> ids;
  std::vector<HeldSymbol> held;
  std::vector<std::optional<Type>> displaced;
  LExpr body;
};

OpenedBinder open_binder(TypingContext& cx, const BindingTable& bindings, const LExpr& body) {
  OpenedBinder out;
  out.ids.reserve(bindings.size());
  out.held.reserve(bindings.size());
  out.displaced.reserve(bindings.size());
  for (std::size_t k = 0; k < bindings.size(); ++k) {
    const BindingSlot& slot = bindings[k];
    const std::string base = slot.name.is_none() ? "x" + std::to_string(k) : slot.name.to_string();
    HeldSymbol id = cx.fresh_fvar(base);
    out.displaced.push_back(cx.set_fvar_type(id, slot.type));
    out.ids.push_back(id);
    out.held.push_back(std::move(id));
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

namespace {

struct BinderState {
  std::optional<CheckedLambdaPattern> checked;
  OpenedBinder opened;
};

// Checks the pattern and opens the binder; a failure comes back on the heap
// so that the frame that infers the body stays small.
[[gnu::noinline]] std::unique_ptr<TypingError> open_checked_binder(TypingContext& cx, const LPattern& pattern,
                                                                   const LExpr& body, const LType& domain,
                                                                   std::optional<CheckedLambdaPattern>& checked,
                                                                   OpenedBinder& opened) {
  Result<CheckedLambdaPattern, TypingError> r = check_lambda_pattern(pattern, domain);
  if (!r.ok()) return std::make_unique<TypingError>(std::move(r).error());
  checked.emplace(std::move(r).value());
  opened = open_binder(cx, checked->bindings, body);
  return nullptr;
}

[[gnu::noinline]] Result<TypedBinder, TypingError> finish_binder(TypingContext& cx, Result<LExpr, TypingError>& typed,
                                                                 std::optional<CheckedLambdaPattern>& checked,
                                                                 OpenedBinder& opened) {
  if (!typed.ok()) return err(std::move(typed).error());
  LExpr closed = close_binder(cx, opened, typed.value());
  return TypedBinder{std::move(checked->pattern), make_evidence(std::move(checked->dict)), std::move(closed)};
}

[[gnu::noinline, gnu::cold]] void push_opened_body_frame(TypingError& e, const LExpr& body,
                                                         const PendingArguments& args) {
  e = push_infer_frame(std::move(e), body, args);
}

}  // namespace

Result<TypedBinder, TypingError> TypingContext::infer_lambda_body(const LPattern& pattern, const LExpr& body,
                                                                  const LType& domain, const PendingArguments& args) {
  // The binder's state lives on the heap: this frame is on the path of
  // every nested lambda.
  auto state = std::make_unique<BinderState>();
  if (auto failed = open_checked_binder(*this, pattern, body, domain, state->checked, state->opened)) {
    return checker::take_failure<TypedBinder>(std::move(failed));
  }
  Result<LExpr, TypingError> typed = infer_expr(state->opened.body, args);
  // A failed body leaves its fresh entries: nothing refers to them again.
  if (!typed.ok()) push_opened_body_frame(typed.error(), state->opened.body, args);
  return finish_binder(*this, typed, state->checked, state->opened);
}

Result<TypedBinder, TypingError> TypingContext::check_lambda_body(const LPattern& pattern, const LExpr& body,
                                                                  const LType& domain, const LType& codomain) {
  auto state = std::make_unique<BinderState>();
  if (auto failed = open_checked_binder(*this, pattern, body, domain, state->checked, state->opened)) {
    return checker::take_failure<TypedBinder>(std::move(failed));
  }
  Result<LExpr, TypingError> typed = check(state->opened.body, codomain);
  return finish_binder(*this, typed, state->checked, state->opened);
}

namespace checker {

namespace {

// The domain of a lambda: its converted hint (which a pending argument must
// fit) or the first pending argument; `rest` is what the body sees.
[[gnu::noinline]] std::unique_ptr<TypingError> lambda_domain(TypingContext& cx, const LExpr& e, const node::Lam& n,
                                                             const PendingArguments& args, LType& domain,
                                                             PendingArguments& rest) {
  std::optional<LType> hint;
  if (n.type_hint) {
    Result<LType, TypingError> converted = cx.convert_annotation(*n.type_hint);
    if (!converted.ok()) return std::make_unique<TypingError>(std::move(converted).error());
    hint = std::move(converted).value();
  }
  rest = args;
  std::optional<Type> argument = rest.pop_front();
  if (hint) {
    if (argument && !fits(*argument, hint->inner)) {
      return std::make_unique<TypingError>(mismatch(type_text(hint->inner), type_text(*argument), e.src_span).error);
    }
    domain = std::move(*hint);
  } else if (argument) {
    domain = LType(std::move(*argument));
  } else {
    return std::make_unique<TypingError>(
        fail(te::CouldNotInferType{EitherExpr{EitherExpr::Side::Left, e.inner}, e.src_span}).error);
  }
  return nullptr;
}

[[gnu::noinline]] InferResult build_lam(const LExpr& e, const node::Lam& n, Result<TypedBinder, TypingError>& binder,
                                        LType& domain) {
  if (!binder.ok()) return err(std::move(binder).error());
  TypedBinder& b = binder.value();
  Type type = arrow(domain, LType(recorded_type(b.body)));
  return LExpr(Expr::make(node::Lam{std::move(b.pattern), std::move(domain), std::move(b.body),
                                    typed_ext(n.ext, std::move(type), std::move(b.dictionary))}),
               e.src_span);
}

// The application's result from its typed function and argument.
[[gnu::noinline]] void complete_app(const LExpr& e, const node::App& n, const PendingArguments& extended,
                                    LExpr argument, InferResult& function, InferResult& r) {
  if (!function.ok()) {
    r = std::move(function);
    return;
  }
  const Type& f = recorded_type(function.value());
  const auto* a = f.dyn<ast::ty::Arrow>();
  if (!a) {
    r = expected_function_of_type(f, extended, e.src_span);
    return;
  }
  const Type& argument_type = recorded_type(argument);
  if (!fits(argument_type, a->domain.inner)) {
    r = mismatch(type_text(a->domain.inner), type_text(argument_type), e.src_span);
    return;
  }
  Type type = a->codomain.inner;
  r.value() = LExpr(
      Expr::make(node::App{std::move(function).value(), std::move(argument), typed_ext(n.ext, std::move(type))}),
      e.src_span);
}

// The function part of an application, once its argument is typed: `r`
// holds the typed argument and receives the application's result.
[[gnu::noinline]] void finish_app(TypingContext& cx, const LExpr& e, const node::App& n, const PendingArguments& args,
                                  InferResult& r) {
  LExpr argument = std::move(r.value());
  const PendingArguments extended = args.push_front(recorded_type(argument));
  InferResult function = cx.infer_with_arguments(n.lhs, extended);
  complete_app(e, n, extended, std::move(argument), function, r);
}

}  // namespace

InferResult infer_lam(TypingContext& cx, const LExpr& e, const node::Lam& n, const PendingArguments& args) {
  LType domain;
  PendingArguments rest;
  if (auto failed = lambda_domain(cx, e, n, args, domain, rest)) return take_failure<LExpr>(std::move(failed));
  Result<TypedBinder, TypingError> binder = cx.infer_lambda_body(n.pattern, n.body, domain, rest);
  return build_lam(e, n, binder, domain);
}

InferResult infer_app(TypingContext& cx, const LExpr& e, const node::App& n, const PendingArguments& args) {
  // The argument's result lives in the return slot; the function part is
  // typed out of line, so a chain of applications nested in their
  // arguments costs a thin frame per level.
  InferResult r = cx.infer(n.rhs);
  if (r.ok()) finish_app(cx, e, n, args, r);
  return r;
}

}  // namespace checker

}  // namespace corvane::typing
