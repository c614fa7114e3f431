// The encoder behind node_encoding.h, node_patterns.h and
// shared_node_encoding.h: one recursive walk that writes a node as an
// engine expression, with a table of variables to write as pattern
// variables (none for plain encoding) and, for a shared encoding, the lets
// that bind each distinct node once. Each expression and type level checks
// the stack; callers run it under run_with_deep_stack.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/list_terms.h"
#include "corvane_sarvik/ast/node_depth.h"
#include "corvane_sarvik/node_nesting.h"
#include "corvane_sarvik/node_table.h"
#include "corvane_sarvik/operator_terms.h"
#include "corvane_sarvik/pattern_variables.h"
#include "corvane_sarvik/term/encoding_span.h"
#include "corvane_sarvik/term/latex_terms.h"
#include "corvane_sarvik/term/leaf_terms.h"
#include "sarvik/driver/prelude.h"
#include "support/deep_stack.h"

namespace corvane::sarvik_conversion {
namespace node_encoder_detail {

using sarvik::Expr;
using namespace sarvik_ast;

inline Expr call(const char* head, std::vector<Expr> args) {
  return Expr::call(encoding_span(), head, std::move(args));
}

template <class... Args>
Expr call_of(const char* head, Args&&... args) {
  std::vector<Expr> out;
  out.reserve(sizeof...(Args));
  (out.push_back(std::forward<Args>(args)), ...);
  return call(head, std::move(out));
}

// The extension slots.
inline Expr slot_to_expr(const NoExt& ext) { return Term<NoExt>::to_expr(ext); }
inline Expr slot_to_expr(const VarCantHappen& ext) { return Term<VarCantHappen>::to_expr(ext); }
inline Expr slot_to_expr(ast::SetKind ext) { return Term<ast::SetKind>::to_expr(ext); }
inline Expr slot_to_expr(const RawLaTeX& ext) { return Term<RawLaTeX>::to_expr(ext); }
inline Expr slot_to_expr(const std::vector<ast::SubscriptStyle>& styles) {
  const ListSort& sort = subscript_styles_list_sort();
  return vec_to_expr(sort.name, sort.repr, styles, &Term<ast::SubscriptStyle>::to_expr);
}

// The lets of a shared encoding: each distinct node (equal by structure)
// is bound once, in the order the walk first reaches it, to a variable of
// the action program, and every later occurrence is that variable. Nodes
// are found through their stored scoped hashes; names are drawn from a
// counter, so the program is the same on every run.
template <class X>
class NodeLets {
 public:
  std::optional<Expr> find(const CVExpr<X>& e) const { return var(exprs_.find(e)); }
  std::optional<Expr> find(const CVType<X>& t) const { return var(types_.find(t)); }
  Expr bind(const CVExpr<X>& e, Expr encoded) { return let(exprs_.add(e, next_name()), std::move(encoded)); }
  Expr bind(const CVType<X>& t, Expr encoded) { return let(types_.add(t, next_name()), std::move(encoded)); }

  void push(sarvik::Action action) { actions_.push_back(std::move(action)); }
  std::vector<sarvik::Action> take_actions() { return std::exchange(actions_, {}); }

 private:
  // Engine names drawn by the engine itself start with '@', and the
  // universes declare no function of this form.
  std::string next_name() { return "node" + std::to_string(count_++); }

  static std::optional<Expr> var(const std::string* name) {
    if (name == nullptr) return std::nullopt;
    return Expr::var(encoding_span(), *name);
  }

  Expr let(const std::string& name, Expr encoded) {
    actions_.push_back(sarvik::Action(sarvik::Action::LetNode{encoding_span(), name, std::move(encoded)}));
    return Expr::var(encoding_span(), name);
  }

  NodeTable<CVExpr<X>, std::string> exprs_;
  NodeTable<CVType<X>, std::string> types_;
  std::vector<sarvik::Action> actions_;
  std::size_t count_ = 0;
};

// A node's parts are written from the last to the first, each into a local
// before the node's call is made: in a shared encoding that order binds the
// parts' lets and so names the program's nodes, and node_steps.h enters its
// steps in the same order. Left to the order in which a compiler evaluates
// a call's arguments, it would change with the compiler.
template <class X>
class Encoder {
 public:
  // Variables of `variables` become the pattern variables of their names;
  // with `lets`, every expression and type node is bound once there.
  explicit Encoder(const PatternVariables* variables = nullptr, NodeLets<X>* lets = nullptr)
      : variables_(variables), lets_(lets) {}

