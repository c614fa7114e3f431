// The bound-analysis rules, in the order the engine receives them.
#include "corvane_constraint_detection/analysis/bound_analysis_rules.h"

#include <string>
#include <utility>
#include <vector>

#include "corvane_constraint_detection/patterns/rule_patterns.h"
#include "corvane_sarvik/node_patterns.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "sarvik/driver/prelude.h"

namespace corvane::detection {

namespace bound_rules {
namespace {

namespace st = sarvik_typing;
using sarvik::Action;
using sarvik::Expr;
using sarvik::Fact;
using sarvik_ast::MathBinOp;

// Builds a table of inference rules over interval bounds and ordering facts, then hands it to the
// engine. Small helpers wrap the engine's term, fact and action constructors, so each rule reads
// as a name, its facts and its actions. Rules share state through the tables `lower_bound` and
// `upper_bound`, the `have` facts and the sign relations: one rule's action can satisfy another's
// facts. The declaring function sets up the rule set and both bound functions first, since the
// rules refer to them by name.
constexpr const char* kBoundAnalysis = "BOUND_ANALYSIS";

// One row of the table. The name is a borrowed pointer, here to string literals, so it stays valid
// when the row is moved.
struct BoundRule {
  const char* name;
  std::vector<Fact> facts;
  std::vector<Action> actions;
};

// Variables are matched by name within a rule: a name used in a fact and again in an action stands
// for the same term, so the spelling must agree across helpers.
Expr v(const char* name) { return st::var(name); }
Symbol s(const char* name) { return Symbol::intern(name); }

Expr lower_of(Expr e) { return st::call("lower_bound", {std::move(e)}); }
Expr upper_of(Expr e) { return st::call("upper_bound", {std::move(e)}); }
Expr scalar_of(Expr payload) { return sarvik_conversion::scalar_expr(std::move(payload)); }
Expr compare(Expr l, MathBinOp op, Expr r) { return sarvik_conversion::bin_pattern(op, std::move(l), std::move(r)); }
Expr leq(Expr l, Expr r) { return compare(std::move(l), MathBinOp::Leq, std::move(r)); }
Expr lt(Expr l, Expr r) { return compare(std::move(l), MathBinOp::Lt, std::move(r)); }
Expr f64(std::string op, Expr a, Expr b) { return st::call(std::move(op), {std::move(a), std::move(b)}); }
Expr zero() { return sarvik::prelude::float_lit(0.0); }

Fact have(Expr c) { return st::fact(st::call("have", {std::move(c)})); }
// Puts a primitive comparison on the matching side of a rule. It restricts matches and adds
// nothing to `have`.
Fact holds(std::string primitive, Expr a, Expr b) {
  return st::fact(st::call(std::move(primitive), {std::move(a), std::move(b)}));
}
Fact in(const char* relation, Expr e) { return st::fact(st::call(relation, {std::move(e)})); }
Fact scalar_typed(const char* x) { return in("is_scalar", st::call("type_of", {v(x)})); }
Fact bound_is(const char* value, Expr bound) { return st::eq(v(value), std::move(bound)); }

// The action counterpart of `have` above: that one requires the comparison, this one adds it.
Action state(Expr c) { return st::insert(st::call("have", {std::move(c)})); }
Action mark(const char* relation, const char* e) { return st::insert(st::call(relation, {v(e)})); }
// The value goes through the function's merge, so a looser bound set later does not replace a
// tighter one.
Action set_lower(const char* e, Expr value) { return st::set("lower_bound", {v(e)}, std::move(value)); }
Action set_upper(const char* e, Expr value) { return st::set("upper_bound", {v(e)}, std::move(value)); }

// The facts of a binary operation of scalar operands l and r, t the node.
std::vector<Fact> scalar_operands(Expr node) {
  // Fixes the names l, r and t; rules built on this must use those names in their added facts and
  // actions.
  std::vector<Fact> facts;
  facts.push_back(scalar_typed("l"));
  facts.push_back(scalar_typed("r"));
  facts.push_back(st::eq(v("t"), std::move(node)));
  return facts;
}

// A rule whose facts start with `front` and go on with `rest`.
std::vector<Fact> then(std::vector<Fact> front, std::vector<Fact> rest) {
  // Appending keeps the facts in written order, with `front` first.
  for (Fact& f : rest) front.push_back(std::move(f));
  return front;
}

// The min (or max) of the four products of the operands' bounds, the first
// two grouped and the last two.
Expr product_extreme(const char* op) {
  // The lambda only builds the product term; lb_l, ub_l, lb_r and ub_r must be bound by the facts
  // of the rule that uses it.
  auto product = [](const char* a, const char* b) { return f64("*", v(a), v(b)); };
  // All four corners are needed because signs can flip the order. For l in [-2, 3] and r in [-5,
  // 4] the products are 10, -8, -15 and 12, so min gives -15 and max gives 12.
  return f64(op, f64(op, product("lb_l", "lb_r"), product("lb_l", "ub_r")),
             f64(op, product("ub_l", "lb_r"), product("ub_l", "ub_r")));
}

// Constants, reflexivity, transitivity and the conversions between bounds
// and ordering facts.
std::vector<BoundRule> ordering_rules() {
  std::vector<BoundRule> rules;
  // A constant is its own lower and upper bound: 3 gets the interval [3, 3], which seeds the
  // arithmetic rules below.
  rules.push_back({"constant-bounds", {st::eq(v("t"), scalar_of(v("a")))},
                   {set_lower("t", v("a")), set_upper("t", v("a"))}});
  rules.push_back({"reflexivity", {scalar_typed("t")}, {state(leq(v("t"), v("t")))}});
  rules.push_back({"leq-leq-trans", {have(leq(v("a"), v("b"))), have(leq(v("b"), v("c")))},
                   {state(leq(v("a"), v("c")))}});
  // This rule and the next turn table entries into `have` facts, and the two after them turn such
  // facts back into entries. Going round once returns the same number, which the max or min merge
  // leaves unchanged.
  rules.push_back({"leq-of-lb", {bound_is("lb", lower_of(v("a")))}, {state(leq(scalar_of(v("lb")), v("a")))}});
  rules.push_back({"leq-of-ub", {bound_is("ub", upper_of(v("a")))}, {state(leq(v("a"), scalar_of(v("ub"))))}});
  rules.push_back({"ub-of-leq", {have(leq(v("a"), scalar_of(v("ub"))))}, {set_upper("a", v("ub"))}});
  rules.push_back({"lb-of-leq", {have(leq(scalar_of(v("lb")), v("a")))}, {set_lower("a", v("lb"))}});
  // Orders two terms by their intervals alone: a in [1, 3] and b in [4, 9] gives a <= b because 3
  // <= 4. Touching intervals also qualify.
  rules.push_back({"leq-of-ub-le-lb",
                   {scalar_typed("a"), scalar_typed("b"), holds("<=", upper_of(v("a")), lower_of(v("b")))},
                   {state(leq(v("a"), v("b")))}});
  // One strict step is enough to make the conclusion strict, so this rule and the next cover the
  // strict step coming first or second.
  rules.push_back({"lt-leq-trans",
                   {scalar_typed("a"), scalar_typed("b"), scalar_typed("c"), have(lt(v("a"), v("b"))),
                    have(leq(v("b"), v("c")))},
                   {state(lt(v("a"), v("c")))}});
  rules.push_back({"leq-lt-trans",
                   {scalar_typed("a"), scalar_typed("b"), scalar_typed("c"), have(leq(v("a"), v("b"))),
                    have(lt(v("b"), v("c")))},
                   {state(lt(v("a"), v("c")))}});
  // Lets strict facts reach the rules that match only Leq. From x < 5 follows x <= 5, and then an
  // upper bound of 5 for x.
  rules.push_back({"lt-to-leq", {scalar_typed("a"), scalar_typed("b"), have(lt(v("a"), v("b")))},
                   {state(leq(v("a"), v("b")))}});
  // Compares the payloads directly and also states the mirrored form: 2 and 5 give 2 <= 5 and 5 >=
  // 2. Equal constants match here but not in the strict rule below.
  rules.push_back({"leq-of-scalars",
                   {st::eq(v("a"), scalar_of(v("x"))), st::eq(v("b"), scalar_of(v("y"))),
                    holds("float-<=", v("x"), v("y"))},
                   {state(leq(v("a"), v("b"))), state(compare(v("b"), MathBinOp::Geq, v("a")))}});
  rules.push_back({"lt-of-scalars",
                   {st::eq(v("a"), scalar_of(v("x"))), st::eq(v("b"), scalar_of(v("y"))),
                    holds("float-<", v("x"), v("y"))},
                   {state(lt(v("a"), v("b"))), state(compare(v("b"), MathBinOp::Gt, v("a")))}});
  return rules;
}

// Signs, equality, thinning along at-most facts and interval arithmetic.
std::vector<BoundRule> sign_and_arithmetic_rules() {
  std::vector<BoundRule> rules;
  // A zero constant matches none of the three constant sign rules.
  rules.push_back({"nonzer-const", {st::eq(v("t"), scalar_of(v("a"))), holds("float-!=", v("a"), zero())},
                   {mark("non_zero", "t")}});
  rules.push_back({"negative-const", {st::eq(v("t"), scalar_of(v("a"))), holds("float-<", v("a"), zero())},
                   {mark("negative", "t")}});
  rules.push_back({"positive-const", {st::eq(v("t"), scalar_of(v("a"))), holds("float->", v("a"), zero())},
                   {mark("positive", "t")}});
  rules.push_back({"positive-nonzero", {in("positive", v("t"))}, {mark("non_zero", "t")}});
  rules.push_back({"negative-nonzero", {in("negative", v("t"))}, {mark("non_zero", "t")}});
  // The comparison is strict, so a lower bound of exactly 0 does not mark the term positive; the
  // same holds for an upper bound of 0 in the next rule.
  rules.push_back({"lb-to-positive", {holds("float-<", zero(), lower_of(v("t")))}, {mark("positive", "t")}});
  rules.push_back({"ub-to-negative", {holds("float->", zero(), upper_of(v("t")))}, {mark("negative", "t")}});
  rules.push_back({"unifies-to-eql", {scalar_typed("l")}, {state(compare(v("l"), MathBinOp::Eql, v("l")))}});
  // Anything at most r is also at most r's upper bound. If r has 7, l gets 7, unless l already has
  // a smaller one, which the min merge keeps.
  rules.push_back({"ub-thinning-leq",
                   {scalar_typed("l"), scalar_typed("r"), have(leq(v("l"), v("r"))), bound_is("ub", upper_of(v("r")))},
                   {set_upper("l", v("ub"))}});
  rules.push_back({"lb-thinning-leq",
                   {scalar_typed("l"), scalar_typed("r"), have(leq(v("l"), v("r"))), bound_is("lb", lower_of(v("l")))},
                   {set_lower("r", v("lb"))}});
  // A lambda rather than a shared vector, since `then` consumes its arguments and two rules need
  // these facts.
  auto negation = [] {
    std::vector<Fact> facts;
    facts.push_back(scalar_typed("l"));
    facts.push_back(st::eq(v("t"), neg_pattern(v("l"))));
    return facts;
  };
  // Negation swaps the ends: l in [2, 5] gives t in [-5, -2], so the upper bound comes from l's
  // lower one.
  rules.push_back({"ub-of-neg", then(negation(), {bound_is("lb", lower_of(v("l")))}),
                   {set_upper("t", st::call("neg", {v("lb")}))}});
  rules.push_back({"lb-of-neg", then(negation(), {bound_is("ub", upper_of(v("l")))}),
                   {set_lower("t", st::call("neg", {v("ub")}))}});
  auto add = [] { return scalar_operands(expr_add_var_pattern(v("l"), s("r"))); };
  auto sub = [] { return scalar_operands(expr_sub_var_pattern(v("l"), s("r"))); };
  rules.push_back({"lb-of-add", then(add(), {bound_is("lb_l", lower_of(v("l"))), bound_is("lb_r", lower_of(v("r")))}),
                   {set_lower("t", f64("+", v("lb_l"), v("lb_r")))}});
  rules.push_back({"ub-of-add", then(add(), {bound_is("ub_l", upper_of(v("l"))), bound_is("ub_r", upper_of(v("r")))}),
                   {set_upper("t", f64("+", v("ub_l"), v("ub_r")))}});
  // Subtraction pairs opposite ends: for l in [1, 2] and r in [10, 20] the lower bound is 1 - 20 =
  // -19 and the upper is 2 - 10 = -8.
  rules.push_back({"lb-of-sub", then(sub(), {bound_is("lb_l", lower_of(v("l"))), bound_is("ub_r", upper_of(v("r")))}),
                   {set_lower("t", f64("-", v("lb_l"), v("ub_r")))}});
  rules.push_back({"ub-of-sub", then(sub(), {bound_is("ub_l", upper_of(v("l"))), bound_is("lb_r", lower_of(v("r")))}),
                   {set_upper("t", f64("-", v("ub_l"), v("lb_r")))}});
  // Needs all four operand bounds, even to set one side, because either extreme may come from any
  // corner.
  rules.push_back({"bounds-of-mul",
                   then(scalar_operands(expr_mul_var_pattern(v("l"), s("r"))),
                        {bound_is("lb_l", lower_of(v("l"))), bound_is("ub_l", upper_of(v("l"))),
                         bound_is("lb_r", lower_of(v("r"))), bound_is("ub_r", upper_of(v("r")))}),
                   {set_lower("t", product_extreme("min")), set_upper("t", product_extreme("max"))}});
  return rules;
}

}  // namespace
}  // namespace bound_rules

sarvik_conversion::DeclareResult declare_bound_analysis_rules(sarvik::EGraph& egraph) {
  using namespace bound_rules;
  CORVANE_TRY(st::run(egraph, st::ruleset(kBoundAnalysis)));
  // Merging with max keeps the tightest lower bound whatever order rules fire in: 2 then 5, or 5
  // then 2, both leave 5. The upper bound mirrors this with min.
  CORVANE_TRY(st::run(egraph, st::function("lower_bound", {"Expr"}, "f64", st::call("max", {v("old"), v("new")}))));
  CORVANE_TRY(st::run(egraph, st::function("upper_bound", {"Expr"}, "f64", st::call("min", {v("old"), v("new")}))));
  std::vector<BoundRule> rules = ordering_rules();
  for (BoundRule& rule : sign_and_arithmetic_rules()) rules.push_back(std::move(rule));
  for (BoundRule& rule : rules) {
    // Facts and actions are moved out, so a row can be declared only once.
    CORVANE_TRY(st::run(egraph, st::named_rule(rule.name, kBoundAnalysis, std::move(rule.facts),
                                               std::move(rule.actions))));
  }
  return corvane::Unit{};
}

}  // namespace corvane::detection
