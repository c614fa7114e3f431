// Expression rendering: names, literals, collections, operators,
// application, lambdas, signatures, slices, subscript chains, primitive
// calls, folds, comprehensions and generated arrays.
#include "corvane_latex/render_expr.h"

#include <cctype>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_latex/latex_concat.h"
#include "corvane_latex/render_type.h"
#include "corvane_sarvik/ast/egraph_simplifier.h"
#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::latex {
namespace render_expr_detail {

using sarvik_ast::ConversionEnv;
using sarvik_ast::LaTeXUniverse;
using L = ast::LaTeX;
using B = LaTeXUniverse;
namespace expr = sarvik_ast::expr;
namespace cond = sarvik_ast::cond;

// Inserted verbatim, for punctuation such as "<" and for names that are LaTeX already.
L raw(std::string_view s) { return ast::latex::Raw{std::string(s)}; }
L text(std::string_view s) { return L::text(s); }
// A command without arguments: "neq" becomes \neq.
L cmd(std::string_view name) { return ast::latex::Command{std::string(name), {}}; }
L concat(std::vector<L> items) { return ast::latex::Concat{std::move(items)}; }
L comma_joined(std::vector<L> items) { return joined(std::move(items), L::comma()); }
// The comparison is strict, so an operator inside a context of its own level stays bare. A sum has
// level 6: at p = 6 it prints as it is, at p = 7 it gets parentheses.
L parens_above(std::uint64_t p, std::uint64_t level, L node) { return L::parenthesized_if(p > level, std::move(node)); }
// "\mathop{\mathtt{name}}": an operator name in typewriter type.
L tt_operator(std::string_view name) { return L::command("mathop", L::command_with_text("mathtt", name)); }

std::string lower_name(std::string_view name) {
  std::string out(name);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char can hold.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
// Puts an underscore before every capital but a leading one: "DictKeys" becomes "dict_keys".
// Digits add none, so "Log10" becomes "log10", and a run of capitals is split letter by letter.
std::string snake_case_name(std::string_view name) {
  std::string out;
  for (std::size_t k = 0; k < name.size(); ++k) {
    char c = name[k];
    if (k > 0 && std::isupper(static_cast<unsigned char>(c))) out.push_back('_');
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

// "\left\{0,\ldots ,n-1\right\}": the natural number n as the set of its predecessors.
L natural_range(L n) {
  return L::braced(cat(text("0"), raw(","), L::ldots(), raw(","), std::move(n), text("-"), text("1")));
}

// Accepts null, so the result of a failed get_if can be passed in directly.
bool is_rem(const expr::Bin<B>* b) { return b != nullptr && b->op == sarvik_ast::MathBinOp::Rem; }

// Renders one node. Children go back through render_expr_to_latex, which makes a new Renderer for
// each of them and checks the stack first, so nesting in the expression is nesting on the call
// stack. p is the precedence demanded by the surroundings; a node whose own level is lower
// parenthesises itself.
class Renderer {
 public:
  explicit Renderer(const ConversionEnv& env) : env_(env) {}

  L e(const LExprB& x, std::uint64_t p) { return render_expr_to_latex(x, env_, p); }
  L oe(const LExprB& x, std::uint64_t p) { return render_expr_latex_optimized(x, env_, p); }
  // Keeps the order of xs and gives each item the same precedence.
  std::vector<L> all(const std::vector<LExprB>& xs, std::uint64_t p) {
    std::vector<L> out;
    out.reserve(xs.size());
    for (const LExprB& x : xs) out.push_back(e(x, p));
    return out;
  }

  L node(const LExprB& x, std::uint64_t p) {
    // Each alternative has its own branch, and the static_assert in the last one turns a newly
    // added, unhandled alternative into a compile error.
    return std::visit(
        [&](const auto& n) -> L {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, expr::Var>) {
            return latex_name_lookup(n.var, env_);
          } else if constexpr (std::is_same_v<T, expr::FVar>) {
            return name(n.name);
          } else if constexpr (std::is_same_v<T, expr::Scalar>) {
            return text(scalar_text(n.value));
          } else if constexpr (std::is_same_v<T, expr::Str>) {
            // No quotes are added around a string literal.
            return text(n.value);
          } else if constexpr (std::is_same_v<T, expr::Bool>) {
            return text(n.value ? "true" : "false");
          } else if constexpr (std::is_same_v<T, expr::Nothing>) {
            return text("None");
          } else if constexpr (std::is_same_v<T, expr::Tuple<B>>) {
            // Brackets and commas already delimit the items, so they are rendered at 0: a tuple of
            // a+b and c needs no parentheses around the sum.
            return L::angle_bracketed(comma_joined(all(n.items, 0)));
          } else if constexpr (std::is_same_v<T, expr::List<B>>) {
            return L::bracketed(comma_joined(all(n.items, 0)));
          } else if constexpr (std::is_same_v<T, expr::Dict<B>>) {
            std::vector<L> entries;
            for (const auto& pair : n.entries) entries.push_back(cat(e(pair.key, 0), cmd("mapsto"), e(pair.value, 0)));
            return L::braced(comma_joined(std::move(entries)));
          } else if constexpr (std::is_same_v<T, expr::SetComprehension<B>>) {
            std::vector<L> conditions;
            for (const auto& c : n.conditions) conditions.push_back(render_condition_latex(c, env_));
            return L::braced(cat(e(n.term, 0), cmd("mid"), comma_joined(std::move(conditions))));
          } else if constexpr (std::is_same_v<T, expr::Slice<B>>) {
            // An absent start or end is stored as Nothing. It prints as empty and forces
            // parentheses around the slice, so the lone colon stays attached: start 2 without an
            // end prints as (2:) even at precedence 0.
            bool no_start = n.start.template is<expr::Nothing>();
            bool no_end = n.end.template is<expr::Nothing>();
            L start = no_start ? cat() : e(n.start, p);
            L end = no_end ? cat() : e(n.end, p);
            L step = n.step.template is<expr::Nothing>() ? cat() : e(n.step, p);
            return L::parenthesized_if(p > 1 || no_start || no_end,
                                       cat(std::move(start), L::colon(), std::move(end), std::move(step)));
          } else if constexpr (std::is_same_v<T, expr::Call<B>>) {
            return call(n, p);
          } else if constexpr (std::is_same_v<T, expr::Fold<B>>) {
            return fold(n, p);
          } else if constexpr (std::is_same_v<T, expr::Bin<B>>) {
            return bin(n, p);
          } else if constexpr (std::is_same_v<T, expr::Lam<B>>) {
            L binder = e(n.pattern, p);
            if (n.type_hint) {
              // With a type hint the binder reads "(x\in T)"; the parentheses keep the type apart
              // from the body that follows.
              binder = L::parenthesized(cat(std::move(binder), L::in(), render_type_latex(*n.type_hint, env_, p)));
            }
            // The body reaches as far right as it can and is rendered at 0, so the lambda as a
            // whole is parenthesised in every context above 0.
            return parens_above(p, 0, cat(cmd("lambda"), std::move(binder), cmd("ldotp"), e(n.body, 0)));
          } else if constexpr (std::is_same_v<T, expr::App<B>>) {
            return app(n, p);
          } else if constexpr (std::is_same_v<T, expr::Subscript<B>>) {
            return subscript(x, p);
          } else if constexpr (std::is_same_v<T, expr::Sig<B>>) {
            return parens_above(p, 1, cat(e(n.body, p), L::colon(), render_type_latex(n.sig, env_, 0)));
          } else {
            static_assert(std::is_same_v<T, expr::Ext<B>>);
            // The node carries finished LaTeX, which is inserted whatever p is.
            return n.value.latex;
          }
        },
        x.v());
  }

 private:
  L name(Symbol s) {
    // Custom LaTeX wins over the raw-name test, the same order as in latex_name_lookup.
    if (const L* custom = env_.names().custom_latex(s)) return *custom;
    if (env_.is_raw_name(s)) return raw(s.str());
    return text(s.str());
  }

  L bin(const expr::Bin<B>& n, std::uint64_t p) {
    using Op = sarvik_ast::MathBinOp;
    // left and right are the precedences the operands are rendered at; level is the operator's
    // own. An operand side set above level parenthesises a nested operator of the same level.
    auto infix = [&](std::uint64_t left, L op, std::uint64_t right, std::uint64_t level) {
      return parens_above(p, level, cat(e(n.lhs, left), std::move(op), e(n.rhs, right)));
    };
    // A remainder beside a product or quotient is parenthesised:
    // a\cdot b\bmod c would read as (a\cdot b) mod c.
    auto product_side = [&](const LExprB& side, std::uint64_t at) -> std::uint64_t {
      // A remainder has level 7, so asking for 8 forces its parentheses: a\cdot (b\bmod c).
      return is_rem(side.template get_if<expr::Bin<B>>()) ? 8 : at;
    };
    switch (n.op) {
      case Op::Or: return infix(2, cmd("lor"), 2, 2);
      case Op::Xor:
        return infix(2, L::command("mathbin", L::command_with_text("mathrm", "xor")), 2, 2);
      case Op::And: return infix(3, cmd("land"), 3, 3);
      case Op::Eql: return infix(4, L::equals(), 4, 4);
      case Op::Neq: return infix(4, cmd("neq"), 4, 4);
      case Op::Lt: return infix(4, raw("<"), 4, 4);
      case Op::Leq: return infix(4, cmd("leq"), 4, 4);
      case Op::Gt: return infix(4, raw(">"), 4, 4);
      case Op::Geq: return infix(4, cmd("geq"), 4, 4);
      case Op::Add: return infix(6, text("+"), 6, 6);
      // The right side is one step tighter than the left. (a-b)-c prints as a-b-c, while a-(b-c)
      // keeps its parentheses, without which it would mean something else.
      case Op::Sub: return infix(6, text("-"), 7, 6);
      case Op::Diff: return infix(6, cmd("setminus"), 7, 6);
      case Op::Mul: return infix(product_side(n.lhs, 7), cmd("cdot"), product_side(n.rhs, 7), 7);
      // The divisor is rendered at 8, so a product there, of level 7, keeps its parentheses: a\div
      // (b\cdot c).
      case Op::Div: return infix(product_side(n.lhs, 7), cmd("div"), 8, 7);
      // The left side stays at 7, so (a\cdot b) mod c prints without parentheses; product_side
      // keeps the other grouping distinct.
      case Op::Rem: return infix(7, cmd("bmod"), 8, 7);
      // A product as base gets parentheses at 8, and a sum as exponent gets them at 7. The power
      // itself adds none around the whole, whatever p is.
      case Op::Pow: return L::superscript(e(n.lhs, 8), e(n.rhs, 7));
      case Op::Max:
      case Op::Min:
        // The braces delimit both operands, so they are rendered at 0 and the result needs no
        // outer parentheses.
        return cat(cmd(n.op == Op::Max ? "max" : "min"), L::braced(L::comma_pair(e(n.lhs, 0), e(n.rhs, 0))));
    }
    return cat();
  }

  // Flattens nested applications into one argument list: f applied to a, then to b, then to c
  // prints as f(a,b,c).
  L app(const expr::App<B>& n, std::uint64_t p) {
    std::vector<const LExprB*> recorded;
    const LExprB* head = &n.function;
    while (const auto* inner = head->template get_if<expr::App<B>>()) {
      // The walk runs from the outside in, so for f(a)(b)(c) it records b, then a. The reverse
      // iteration below restores the order, and c, the argument of n itself, goes last.
      recorded.push_back(&inner->arg);
      head = &inner->function;
    }
    std::vector<L> args;
    for (auto it = recorded.rbegin(); it != recorded.rend(); ++it) args.push_back(e(**it, 0));
    args.push_back(e(n.arg, 0));
    // The head is rendered at 10, so a lambda or an operator expression in head position is
    // parenthesised before the argument list.
    return parens_above(p, 10, cat(e(*head, 10), L::parenthesized(comma_joined(std::move(args)))));
  }

  // Turns a chain of subscript nodes into one sequence of styled indices on the innermost base,
  // merging neighbouring indices that can share a script or a pair of brackets.
  L subscript(const LExprB& x, std::uint64_t p) {
    using ast::SubscriptStyle;
    std::vector<const expr::Subscript<B>*> chain;
    const LExprB* base = &x;
    // Collected from the outside in: for x subscripted by i, then by j, the j node comes first.
    // The loop below runs backwards so that i is written first.
    while (const auto* s = base->template get_if<expr::Subscript<B>>()) {
      chain.push_back(s);
      base = &s->base;
    }
    std::vector<std::pair<const LExprB*, SubscriptStyle>> items;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const auto& node = **it;
      for (std::size_t k = 0; k < node.subscripts.size(); ++k) {
        // The style list may be shorter than the subscripts. With three subscripts and one style,
        // the second and third default to Sub.
        items.emplace_back(&node.subscripts[k], k < node.ext.size() ? node.ext[k] : SubscriptStyle::Sub);
      }
    }
    L current = e(*base, 11);
    std::vector<L> subs, sups, brackets, parens;
    // Writes pending subscripts before superscripts, whichever came first: Sup i followed by Sub j
    // gives x_{j}^{i}. std::exchange empties each list, so the next run starts anew.
    auto flush_scripts = [&] {
      if (!subs.empty()) current = L::subscript(std::move(current), comma_joined(std::exchange(subs, {})));
      if (!sups.empty()) current = L::superscript(std::move(current), comma_joined(std::exchange(sups, {})));
    };
    auto flush_brackets = [&] {
      if (!brackets.empty()) current = cat(std::move(current), L::bracketed(comma_joined(std::exchange(brackets, {}))));
    };
    auto flush_parens = [&] {
      if (!parens.empty()) current = cat(std::move(current), L::parenthesized(comma_joined(std::exchange(parens, {}))));
    };
    // Indices gather while their kind stays the same, and a change of kind first writes out what
    // is pending. Styles Sub i, Sub j, Bracket k give x_{i,j}[k]. Sub and Sup count as one kind,
    // so they can attach to the same base together.
    for (const auto& [sub, style] : items) {
      switch (style) {
        case SubscriptStyle::Sub:
          flush_brackets();
          flush_parens();
          subs.push_back(e(*sub, 0));
          break;
        case SubscriptStyle::Sup:
          flush_brackets();
          flush_parens();
          sups.push_back(e(*sub, 0));
          break;
        case SubscriptStyle::Bracket:
          flush_scripts();
          flush_parens();
          brackets.push_back(e(*sub, 0));
          break;
        case SubscriptStyle::Parens:
          flush_scripts();
          flush_brackets();
          parens.push_back(e(*sub, 0));
          break;
      }
    }
    // Each case above has flushed the other kinds, so at most one of the three still holds
    // anything and the order of these calls doesn't matter.
    flush_scripts();
    flush_brackets();
    flush_parens();
    return parens_above(p, 11, std::move(current));
  }

  L call(const expr::Call<B>& n, std::uint64_t p) {
    using Op = sarvik_ast::MathPrimOp;
    const std::string_view vname = sarvik_ast::name_of(n.function);
    const auto& a = n.args;
    // Comes before the test for empty arguments, because gen_array treats an empty list as an
    // error and not as a bare name.
    if (n.function == Op::GenArray) return gen_array(n);
    // Without arguments the operation prints as a plain name, with no parentheses after it.
    if (a.empty()) {
      switch (n.function) {
        case Op::CategoryLabelCount: return text("count");
        case Op::DictKeys: return text("keys");
        case Op::Sum: case Op::Prod: case Op::Max: case Op::Min: return text(lower_name(vname));
        default: return text(snake_case_name(vname));
      }
    }
    // dflt writes all arguments; applied writes only the first and suits the one-argument
    // operations.
    auto dflt = [&](std::string_view name) {
      return cat(tt_operator(name), L::parenthesized(comma_joined(all(a, 0))));
    };
    auto applied = [&](L head) { return cat(std::move(head), L::parenthesized(e(a[0], 0))); };
    switch (n.function) {
      // One argument prints as a call, sum(x). Further arguments are axes and switch to method
      // form: x, 0 and 1 print as x.sum(axis=[0,1]).
      case Op::Sum: case Op::Prod: case Op::Max: case Op::Min: {
        std::string m = lower_name(vname);
        if (a.size() == 1) return applied(tt_operator(m));
        std::vector<L> axes;
        for (std::size_t k = 1; k < a.size(); ++k) axes.push_back(e(a[k], 0));
        return cat(e(a[0], 0), raw("."), tt_operator(m),
                       L::parenthesized(cat(L::command_with_text("mathtt", "axis"), text("="),
                                                L::bracketed(comma_joined(std::move(axes))))));
      }
      case Op::Neg: {
        // A sum or difference operand is parenthesised: -(a+b) is not -a+b.
        const auto* b = a[0].template get_if<expr::Bin<B>>();
        bool additive = b != nullptr && (b->op == sarvik_ast::MathBinOp::Add || b->op == sarvik_ast::MathBinOp::Sub);
        // A sum has level 6, so rendering it at 7 brings the parentheses. Other operands are
        // rendered at 6, so a product stays bare: -a\cdot b.
        return parens_above(p, 6, cat(text("-"), e(a[0], additive ? 7 : 6)));
      }
      case Op::Not: return parens_above(p, 6, cat(cmd("lnot"), e(a[0], 6)));
      case Op::Abs:
        return cat(cat(cmd("left"), cmd("lvert")), e(a[0], 0), cat(cmd("right"), cmd("rvert")));
      case Op::Sqrt: return L::command("sqrt", e(a[0], 0));
      // These names in lower case are commands LaTeX defines itself. For names such as asin it has
      // none, so the group below goes through operatorname.
      case Op::Sin: case Op::Cos: case Op::Tan: case Op::Exp: case Op::Ln: return applied(cmd(lower_name(vname)));
      case Op::Asin: case Op::Acos: case Op::Atan: case Op::Sinh: case Op::Cosh: case Op::Tanh:
      case Op::Asinh: case Op::Acosh: case Op::Atanh:
        return applied(L::command_with_text("operatorname", lower_name(vname)));
      case Op::Log10: return applied(cmd("log_{10}"));
      case Op::Log2: return applied(cmd("log_{2}"));
      // Shows only its argument, at the caller's precedence, as if the call were not there.
      case Op::IterCategoryLabels: return e(a[0], p);
      case Op::CategoryLabelCount: return cat(text("#"), e(a[0], p));
      case Op::Set:
        // The set of a tuple is the product of its items: A and B print as A\times B. Any other
        // argument prints as itself.
        if (const auto* t = a[0].template get_if<expr::Tuple<B>>()) return joined(all(t->items, p), L::times());
        return e(a[0], p);
      case Op::DictKeys: return applied(tt_operator("keys"));
      default: return dflt(snake_case_name(vname));
    }
  }

  L gen_array(const expr::Call<B>& n) {
    if (n.args.empty()) throw InternalError("genarray requires at least a function argument");
    const auto* lam = n.args[0].template get_if<expr::Lam<B>>();
    // A function that isn't a lambda has no index names to show, so the call is written out with
    // all its arguments.
    if (lam == nullptr) return cat(tt_operator("genarray"), L::parenthesized(comma_joined(all(n.args, 0))));
    std::vector<const LExprB*> vars;
    // A tuple pattern gives one index per item; any other pattern is a single index.
    if (const auto* t = lam->pattern.template get_if<expr::Tuple<B>>()) {
      for (const LExprB& v : t->items) vars.push_back(&v);
    } else {
      vars.push_back(&lam->pattern);
    }
    std::vector<L> lines;
    // Index k takes its size from argument k + 1, since argument 0 is the function; the loop stops
    // at whichever list ends first. With pattern (i,j) and sizes n and m, i runs over 0 to n-1 and
    // j over 0 to m-1.
    for (std::size_t k = 0; k < vars.size() && k + 1 < n.args.size(); ++k) {
      lines.push_back(cat(e(*vars[k], 0), L::in(), natural_range(e(n.args[k + 1], 0))));
    }
    // A single range is used directly; several are stacked under one another in a substack.
    L index = lines.size() == 1 ? std::move(lines[0])
                                : L::command("substack", joined(std::move(lines), ast::latex::LineBreak{}));
    return L::subscript(cat(cmd("left("), e(lam->body, 0), cmd("right)")), std::move(index));
  }

  L fold_operator(ast::OverloadedFoldOp op, std::optional<L> lower, std::optional<L> upper, L body) {
    switch (op) {
      case ast::OverloadedFoldOp::Sum: return L::sum_over(std::move(lower), std::move(upper), std::move(body));
      case ast::OverloadedFoldOp::Prod: return L::prod_over(std::move(lower), std::move(upper), std::move(body));
      case ast::OverloadedFoldOp::Min: return L::min_over(std::move(lower), std::move(upper), std::move(body));
      case ast::OverloadedFoldOp::Max: return L::max_over(std::move(lower), std::move(upper), std::move(body));
    }
    // Reached only for a value that matches no case; the body then comes back without an operator.
    return body;
  }

  L fold(const expr::Fold<B>& n, std::uint64_t p) {
    if (n.conditions.empty()) {
      // A reduction over every element: the index is a fresh "i", shown
      // through its suffix only.
      static const Symbol kIndex = Symbol::intern("i");
      // The fresh binding supplies a suffix that sets this index apart from an "i" already bound
      // in the enclosing scope.
      ConversionEnv scope = env_.with_bound_fresh(kIndex);
      // BoundVar{0, 0} is the binding just added, so the lookup finds it. A suffix of 0 is left
      // out; a suffix of 2 becomes a subscript on the index.
      std::uint64_t k = scope.lookup(ast::BoundVar{0, 0})->suffix;
      L index = L::command("vec", cmd("imath"));
      if (k != 0) index = L::subscript(std::move(index), text(std::to_string(k)));
      // The group makes the index attach to the whole parenthesised body and not to its closing
      // parenthesis. The body is rendered in env_, not in scope, since the new index exists only
      // in the output.
      L body = L::subscript(ast::latex::Group{std::make_shared<const L>(L::parenthesized(e(n.body, 0)))}, index);
      return parens_above(p, 6, fold_operator(n.op, index, std::nullopt, std::move(body)));
    }
    // What belongs to one operator sign: the lines written below it and, for a natural range, the
    // limit above it.
    struct Group {
      std::vector<L> lines;
      std::optional<L> upper;
      bool empty() const { return lines.empty() && !upper; }
    };
    std::vector<Group> groups;
    Group open;
    // Each membership opens a new group, and other conditions join the open one. For i in S, i >
    // 2, j in T the first sign carries "i in S" and "i > 2", the second "j in T". Conditions ahead
    // of the first membership form a group of their own.
    for (const LConditionB& c : n.conditions) {
      const auto* in = std::get_if<cond::BelongTo<B>>(&c.v);
      if (in == nullptr) {
        open.lines.push_back(render_condition_latex(c, env_));
        continue;
      }
      if (!open.empty()) groups.push_back(std::exchange(open, Group{}));
      // A natural number n as the set means the indices below n, written as limits: i=0 under the
      // sign and n-1 above it.
      if (in->ext == ast::SetKind::Natural) {
        open.lines.push_back(cat(e(in->element, p), text("="), text("0")));
        open.upper = cat(e(in->set, p), text("-"), text("1"));
      } else {
        open.lines.push_back(render_condition_latex(c, env_));
      }
    }
    // The loop stores a group only when the next membership arrives, so the last one is added
    // here.
    if (!open.empty()) groups.push_back(std::move(open));
    // At 7 a sum as body is parenthesised, so that all of it stays under the sign. For Prod the 8
    // does the same for a product.
    L acc = e(n.body, n.op == ast::OverloadedFoldOp::Prod ? 8 : 7);
    // Built from the inside out: the last group wraps the body first, and the first group ends up
    // as the outermost sign.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
      L lower = it->lines.size() == 1 ? std::move(it->lines[0])
                                      : L::command("substack", joined(std::move(it->lines), ast::latex::LineBreak{}));
      acc = fold_operator(n.op, std::move(lower), std::move(it->upper), std::move(acc));
    }
    // A fold ranks with sums at level 6, so as a factor, at 7, it is parenthesised and doesn't
    // swallow what follows it.
    return parens_above(p, 6, std::move(acc));
  }

  // Refers to the environment of the render_expr_to_latex call that made this Renderer, so the
  // object must not outlive that call.
  const ConversionEnv& env_;
};

// Turns a nearly used-up stack into an InternalError while there is still room to throw it,
// instead of letting the recursion overflow.
void check_stack() {
  if (stack_nearly_exhausted(kRecursionStackReserve)) {
    throw InternalError("expression too deeply nested to render as LaTeX");
  }
}

}  // namespace render_expr_detail