  Expr expr(const CVExpr<X>& e) {
    check_codec_stack("expression");
    if (lets_ == nullptr) return std::visit([&](const auto& alt) { return expr_alt(alt); }, e.v());
    if (std::optional<Expr> bound = lets_->find(e)) return std::move(*bound);
    return lets_->bind(e, std::visit([&](const auto& alt) { return expr_alt(alt); }, e.v()));
  }

  // The node written out over the variables of its sub-nodes, without a let
  // of its own (the variable when an earlier let bound it): for a node the
  // program names once, where a let would only add a binding.
  Expr expr_in_place(const CVExpr<X>& e) {
    check_codec_stack("expression");
    if (lets_ != nullptr) {
      if (std::optional<Expr> bound = lets_->find(e)) return std::move(*bound);
    }
    return std::visit([&](const auto& alt) { return expr_alt(alt); }, e.v());
  }

  Expr type(const CVType<X>& t) {
    check_codec_stack("type");
    if (lets_ == nullptr) return std::visit([&](const auto& alt) { return type_alt(alt); }, t.v());
    if (std::optional<Expr> bound = lets_->find(t)) return std::move(*bound);
    return lets_->bind(t, std::visit([&](const auto& alt) { return type_alt(alt); }, t.v()));
  }

  Expr condition(const Condition<X>& c) {
    return std::visit(
        [&](const auto& alt) {
          using T = std::decay_t<decltype(alt)>;
          if constexpr (std::is_same_v<T, cond::Let<X>>) {
            return two_exprs("Let", alt.lhs, alt.rhs);
          } else if constexpr (std::is_same_v<T, cond::BelongTo<X>>) {
            Expr set = expr(alt.set);
            Expr element = expr(alt.element);
            return call_of("BelongTo", std::move(element), std::move(set), slot_to_expr(alt.ext));
          } else {
            return call_of("SuchThat", expr(alt.condition));
          }
        },
        c.v);
  }

  Expr pair(const CVExprPair<X>& p) { return two_exprs("MkCVExprPair", p.key, p.value); }

  Expr dim(const ArrayDim<X>& d) {
    if (const auto* fixed = std::get_if<dim::Fixed<X>>(&d.v)) return call_of("Fixed", type(fixed->type));
    if (const auto* at_most = std::get_if<dim::AtMost<X>>(&d.v)) return call_of("AtMost", type(at_most->type));
    return call("InferredFromData", {});
  }

  Expr optional(const OptionalCVType<X>& t) {
    if (!t) return sarvik::prelude::call("OptionalType_none", {});
    std::vector<Expr> args;
    args.push_back(type(*t));
    return sarvik::prelude::call("OptionalType_some", std::move(args));
  }

 private:
  // A call of two parts, the second written first.
  Expr two_exprs(const char* head, const CVExpr<X>& first, const CVExpr<X>& second) {
    Expr last = expr(second);
    return call_of(head, expr(first), std::move(last));
  }
  Expr two_types(const char* head, const CVType<X>& first, const CVType<X>& second) {
    Expr last = type(second);
    return call_of(head, type(first), std::move(last));
  }

  Expr exprs(const std::vector<CVExpr<X>>& items) {
    const ListSort& sort = exprs_list_sort();
    return vec_to_expr(sort.name, sort.repr, items, [&](const CVExpr<X>& e) { return expr(e); });
  }
  Expr conditions(const std::vector<Condition<X>>& items) {
    const ListSort& sort = conditions_list_sort();
    return vec_to_expr(sort.name, sort.repr, items, [&](const Condition<X>& c) { return condition(c); });
  }

