// The common last step of inference: a type specialised to the pending
// arguments it is about to be applied to.
#include <utility>
#include <vector>

#include "corvane_typing/builders.h"
#include "corvane_typing/checker_internal.h"

namespace corvane::typing {

using checker::fail;

namespace {

// One arrow level passed on the way in: the arrow and the list it saw.
struct Level {
  Type input;
  PendingArguments args;
};

}  // namespace

// Walks the arrow chain without recursion: each level whose argument fits
// the domain is remembered; the result is rebuilt from the innermost level
// outwards, and a failure gains one InferSupertype frame per level, the
// innermost first.
Result<Type, TypingError> infer_supertype(const PendingArguments& args, const Type& t, SrcSpan loc) {
  if (args.empty() && !t.is<ast::ty::Arrow>()) return t;
  std::vector<Level> levels;
  Type current = t;
  PendingArguments rest = args;
  std::optional<TypingError> failure;
  for (;;) {
    const auto* a = current.dyn<ast::ty::Arrow>();
    if (!a) {
      if (!rest.empty()) failure = checker::expected_function_of_type(current, rest, loc).error;
      break;
    }
    if (rest.empty()) {
      failure = fail(te::CouldNotInferFunction{a->domain, a->codomain}).error;
      break;
    }
    const Type& first = *rest.front();
    if (!checker::fits(first, a->domain.inner)) {
      failure = checker::mismatch(checker::type_text(a->domain.inner), checker::type_text(first), loc).error;
      break;
    }
    levels.push_back(Level{current, rest});
    Type next = a->codomain.inner;
    rest.pop_front();
    current = std::move(next);
  }
  if (failure) {
    failure->push(frame::InferSupertype{current, rest.to_vector(), loc});
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
      failure->push(frame::InferSupertype{it->input, it->args.to_vector(), loc});
    }
    return err(std::move(*failure));
  }
  Type result = std::move(current);
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    result = arrow(LType(*it->args.front()), LType(std::move(result)));
  }
  return result;
}

Result<LExpr, TypingError> apply_pending_arguments(LExpr typed, const PendingArguments& args, SrcSpan loc) {
  const Type& before = checker::recorded_type(typed);
  if (args.empty() && !before.is<ast::ty::Arrow>()) return typed;
  Result<Type, TypingError> t = infer_supertype(args, before, loc);
  if (!t.ok()) return err(std::move(t).error());
  if (t.value().same_node(before)) return typed;
  return checker::with_type(typed, std::move(t).value());
}

}  // namespace corvane::typing
