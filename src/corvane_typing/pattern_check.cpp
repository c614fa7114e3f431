// Checking lambda patterns against their argument type, and type erasure.
#include "corvane_typing/pattern_check.h"

#include <fmt/format.h>

#include <deque>
#include <optional>
#include <utility>

#include "corvane_ast/pattern_ops.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/normalize.h"
#include "support/internal_error.h"

namespace corvane::typing {

namespace {

namespace pat = ast::pat;
namespace ty = ast::ty;
using ast::LPattern;
using ast::Pattern;

// How a tuple pattern takes its value apart.
enum class Split { Tensor, Jagged, Tuple };

// A tuple pattern being checked: its components are checked one at a time,
// each against `component` (tensor and jagged arrays) or against its own
// component of `tuple_components`.
struct PatternLevel {
  const LPattern* pattern;
  const ast::LType* expected;
  const pat::Tuple* tuple;
  Split split;
  ast::LType component;
  const std::vector<ast::LType>* tuple_components = nullptr;
  std::vector<LPattern> typed;
  std::vector<PatternDict> dicts;

  const ast::LType& expected_for(std::size_t i) const {
    return split == Split::Tuple ? (*tuple_components)[i] : component;
  }
};

ast::Extension typed_extension(const ast::Extension& user, const ast::Type& type) {
  return ast::WithType{type, ast::extension_metadata(user)};
}

TypeError tuple_mismatch(std::size_t n, ast::Type type, ast::SrcSpan loc) {
  return te::InstanceNotFound{fmt::format("{}-ary pattern-match", n), std::move(type), loc};
}

// The type a component of an array with this shape and element gets: the
// array without its first axis, or the element after the last axis.
template <class Spec, class Payload>
ast::LType array_component(const Spec& spec) {
  if (spec.shape.size() == 1) return ast::LType(spec.element.inner);
  Spec rest{std::vector<ast::DimensionSpec>(spec.shape.begin() + 1, spec.shape.end()), spec.element};
  return ast::LType(ast::Type::make(Payload{std::move(rest)}));
}

// Splits an array of the given spec into n components; the error when it
// has no axis or its first axis is not of length n.
template <class Spec, class Payload>
std::optional<TypeError> split_array(const Spec& spec, std::size_t n, const ast::LType& expected,
                                     ast::SrcSpan loc, ast::LType& component) {
  if (spec.shape.empty()) return tuple_mismatch(n, expected.inner, loc);
  auto length = dimension_length(spec.shape.front());
  if (!length.ok()) return TypeError(std::move(length).error());
  if (length.value() != n) return tuple_mismatch(n, expected.inner, loc);
  component = array_component<Spec, Payload>(spec);
  return std::nullopt;
}

class PatternChecker {
 public:
  explicit PatternChecker(BindingTable& table) : table_(table) {}

  Result<TypedPattern, TypingError> run(const LPattern& root, const ast::LType& expected) {
    std::optional<TypedPattern> done;
    if (auto e = enter(root, expected, done)) return err(std::move(*e));
    while (!stack_.empty()) {
      PatternLevel& top = stack_.back();
      const std::size_t i = top.typed.size();
      if (i < top.tuple->patterns.size()) {
        std::optional<TypedPattern> child;
        if (auto e = enter(top.tuple->patterns[i], top.expected_for(i), child)) return err(std::move(*e));
        if (child) deliver(std::move(*child), done);
        continue;
      }
      TypedPattern finished = finish(top);
      stack_.pop_back();
      deliver(std::move(finished), done);
    }
    if (!done) throw InternalError("pattern check ended without a result");
    return std::move(*done);
  }

 private:
  // Starts checking `p` against `t`. A variable leaf is finished at once
  // (`leaf` receives it); a tuple pattern becomes the new top level.
  std::optional<TypingError> enter(const LPattern& p, const ast::LType& t, std::optional<TypedPattern>& leaf) {
    const Pattern& node = p.inner;
    if (const auto* b = std::get_if<pat::BVar>(&node.v)) {
      leaf = bind(p, *b, t);
      return std::nullopt;
    }
    if (const auto* f = std::get_if<pat::FVar>(&node.v)) {
      return fail(te::DanglingFVarInPattern{f->var, p, p.src_span}, p, t);
    }
    const auto& tuple = std::get<pat::Tuple>(node.v);
    const std::size_t n = tuple.patterns.size();
    ast::Type resolved = t.inner;
    resolve_element_of(resolved);  // throws when ElementOf wraps a non-set

    PatternLevel level{&p, &t, &tuple, Split::Tuple, {}, nullptr, {}, {}};
    if (const auto* tensor = resolved.dyn<ty::Tensor>()) {
      level.split = Split::Tensor;
      if (auto e = split_array<ast::TensorSpec, ty::Tensor>(tensor->spec, n, t, p.src_span, level.component)) {
        return fail(std::move(*e), p, t);
      }
    } else if (const auto* jagged = resolved.dyn<ty::Jagged>()) {
      level.split = Split::Jagged;
      if (auto e = split_array<ast::JaggedSpec, ty::Jagged>(jagged->spec, n, t, p.src_span, level.component)) {
        return fail(std::move(*e), p, t);
      }
    } else if (const auto* components = resolved.dyn<ty::Tuple>()) {
      if (components->components.size() != n) return fail(tuple_mismatch(n, t.inner, p.src_span), p, t);
      // `resolved` may be the only owner of a tuple read through ElementOf.
      held_.push_back(resolved);
      level.tuple_components = &held_.back().as<ty::Tuple>().components;
    } else {
      return fail(tuple_mismatch(n, resolved, p.src_span), p, t);
    }
    level.typed.reserve(n);
    level.dicts.reserve(n);
    stack_.push_back(std::move(level));
    return std::nullopt;
  }

