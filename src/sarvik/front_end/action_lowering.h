// Action lowering: a list of actions becomes flat core actions over atoms,
// every call (innermost first) bound to a fresh variable by a core Let, and
// each action keeps an annotated twin whose call heads carry their result
// variables. One algorithm serves both name forms: plain names before
// inference and resolved names after it (rules, top-level actions and
// single expressions). Expressions are walked with an explicit stack.
#pragma once

#include <tsl/ordered_set.h>

#include <string>
#include <type_traits>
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

// What the lowering of an expression gives: its annotated twin, or, where
// the caller keeps only the core actions, just the atom standing for it.
template <class H, class V, bool Annotate>
using LoweredExpr =
    std::conditional_t<Annotate, GenericExpr<typename LoweringNames<H, V>::Annotation, V>, GenericAtomTerm<V>>;

// Appends the core Lets of the expression's calls, arguments first and
// left to right, and returns the annotated expression (or its atom); a
// variable neither bound nor global is Unbound.
template <bool Annotate = true, class H, class V>
corvane::Result<LoweredExpr<H, V, Annotate>, TypeError> lower_into(const GenericExpr<H, V>& root,
                                                                    LoweringContext<H, V>& ctx,
                                                                    std::vector<GenericCoreAction<H, V>>& core) {
  using Names = LoweringNames<H, V>;
  using Annotated = GenericExpr<typename Names::Annotation, V>;
  using Lowered = LoweredExpr<H, V, Annotate>;
  using Core = GenericCoreAction<H, V>;
  using Atom = GenericAtomTerm<V>;
  auto leaf = [&](const GenericExpr<H, V>& e) -> corvane::Result<Lowered, TypeError> {
    if (e.is_lit()) {
      if constexpr (Annotate) {
        return Annotated::lit(e.span(), e.as_lit().lit);
      } else {
        return Atom::literal(e.span(), e.as_lit().lit);
      }
    }
    const V& var = e.as_var().var;
    const bool global = ctx.type_info.is_global(Names::name(var));
    if (!global && !ctx.bound.contains(var)) {
      return corvane::err(TypeError::named(TypeError::Kind::Unbound, Names::name(var), e.span()));
    }
    if constexpr (Annotate) {
      return Annotated::var(e.span(), var);
    } else {
      return global ? Atom::global(e.span(), var) : Atom::var(e.span(), var);
    }
  };
  auto atom_of = [&](const Lowered& done) -> Atom {
    if constexpr (Annotate) {
      return value_atom(done, ctx.type_info);
    } else {
      return done;
    }
  };
  if (!root.is_call()) return leaf(root);
  struct NoChildren {};
  struct Frame {
    const GenericExpr<H, V>* expr;
    std::size_t next;
    std::conditional_t<Annotate, std::vector<Annotated>, NoChildren> children;
    std::vector<Atom> atoms;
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
      Lowered done = CORVANE_TRY(leaf(child));
      frame.atoms.push_back(atom_of(done));
      if constexpr (Annotate) frame.children.push_back(std::move(done));
      continue;
    }
    V result = Names::fresh(ctx.symbol_gen, call.head);
    ctx.bound.insert(result);
    Lowered done = [&] {
      if constexpr (Annotate) {
        core.push_back(Core(typename Core::Let{call.span, result, call.head, std::move(frame.atoms)}));
        return Annotated::call(call.span, typename Names::Annotation{call.head, std::move(result)},
                               std::move(frame.children));
      } else {
        Atom atom = Atom::var(call.span, result);
        core.push_back(Core(typename Core::Let{call.span, std::move(result), call.head, std::move(frame.atoms)}));
        return atom;
      }
    }();
    stack.pop_back();
    if (stack.empty()) return done;
    stack.back().atoms.push_back(atom_of(done));
    if constexpr (Annotate) stack.back().children.push_back(std::move(done));
  }
}

template <class H, class V>
struct LoweredActions {
  std::vector<GenericCoreAction<H, V>> core;
  std::vector<GenericAction<typename LoweringNames<H, V>::Annotation, V>> annotated;
};