using render_expr_detail::Renderer;

ast::LaTeX render_expr_to_latex(const LExprB& e, sarvik_ast::ConversionEnv env, std::uint64_t precedence) {
  // Runs for every node, since each recursive step passes through here, and before the node does
  // any work.
  render_expr_detail::check_stack();
  return Renderer(env).node(e, precedence);
}

ast::LaTeX render_expr_latex_optimized(const LExprB& e, sarvik_ast::ConversionEnv env, std::uint64_t precedence) {
  // When the simplifier gives no result, the expression is rendered as it stands. Simplification
  // covers the whole expression once; the recursion then uses the plain renderer, though
  // conditions inside it are optimized again on their own.
  if (auto simplified = sarvik_ast::egraph_simplifier().optimize_membership(true, e, std::nullopt)) {
    return render_expr_to_latex(*simplified, std::move(env), precedence);
  }
  return render_expr_to_latex(e, std::move(env), precedence);
}

// Picks the form by alternative: Let as an equation, BelongTo as a membership, and otherwise
// SuchThat as its bare condition. env is copied into each call and not moved, because both sides
// need it.
ast::LaTeX render_condition_latex(const LConditionB& c, sarvik_ast::ConversionEnv env) {
  using namespace render_expr_detail;
  if (const auto* let = std::get_if<cond::Let<B>>(&c.v)) {
    return cat(render_expr_latex_optimized(let->lhs, env, 0), text("="), render_expr_latex_optimized(let->rhs, env, 0));
  }
  if (const auto* in = std::get_if<cond::BelongTo<B>>(&c.v)) {
    L set = render_expr_latex_optimized(in->set, env, 0);
    // A natural number used as a set is spelled out as its range: membership in n reads \in
    // \left\{0,\ldots ,n-1\right\}.
    if (in->ext == ast::SetKind::Natural) set = natural_range(std::move(set));
    return cat(render_expr_latex_optimized(in->element, env, 0), L::in(), std::move(set));
  }
  return render_expr_latex_optimized(std::get<cond::SuchThat<B>>(c.v).condition, env, 0);
}

ast::LaTeX latex_name_lookup(const sarvik_ast::Variable& v, const sarvik_ast::ConversionEnv& env) {
  using namespace render_expr_detail;
  L base = [&]() -> L {
    if (const L* custom = env.names().custom_latex(v.name)) return *custom;
    // A name taken from custom LaTeX is LaTeX already.
    if (env.is_raw_name(v.name)) return raw(v.name.str());
    return text(v.name.str());
  }();
  // Suffix 0 marks the plain name. A higher one is added as a subscript, custom LaTeX included: x
  // with suffix 2 prints as x_{2}, which keeps variables of the same name apart.
  if (v.suffix == 0) return base;
  return L::subscript(std::move(base), text(std::to_string(v.suffix)));
}

}  // namespace corvane::latex