  TypedPattern bind(const LPattern& p, const pat::BVar& b, const ast::LType& t) {
    if (b.var_offset >= table_.size()) {
      throw InternalError(fmt::format("pattern variable at offset {} lies beyond its binding table of {} slots",
                                      b.var_offset, table_.size()));
    }
    const Symbol name = b.name_hint ? b.name_hint->inner.name : Symbol();
    table_[b.var_offset] = BindingSlot{name, t.inner};
    LPattern typed(Pattern::bvar(b.var_offset, b.name_hint, typed_extension(b.ext, t.inner)), p.src_span);
    return TypedPattern{std::move(typed), PatternDict(pattern_dict::WriteTo{b.var_offset, t.inner})};
  }

  TypedPattern finish(PatternLevel& level) {
    LPattern typed(Pattern::tuple(std::move(level.typed), typed_extension(level.tuple->ext, level.expected->inner)),
                   level.pattern->src_span);
    switch (level.split) {
      case Split::Tensor:
        return TypedPattern{std::move(typed), PatternDict(pattern_dict::Tensor{std::move(level.dicts)})};
      case Split::Jagged:
        return TypedPattern{std::move(typed), PatternDict(pattern_dict::Jagged{std::move(level.dicts)})};
      case Split::Tuple:
        break;
    }
    return TypedPattern{std::move(typed), PatternDict(pattern_dict::Tuple{std::move(level.dicts)})};
  }

  void deliver(TypedPattern t, std::optional<TypedPattern>& done) {
    if (stack_.empty()) {
      done = std::move(t);
      return;
    }
    stack_.back().typed.push_back(std::move(t.pattern));
    stack_.back().dicts.push_back(std::move(t.dict));
  }

  // The error with a CheckPattern frame for the failing level and one for
  // each enclosing tuple pattern, innermost first.
  TypingError fail(TypeError e, const LPattern& p, const ast::LType& t) {
    TypingError out = typing_error(std::move(e));
    out.push(frame::CheckPattern{p, t});
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) out.push(frame::CheckPattern{*it->pattern, *it->expected});
    return out;
  }

  BindingTable& table_;
  // A deque: a level's expected type may be its parent's component type,
  // so levels must not move while their children are checked.
  std::deque<PatternLevel> stack_;
  // Tuple types resolved through ElementOf, kept alive while their
  // components are checked (a deque keeps references stable).
  std::deque<ast::Type> held_;
};

}  // namespace

Result<TypedPattern, TypingError> check_pattern_against(const ast::LPattern& pattern, const ast::LType& expected,
                                                        BindingTable& table) {
  return PatternChecker(table).run(pattern, expected);
}

Result<CheckedLambdaPattern, TypingError> check_lambda_pattern(const ast::LPattern& pattern,
                                                               const ast::LType& expected) {
  const std::uint64_t n = ast::bound_var_count(pattern.inner);
  BindingTable table(n, BindingSlot{Symbol(), ast::make_bool()});
  auto checked = check_pattern_against(pattern, expected, table);
  if (!checked.ok()) return err(std::move(checked).error());
  TypedPattern typed = std::move(checked).value();
  return CheckedLambdaPattern{std::move(table), std::move(typed.pattern), std::move(typed.dict)};
}

ast::LPattern erase_types(const ast::LPattern& typed) {
  // Post-order over the tuples: a level collects its erased components.
  struct EraseLevel {
    const ast::LPattern* pattern;
    std::vector<ast::LPattern> erased;
  };
  auto erase_leaf = [](const ast::LPattern& p) -> std::optional<ast::LPattern> {
    if (const auto* b = std::get_if<pat::BVar>(&p.inner.v)) {
      return ast::LPattern(Pattern::bvar(b->var_offset, b->name_hint, ast::extension_metadata(b->ext)), p.src_span);
    }
    if (const auto* f = std::get_if<pat::FVar>(&p.inner.v)) {
      return ast::LPattern(Pattern::fvar(f->var, ast::extension_metadata(f->ext)), p.src_span);
    }
    return std::nullopt;
  };
  if (auto leaf = erase_leaf(typed)) return std::move(*leaf);
  std::vector<EraseLevel> stack;
  stack.push_back({&typed, {}});
  for (;;) {
    EraseLevel& top = stack.back();
    const auto& tuple = std::get<pat::Tuple>(top.pattern->inner.v);
    if (top.erased.size() < tuple.patterns.size()) {
      const ast::LPattern& next = tuple.patterns[top.erased.size()];
      if (auto leaf = erase_leaf(next)) {
        top.erased.push_back(std::move(*leaf));
      } else {
        stack.push_back({&next, {}});
      }
      continue;
    }
    ast::LPattern done(Pattern::tuple(std::move(top.erased), ast::extension_metadata(tuple.ext)),
                       top.pattern->src_span);
    stack.pop_back();
    if (stack.empty()) return done;
    stack.back().erased.push_back(std::move(done));
  }
}

}  // namespace corvane::typing