// The core actions of every action in order, and one annotated action per
// action unless `Annotate` is false (the caller keeps the core alone). The
// first error ends the lowering; the names drawn and bound before it stay
// drawn and bound.
template <bool Annotate = true, class H, class V>
corvane::Result<LoweredActions<H, V>, TypeError> to_core_actions(const std::vector<GenericAction<H, V>>& actions,
                                                                  LoweringContext<H, V>& ctx) {
  using Names = LoweringNames<H, V>;
  using In = GenericAction<H, V>;
  using Out = GenericAction<typename Names::Annotation, V>;
  using Lowered = LoweredExpr<H, V, Annotate>;
  using Core = GenericCoreAction<H, V>;
  LoweredActions<H, V> out;
  auto lower = [&](const GenericExpr<H, V>& e) { return lower_into<Annotate>(e, ctx, out.core); };
  auto lower_all = [&](const std::vector<GenericExpr<H, V>>& exprs)
      -> corvane::Result<std::vector<Lowered>, TypeError> {
    std::vector<Lowered> lowered;
    lowered.reserve(exprs.size());
    for (const auto& e : exprs) {
      Lowered done = CORVANE_TRY(lower(e));
      lowered.push_back(std::move(done));
    }
    return lowered;
  };
  auto atom_of = [&](const Lowered& e) -> GenericAtomTerm<V> {
    if constexpr (Annotate) {
      return value_atom(e, ctx.type_info);
    } else {
      return e;
    }
  };
  auto atoms_of = [&](std::vector<Lowered>& exprs) {
    if constexpr (Annotate) {
      std::vector<GenericAtomTerm<V>> atoms;
      atoms.reserve(exprs.size());
      for (const auto& e : exprs) atoms.push_back(value_atom(e, ctx.type_info));
      return atoms;
    } else {
      // Nothing reads the lowered list after its atoms are taken.
      return std::move(exprs);
    }
  };
  // The set both a set action and a rewritten constructor union append.
  auto append_set = [&](const Span& span, const H& head, std::vector<Lowered> args, Lowered value) {
    out.core.push_back(Core(typename Core::Set{span, head, atoms_of(args), atom_of(value)}));
    V result = Names::fresh(ctx.symbol_gen, head);
    if constexpr (Annotate) {
      out.annotated.push_back(Out(typename Out::SetNode{span, typename Names::Annotation{head, std::move(result)},
                                                        std::move(args), std::move(value)}));
    }
  };
  auto constructor_call = [&](const GenericExpr<H, V>& e) {
    return e.is_call() && Names::is_constructor(e.as_call().head, ctx.type_info);
  };
  if constexpr (Annotate) out.annotated.reserve(actions.size());
  // A long list is mostly lets of one call: a core Let and its alias each,
  // and two bound names.
  out.core.reserve(2 * actions.size());
  ctx.bound.reserve(ctx.bound.size() + 2 * actions.size());
  for (const In& action : actions) {
    switch (action.kind()) {
      case In::Kind::Let: {
        const auto& let = action.template as<typename In::LetNode>();
        if (ctx.bound.contains(let.var)) {
          return corvane::err(TypeError::named(TypeError::Kind::AlreadyDefined, Names::name(let.var), let.span));
        }
        Lowered e = CORVANE_TRY(lower(let.expr));
        out.core.push_back(Core(typename Core::LetTerm{let.span, let.var, atom_of(e)}));
        if constexpr (Annotate) out.annotated.push_back(Out(typename Out::LetNode{let.span, let.var, std::move(e)}));
        ctx.bound.insert(let.var);
        break;
      }
      case In::Kind::Set: {
        const auto& set = action.template as<typename In::SetNode>();
        std::vector<Lowered> args = CORVANE_TRY(lower_all(set.args));
        Lowered value = CORVANE_TRY(lower(set.value));
        append_set(set.span, set.head, std::move(args), std::move(value));
        break;
      }
      case In::Kind::Change: {
        const auto& change = action.template as<typename In::ChangeNode>();
        std::vector<Lowered> args = CORVANE_TRY(lower_all(change.args));
        out.core.push_back(Core(typename Core::Change{change.span, change.change, change.head, atoms_of(args)}));
        V result = Names::fresh(ctx.symbol_gen, change.head);
        if constexpr (Annotate) {
          typename Names::Annotation head{change.head, std::move(result)};
          out.annotated.push_back(
              Out(typename Out::ChangeNode{change.span, change.change, std::move(head), std::move(args)}));
        }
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
          std::vector<Lowered> args = CORVANE_TRY(lower_all(call->as_call().args));
          Lowered value = CORVANE_TRY(lower(*var));
          append_set(u.span, call->as_call().head, std::move(args), std::move(value));
          break;
        }
        Lowered left = CORVANE_TRY(lower(u.left));
        Lowered right = CORVANE_TRY(lower(u.right));
        out.core.push_back(Core(typename Core::Union{u.span, atom_of(left), atom_of(right)}));
        if constexpr (Annotate) {
          out.annotated.push_back(Out(typename Out::UnionNode{u.span, std::move(left), std::move(right)}));
        }
        break;
      }
      case In::Kind::Panic: {
        const auto& panic = action.template as<typename In::PanicNode>();
        out.core.push_back(Core(typename Core::Panic{panic.span, panic.message}));
        if constexpr (Annotate) out.annotated.push_back(Out(typename Out::PanicNode{panic.span, panic.message}));
        break;
      }
      case In::Kind::Expr: {
        const auto& e = action.template as<typename In::ExprNode>();
        Lowered lowered = CORVANE_TRY(lower(e.expr));
        if constexpr (Annotate) out.annotated.push_back(Out(typename Out::ExprNode{e.span, std::move(lowered)}));
        break;
      }
    }
  }
  return out;
}

}  // namespace sarvik
