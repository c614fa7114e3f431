// Inference rule of Range (range(stop), range(start, stop),
// range(start, stop, step)): a set of naturals when the bounds are
// naturals, of integers when they are integers. The step only has to be an
// integer, even for a set of naturals: it decides the order of the walk,
// not the members' kind.
#include "corvane_typing/builders.h"
#include "corvane_typing/checker_internal.h"

namespace corvane::typing::checker {

namespace {

const char* const kExpected = "set of naturals or integers";

// The bounds in the order they are inferred: start, stop, step.
std::vector<const LExpr*> bounds_of(const ast::RangeSpec& spec) {
  return std::visit(
      [](const auto& r) -> std::vector<const LExpr*> {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, ast::range::To>) {
          return {&r.stop};
        } else if constexpr (std::is_same_v<R, ast::range::FromTo>) {
          return {&r.start, &r.stop};
        } else {
          return {&r.start, &r.stop, &r.step};
        }
      },
      spec);
}

// The form of the input with its bounds typed (one, two or three of them).
ast::RangeSpec rebuild(std::vector<LExpr> typed) {
  switch (typed.size()) {
    case 1: return ast::range::To{std::move(typed[0])};
    case 2: return ast::range::FromTo{std::move(typed[0]), std::move(typed[1])};
    default: return ast::range::FromToStep{std::move(typed[0]), std::move(typed[1]), std::move(typed[2])};
  }
}

// The element kind, or none when the bounds are not integers. `typed`
// holds start, stop, step (those the form has).
std::optional<ScalarKind> range_kind(const std::vector<LExpr>& typed) {
  const Type natural = scalar(Stage::Static, ScalarKind::Natural);
  const Type integer = scalar(Stage::Static, ScalarKind::Integer);
  bool all_natural = true;
  bool all_integer = true;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const Type& t = recorded_type(typed[i]);
    const bool is_step = i == 2;
    if (!is_step && !fits(t, natural)) all_natural = false;
    if (is_step && !fits(t, integer)) all_natural = false;
    if (!fits(t, integer)) all_integer = false;
  }
  if (all_natural) return ScalarKind::Natural;
  if (all_integer) return ScalarKind::Integer;
  return std::nullopt;
}

[[gnu::noinline]] InferResult finish_range(const LExpr& e, const node::Range& n, std::vector<LExpr> typed,
                                           const PendingArguments& args) {
  auto kind = range_kind(typed);
  if (!kind) {
    if (typed.size() == 1) return mismatch(kExpected, "set containing " + type_text(recorded_type(typed[0])),
                                           typed[0].src_span);
    std::string actual = "set containing (";
    for (std::size_t i = 0; i < typed.size(); ++i) {
      if (i > 0) actual += ", ";
      actual += type_text(recorded_type(typed[i]));
    }
    actual += ")";
    return mismatch(kExpected, std::move(actual), typed[0].src_span);
  }
  Type type = set_of(LType(scalar(Stage::Static, *kind)));
  LExpr out(Expr::make(node::Range{rebuild(std::move(typed)), typed_ext(n.ext, std::move(type))}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

}  // namespace

InferResult infer_range(TypingContext& cx, const LExpr& e, const node::Range& n, const PendingArguments& args) {
  std::vector<LExpr> typed;
  for (const LExpr* bound : bounds_of(n.spec)) {
    auto t = cx.infer(*bound);
    if (!t.ok()) return t;
    typed.push_back(std::move(t).value());
  }
  return finish_range(e, n, std::move(typed), args);
}

}  // namespace corvane::typing::checker