  Expr expr_alt(const expr::Var& x) {
    if (variables_ != nullptr && !variables_->empty() && variables_->contains(x.var)) {
      return Expr::var(encoding_span(), x.var.pattern_var_name());
    }
    return call_of("Var", Term<Variable>::to_expr(x.var));
  }
  Expr expr_alt(const expr::FVar& x) { return call_of("FVar", Term<Symbol>::to_expr(x.name)); }
  Expr expr_alt(const expr::Scalar& x) { return call_of("Scalar", Term<double>::to_expr(x.value)); }
  Expr expr_alt(const expr::Str& x) { return call_of("Str", Term<std::string>::to_expr(x.value)); }
  Expr expr_alt(const expr::Bool& x) { return call_of("Bool", Term<bool>::to_expr(x.value)); }
  Expr expr_alt(const expr::Nothing&) { return call("Nothing", {}); }
  Expr expr_alt(const expr::Tuple<X>& x) { return call_of("Tuple", exprs(x.items)); }
  Expr expr_alt(const expr::List<X>& x) { return call_of("List", exprs(x.items)); }
  Expr expr_alt(const expr::Dict<X>& x) {
    const ListSort& sort = expr_pairs_list_sort();
    return call_of("Dict",
                   vec_to_expr(sort.name, sort.repr, x.entries, [&](const CVExprPair<X>& p) { return pair(p); }));
  }
  Expr expr_alt(const expr::SetComprehension<X>& x) {
    Expr listed = conditions(x.conditions);
    Expr term = expr(x.term);
    return call_of("SetComprehension", std::move(term), std::move(listed));
  }
  Expr expr_alt(const expr::Slice<X>& x) {
    Expr step = expr(x.step);
    Expr end = expr(x.end);
    Expr start = expr(x.start);
    return call_of("Slice", std::move(start), std::move(end), std::move(step));
  }
  Expr expr_alt(const expr::Call<X>& x) {
    return call_of("Call", Term<MathPrimOp>::to_expr(x.function), exprs(x.args));
  }
  Expr expr_alt(const expr::Fold<X>& x) {
    Expr body = expr(x.body);
    Expr listed = conditions(x.conditions);
    return call_of("Fold", Term<ast::OverloadedFoldOp>::to_expr(x.op), std::move(listed), std::move(body));
  }
  Expr expr_alt(const expr::Bin<X>& x) {
    Expr rhs = expr(x.rhs);
    Expr lhs = expr(x.lhs);
    return call_of("Bin", std::move(lhs), Term<MathBinOp>::to_expr(x.op), std::move(rhs));
  }
  Expr expr_alt(const expr::Lam<X>& x) {
    Expr hint = optional(x.type_hint);
    Expr body = expr(x.body);
    Expr pattern = expr(x.pattern);
    return call_of("Lam", std::move(pattern), std::move(body), std::move(hint));
  }
  Expr expr_alt(const expr::App<X>& x) { return two_exprs("App", x.function, x.arg); }
  Expr expr_alt(const expr::Subscript<X>& x) {
    Expr subscripts = exprs(x.subscripts);
    Expr base = expr(x.base);
    return call_of("Subscript", std::move(base), std::move(subscripts), slot_to_expr(x.ext));
  }
  Expr expr_alt(const expr::Sig<X>& x) {
    Expr body = expr(x.body);
    Expr sig = type(x.sig);
    return call_of("Sig", std::move(sig), std::move(body));
  }
  Expr expr_alt(const expr::Ext<X>& x) { return call_of("Ext", slot_to_expr(x.value)); }

  Expr types(const std::vector<CVType<X>>& items) {
    const ListSort& sort = types_list_sort();
    return vec_to_expr(sort.name, sort.repr, items, [&](const CVType<X>& t) { return type(t); });
  }

