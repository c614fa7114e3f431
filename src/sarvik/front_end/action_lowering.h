// Action lowering: a list of actions becomes flat core actions over atoms,
// every call (innermost first) bound to a fresh variable by a core Let, and
// each action keeps an annotated twin whose call heads carry their result
// variables. One algorithm serves both name forms: plain names before
// inference and resolved names after it (rules, top-level actions and
// single expressions). Expressions are walked with an explicit stack.
#pragma once

#include <tsl/ordered_set.h>

#include <string>
#include <utility>
#include <vector>

#include "sarvik/front_end/core.h"
#include "sarvik/front_end/flatten_query.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_error.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "support/result.h"

namespace sarvik {

// A resolved call head with the variable naming its result.
struct ResolvedCallAnnotation {
  ResolvedCall head;
  ResolvedVar result;
  friend bool operator==(const ResolvedCallAnnotation&, const ResolvedCallAnnotation&) = default;
};

void append_name(std::string& out, const ResolvedCallAnnotation& a);
void append_name_debug(std::string& out, const ResolvedCallAnnotation& a);
void hash_name(corvane::Hasher& h, const ResolvedCallAnnotation& a);

using AnnotatedExpr = GenericExpr<ResolvedCallAnnotation, ResolvedVar>;
using AnnotatedAction = GenericAction<ResolvedCallAnnotation, ResolvedVar>;

// What differs between the two name forms.
template <class H, class V>
struct LoweringNames;

template <>
struct LoweringNames<std::string, std::string> {
  using Annotation = PlainCallAnnotation;
  using BoundSet = tsl::ordered_set<std::string>;
  static const std::string& name(const std::string& v) { return v; }
  static std::string fresh(SymbolGen& gen, const std::string& head) { return gen.fresh(head); }
  static bool is_constructor(const std::string& head, const TypeInfo& type_info) {
    const FuncType* func = type_info.get_func_type(head);
    return func != nullptr && func->subtype == DeclSubtype::Constructor;
  }
};

template <>
struct LoweringNames<ResolvedCall, ResolvedVar> {
  using Annotation = ResolvedCallAnnotation;
  using BoundSet = ResolvedVarSet;
  static const std::string& name(const ResolvedVar& v) { return v.name; }
  static ResolvedVar fresh(SymbolGen& gen, const ResolvedCall& head) { return fresh_from_display(gen, head); }
  static bool is_constructor(const ResolvedCall& head, const TypeInfo& type_info) {
    if (!head.is_func()) return false;
    const FuncType* func = type_info.get_func_type(head.as_func().name);
    return func != nullptr && func->subtype == DeclSubtype::Constructor;
  }
};

template <class H, class V>
struct LoweringContext {
  const TypeInfo& type_info;
  typename LoweringNames<H, V>::BoundSet& bound;
  SymbolGen& symbol_gen;
  // (union x (C y)) with C a constructor becomes a set of C at y to x.
  bool constructor_unions_as_sets = true;
};

// The atom standing for an annotated expression: a global or other
// variable, a literal, or a call's result variable.
template <class A, class V>
GenericAtomTerm<V> value_atom(const GenericExpr<A, V>& e, const TypeInfo& type_info) {
  if (e.is_lit()) return GenericAtomTerm<V>::literal(e.span(), e.as_lit().lit);
  if (e.is_call()) return GenericAtomTerm<V>::var(e.span(), e.as_call().head.result);
  const V& var = e.as_var().var;
  const std::string& name = LoweringNames<std::decay_t<decltype(e.as_call().head.head)>, V>::name(var);
  return type_info.is_global(name) ? GenericAtomTerm<V>::global(e.span(), var) : GenericAtomTerm<V>::var(e.span(), var);
}

// Appends the core Lets of the expression's calls, arguments first and
// left to right, and returns the annotated expression; a variable neither
// bound nor global is Unbound.
template <class H, class V>
corvane::Result<GenericExpr<typename LoweringNames<H, V>::Annotation, V>, TypeError> lower_into(
    const GenericExpr<H, V>& root, LoweringContext<H, V>& ctx, std::vector<GenericCoreAction<H, V>>& core) {
  using Names = LoweringNames<H, V>;
  using Annotated = GenericExpr<typename Names::Annotation, V>;
  using Core = GenericCoreAction<H, V>;
  auto leaf = [&](const GenericExpr<H, V>& e) -> corvane::Result<Annotated, TypeError> {
    if (e.is_lit()) return Annotated::lit(e.span(), e.as_lit().lit);
    const V& var = e.as_var().var;
    if (!ctx.bound.contains(var) && !ctx.type_info.is_global(Names::name(var))) {
      return corvane::err(TypeError::named(TypeError::Kind::Unbound, Names::name(var), e.span()));
    }
    return Annotated::var(e.span(), var);
  };
  if (!root.is_call()) return leaf(root);
  struct Frame {
    const GenericExpr<H, V>* expr;
    std::size_t next;
    std::vector<Annotated> children;
    std::vector<GenericAtomTerm<V>> atoms;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{&root, 0, {}, {}});
  while (true) {
    Frame& frame = stack.back();
    const auto& call = frame.expr->as_call();
    if (frame.next < call.args.size()) {
      const GenericExpr<H, V>& child = call.args[frame.next++];
      if (child.is_call()) {
        stack.push_back(Frame{&child, 0, {}, {}});
        continue;
      }
      Annotated done = CORVANE_TRY(leaf(child));
      frame.atoms.push_back(value_atom(done, ctx.type_info));
      frame.children.push_back(std::move(done));
      continue;
    }
    V result = Names::fresh(ctx.symbol_gen, call.head);
    ctx.bound.insert(result);
    core.push_back(Core(typename Core::Let{call.span, result, call.head, std::move(frame.atoms)}));
    Annotated done = Annotated::call(call.span, typename Names::Annotation{call.head, std::move(result)},
                                     std::move(frame.children));
    stack.pop_back();
    if (stack.empty()) return done;
    stack.back().atoms.push_back(value_atom(done, ctx.type_info));
    stack.back().children.push_back(std::move(done));
  }
}

template <class H, class V>
struct LoweredActions {
  std::vector<GenericCoreAction<H, V>> core;
  std::vector<GenericAction<typename LoweringNames<H, V>::Annotation, V>> annotated;
};

// The core actions of every action in order, and one annotated action per
// action. The first error ends the lowering; the names drawn and bound
// before it stay drawn and bound.
template <class H, class V>
corvane::Result<LoweredActions<H, V>, TypeError> to_core_actions(const std::vector<GenericAction<H, V>>& actions,
                                                                  LoweringContext<H, V>& ctx) {
  using Names = LoweringNames<H, V>;
  using In = GenericAction<H, V>;
  using Out = GenericAction<typename Names::Annotation, V>;
  using Annotated = GenericExpr<typename Names::Annotation, V>;
  using Core = GenericCoreAction<H, V>;
  LoweredActions<H, V> out;
  auto lower_all = [&](const std::vector<GenericExpr<H, V>>& exprs)
      -> corvane::Result<std::vector<Annotated>, TypeError> {
    std::vector<Annotated> lowered;
    for (const auto& e : exprs) {
      Annotated done = CORVANE_TRY(lower_into(e, ctx, out.core));
      lowered.push_back(std::move(done));
    }
    return lowered;
  };
  auto atoms_of = [&](const std::vector<Annotated>& exprs) {
    std::vector<GenericAtomTerm<V>> atoms;
    for (const auto& e : exprs) atoms.push_back(value_atom(e, ctx.type_info));
    return atoms;
  };
  // The set both a set action and a rewritten constructor union append.
  auto append_set = [&](const Span& span, const H& head, std::vector<Annotated> args, Annotated value) {
    out.core.push_back(Core(typename Core::Set{span, head, atoms_of(args), value_atom(value, ctx.type_info)}));
    V result = Names::fresh(ctx.symbol_gen, head);
    out.annotated.push_back(Out(typename Out::SetNode{span, typename Names::Annotation{head, std::move(result)},
                                                      std::move(args), std::move(value)}));
  };
  auto constructor_call = [&](const GenericExpr<H, V>& e) {
    return e.is_call() && Names::is_constructor(e.as_call().head, ctx.type_info);
  };
  for (const In& action : actions) {
    switch (action.kind()) {
      case In::Kind::Let: {
        const auto& let = action.template as<typename In::LetNode>();
        if (ctx.bound.contains(let.var)) {
          return corvane::err(TypeError::named(TypeError::Kind::AlreadyDefined, Names::name(let.var), let.span));
        }
        Annotated e = CORVANE_TRY(lower_into(let.expr, ctx, out.core));
        out.core.push_back(Core(typename Core::LetTerm{let.span, let.var, value_atom(e, ctx.type_info)}));
        out.annotated.push_back(Out(typename Out::LetNode{let.span, let.var, std::move(e)}));
        ctx.bound.insert(let.var);
        break;
      }
      case In::Kind::Set: {
        const auto& set = action.template as<typename In::SetNode>();
        std::vector<Annotated> args = CORVANE_TRY(lower_all(set.args));
        Annotated value = CORVANE_TRY(lower_into(set.value, ctx, out.core));
        append_set(set.span, set.head, std::move(args), std::move(value));
        break;
      }
      case In::Kind::Change: {
        const auto& change = action.template as<typename In::ChangeNode>();
        std::vector<Annotated> args = CORVANE_TRY(lower_all(change.args));
        out.core.push_back(Core(typename Core::Change{change.span, change.change, change.head, atoms_of(args)}));
        V result = Names::fresh(ctx.symbol_gen, change.head);
        out.annotated.push_back(Out(typename Out::ChangeNode{
            change.span, change.change, typename Names::Annotation{change.head, std::move(result)}, std::move(args)}));
        break;
      }
      case In::Kind::Union: {
        const auto& u = action.template as<typename In::UnionNode>();
        const GenericExpr<H, V>* call = nullptr;
        const GenericExpr<H, V>* var = nullptr;
        if (ctx.constructor_unions_as_sets) {
          if (u.left.is_var() && constructor_call(u.right)) {
            call = &u.right;
            var = &u.left;
          } else if (constructor_call(u.left) && u.right.is_var()) {
            call = &u.left;
            var = &u.right;
          }
        }
        if (call != nullptr) {
          std::vector<Annotated> args = CORVANE_TRY(lower_all(call->as_call().args));
          Annotated value = CORVANE_TRY(lower_into(*var, ctx, out.core));
          append_set(u.span, call->as_call().head, std::move(args), std::move(value));
          break;
        }
        Annotated left = CORVANE_TRY(lower_into(u.left, ctx, out.core));
        Annotated right = CORVANE_TRY(lower_into(u.right, ctx, out.core));
        out.core.push_back(Core(typename Core::Union{u.span, value_atom(left, ctx.type_info),
                                                      value_atom(right, ctx.type_info)}));
        out.annotated.push_back(Out(typename Out::UnionNode{u.span, std::move(left), std::move(right)}));
        break;
      }
      case In::Kind::Panic: {
        const auto& panic = action.template as<typename In::PanicNode>();
        out.core.push_back(Core(typename Core::Panic{panic.span, panic.message}));
        out.annotated.push_back(Out(typename Out::PanicNode{panic.span, panic.message}));
        break;
      }
      case In::Kind::Expr: {
        const auto& e = action.template as<typename In::ExprNode>();
        Annotated lowered = CORVANE_TRY(lower_into(e.expr, ctx, out.core));
        out.annotated.push_back(Out(typename Out::ExprNode{e.span, std::move(lowered)}));
        break;
      }
    }
  }
  return out;
}

}  // namespace sarvik