  Expr type_alt(const ty::Bool&) { return call("BoolTy", {}); }
  Expr type_alt(const ty::String&) { return call("StringTy", {}); }
  Expr type_alt(const ty::LiteralString& x) {
    const ListSort& sort = strs_list_sort();
    return call_of("LiteralStringTy", vec_to_expr(sort.name, sort.repr, x.literals, &Term<std::string>::to_expr));
  }
  Expr type_alt(const ty::CategoryLabel& x) { return call_of("CategoryLabelTy", Term<std::string>::to_expr(x.name)); }
  Expr type_alt(const ty::Scalar& x) {
    return call_of("ScalarTy", Term<ast::ScalarKind>::to_expr(x.kind), Term<ast::Stage>::to_expr(x.mode));
  }
  Expr type_alt(const ty::RangeNat<X>& x) { return call_of("RangeNatTy", expr(x.bound)); }
  Expr type_alt(const ty::ElementOf<X>& x) { return call_of("ElementOfTy", expr(x.set)); }
  Expr type_alt(const ty::ArrayLike<X>& x) {
    const ListSort& sort = array_dims_list_sort();
    Expr shape = vec_to_expr(sort.name, sort.repr, x.shape, [&](const ArrayDim<X>& d) { return dim(d); });
    Expr element = type(x.element);
    return call_of("ArrayLikeTy", std::move(element), std::move(shape), Term<bool>::to_expr(x.jagged));
  }
  Expr type_alt(const ty::TotalDict<X>& x) { return two_types("TotalDictTy", x.element, x.keys); }
  Expr type_alt(const ty::PartialDict<X>& x) { return two_types("PartialDictTy", x.element, x.keys); }
  Expr type_alt(const ty::Tuple<X>& x) { return call_of("TupleTy", types(x.items)); }
  Expr type_alt(const ty::Set<X>& x) { return call_of("SetTy", type(x.element)); }
  Expr type_alt(const ty::Arrow<X>& x) { return two_types("ArrowTy", x.domain, x.codomain); }
  Expr type_alt(const ty::Comparison<X>& x) { return two_types("ComparisonTy", x.lhs, x.rhs); }
  Expr type_alt(const ty::Bottom&) { return call("BottomTy", {}); }
  Expr type_alt(const ty::Slice&) { return call("SliceTy", {}); }
  Expr type_alt(const ty::Other& x) { return call_of("OtherTy", Term<std::string>::to_expr(x.text)); }

  const PatternVariables* variables_;
  NodeLets<X>* lets_;
};

// Runs one encoding on a stack deep enough for `root`.
template <class X, class Root, class Fn>
Expr encode_deep(const Root& root, const PatternVariables* variables, Fn fn, NodeLets<X>* lets = nullptr) {
  return run_with_deep_stack([&] { return sarvik_ast::node_depth(root); }, kNodeCodecStackBytesPerLevel,
                             [&] { return fn(Encoder<X>(variables, lets)); });
}

// The nesting of a companion is that of its deepest node plus one.
template <class X>
std::size_t companion_depth(const std::vector<const CVExpr<X>*>& exprs, const std::vector<const CVType<X>*>& types) {
  std::size_t deepest = 0;
  for (const CVExpr<X>* e : exprs) deepest = std::max(deepest, sarvik_ast::node_depth(*e));
  for (const CVType<X>* t : types) deepest = std::max(deepest, sarvik_ast::node_depth(*t));
  return deepest + 1;
}

template <class X, class Fn>
Expr encode_companion(std::vector<const CVExpr<X>*> exprs, std::vector<const CVType<X>*> types,
                      const PatternVariables* variables, Fn fn) {
  return run_with_deep_stack([&] { return companion_depth(exprs, types); }, kNodeCodecStackBytesPerLevel,
                             [&] { return fn(Encoder<X>(variables)); });
}

// The nodes a condition holds.
template <class X>
std::vector<const CVExpr<X>*> condition_parts(const Condition<X>& c) {
  return std::visit(
      [&](const auto& alt) -> std::vector<const CVExpr<X>*> {
        using T = std::decay_t<decltype(alt)>;
        if constexpr (std::is_same_v<T, cond::SuchThat<X>>) {
          return {&alt.condition};
        } else if constexpr (std::is_same_v<T, cond::Let<X>>) {
          return {&alt.lhs, &alt.rhs};
        } else {
          return {&alt.element, &alt.set};
        }
      },
      c.v);
}

// The type a dimension holds, if any.
template <class X>
std::vector<const CVType<X>*> dim_parts(const ArrayDim<X>& d) {
  if (const auto* fixed = std::get_if<dim::Fixed<X>>(&d.v)) return {&fixed->type};
  if (const auto* at_most = std::get_if<dim::AtMost<X>>(&d.v)) return {&at_most->type};
  return {};
}

}  // namespace node_encoder_detail
}  // namespace corvane::sarvik_conversion
