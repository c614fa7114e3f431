// Action lowering over both name forms: the order of the core actions,
// the constructor-union rewrite and when it is skipped, fresh names, the
// binding errors, and a deep call chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/front_end/action_lowering.h"
#include "sarvik/front_end/call_resolution.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/tests/core_text.h"
#include "sarvik/tests/front_end_test_host.h"
#include "support/tests/deep_depth.h"

namespace action_lowering_test {

using core_text::core_text;
using sarvik::Span;

// Each row of actions is built twice from the same text, once with plain string names and once
// with resolved calls and variables, and both are lowered. The two outcomes are compared as text,
// so one expected string checks both forms.
class Lowering : public ::testing::Test {
 protected:
  Lowering() {
    // Math has to be added before it can be looked up for the signatures below.
    EXPECT_TRUE(host_.add_arcsort(std::make_shared<sarvik::EqSort>("Math"), Span()).ok());
    auto math = host_.sort("Math");
    auto& funcs = host_.type_info().func_types();
    // C and g are constructors and f is a custom function with the same signature, so any
    // difference between their lowerings comes from the subtype alone.
    funcs.emplace("C", sarvik::FuncType{"C", sarvik::DeclSubtype::Constructor, {math}, math});
    funcs.emplace("f", sarvik::FuncType{"f", sarvik::DeclSubtype::Custom, {math}, math});
    funcs.emplace("g", sarvik::FuncType{"g", sarvik::DeclSubtype::Constructor, {math}, math});
    // A name known only as a global: it is in neither set of bound variables, yet must not be
    // reported as unbound.
    host_.type_info().global_sorts().emplace("$m", math);
  }

  sarvik::Expr plain(std::string_view text) {
    sarvik::Parser parser;
    return parser.parse_expr_from_text(std::nullopt, text).value();
  }

  // Every variable of sort Math, "+" the i64 primitive.
  sarvik::ResolvedExpr resolved(const sarvik::Expr& e) {
    auto math = host_.sort("Math");
    if (e.is_lit()) return sarvik::ResolvedExpr::lit(e.span(), e.as_lit().lit);
    // The global flag is false even for $m, so the "global $m" expected of the resolved form
    // cannot come from this flag.
    if (e.is_var()) return sarvik::ResolvedExpr::var(e.span(), {e.as_var().var, math, false});
    std::vector<sarvik::ResolvedExpr> args;
    for (const auto& arg : e.as_call().args) args.push_back(resolved(arg));
    const auto& head = e.as_call().head;
    auto i64 = host_.sort("i64");
    // "+" is resolved by its sorts, here two i64 inputs and an i64 output. Any other head must be
    // one of the functions the fixture declares, since the lookup is dereferenced directly.
    sarvik::ResolvedCall call = head == "+" ? sarvik::resolve_call("+", {i64, i64, i64}, host_.type_info())
                                            : sarvik::ResolvedCall::func(*host_.type_info().get_func_type(head));
    return sarvik::ResolvedExpr::call(e.span(), std::move(call), std::move(args));
  }

  // An action from its head word and operand texts.
  template <class H, class V, class Convert>
  sarvik::GenericAction<H, V> action(const std::string& kind, std::vector<std::string> operands, Convert convert) {
    using A = sarvik::GenericAction<H, V>;
    if (kind == "union") return A(typename A::UnionNode{Span(), convert(plain(operands[0])), convert(plain(operands[1]))});
    if (kind == "expr") return A(typename A::ExprNode{Span(), convert(plain(operands[0]))});
    if (kind == "set") {
      // The target is parsed as one call and then taken apart into head and arguments, so the
      // first operand of a set must be a call.
      auto target = convert(plain(operands[0]));
      const auto& call = target.as_call();
      return A(typename A::SetNode{Span(), call.head, call.args, convert(plain(operands[1]))});
    }
    // let: the variable as its own expression gives the name form.
    auto var = convert(plain(operands[0])).as_var().var;
    // Only a let gets a real position, which is why the errors for a name defined twice begin with
    // "At 1:1 of t".
    return A(typename A::LetNode{Span::code_at("t", 1, 1), var, convert(plain(operands[1]))});
  }

  using Row = std::vector<std::pair<std::string, std::vector<std::string>>>;

  // The core actions of both forms, which must agree, or the error.
  std::string lower(const Row& actions, bool unions_as_sets = true) {
    std::vector<sarvik::Action> plain_actions;
    std::vector<sarvik::ResolvedAction> resolved_actions;
    for (const auto& [kind, operands] : actions) {
      // The plain form needs no conversion, so the parsed expression is passed through as it is.
      plain_actions.push_back(action<std::string, std::string>(kind, operands, [](sarvik::Expr e) { return e; }));
      resolved_actions.push_back(
          action<sarvik::ResolvedCall, sarvik::ResolvedVar>(kind, operands, [&](const sarvik::Expr& e) { return resolved(e); }));
    }
    auto math = host_.sort("Math");
    // Both forms start with x and y bound, so rows may use them freely, and a let of x is a second
    // definition.
    tsl::ordered_set<std::string> plain_bound{"x", "y"};
    // Each form has its own generator. With a shared one the second lowering would continue the
    // first one's count, and the fresh names could not agree.
    sarvik::SymbolGen plain_gen;
    sarvik::LoweringContext<std::string, std::string> plain_ctx{host_.type_info(), plain_bound, plain_gen,
                                                                unions_as_sets};
    auto from_plain = sarvik::to_core_actions(plain_actions, plain_ctx);
    sarvik::ResolvedVarSet resolved_bound{{"x", math, false}, {"y", math, false}};
    sarvik::SymbolGen resolved_gen;
    sarvik::LoweringContext<sarvik::ResolvedCall, sarvik::ResolvedVar> resolved_ctx{
        host_.type_info(), resolved_bound, resolved_gen, unions_as_sets};
    auto from_resolved = sarvik::to_core_actions(resolved_actions, resolved_ctx);
    // Success and failure both become text, so a row can expect either core actions or an error
    // message.
    std::string a = from_plain.ok() ? core_text(from_plain.value().core) : from_plain.error().to_string();
    std::string b = from_resolved.ok() ? core_text(from_resolved.value().core) : from_resolved.error().to_string();
    EXPECT_EQ(a, b) << "the two name forms disagree";
    // The plain form's text stands for both, because any disagreement has already been recorded as
    // a failure.
    return a;
  }

  front_end_test_host::TestHost host_;
};

// Expected texts show the order of lowering: in (f (g x)) the inner call is bound first as @g,
// then @f is bound to f of @g, and the let names @f last.
TEST_F(Lowering, CoreActions) {
  struct Case {
    Row actions;
    bool unions_as_sets;
    const char* want;
  };
  // The rewrite needs exactly one constructor call facing a variable in these rows: (C y) on
  // either side of x becomes a Set with x as its value. Two constructor calls, a custom function,
  // a primitive, or unions_as_sets being false leave a Let for each call followed by a Union.
  const Case cases[] = {
      {{{"union", {"x", "(C y)"}}}, true, "Set(C, [y], x) "},
      {{{"union", {"(C y)", "x"}}}, true, "Set(C, [y], x) "},
      {{{"union", {"(C y)", "(C x)"}}}, true, "Let(@C, C, [y]) Let(@C1, C, [x]) Union(@C, @C1) "},
      {{{"union", {"x", "(f y)"}}}, true, "Let(@f, f, [y]) Union(x, @f) "},
      {{{"union", {"x", "(+ 1 2)"}}}, true, "Let(@+, +, [1, 2]) Union(x, @+) "},
      {{{"union", {"x", "(C y)"}}}, false, "Let(@C, C, [y]) Union(x, @C) "},
      {{{"let", {"z", "(f (g x))"}}}, true, "Let(@g, g, [x]) Let(@f, f, [@g]) LetTerm(z, @f) "},
      // The set's own fresh name shifts the next call's count.
      {{{"set", {"(f x)", "y"}}, {"expr", {"(f $m)"}}}, true, "Set(f, [x], y) Let(@f1, f, [global $m]) "},
      {{{"let", {"a", "x"}}, {"let", {"a", "y"}}}, true, "At 1:1 of t\nVariable a was already defined"},
      {{{"let", {"x", "1"}}}, true, "At 1:1 of t\nVariable x was already defined"},
      {{{"let", {"a", "a"}}}, true, "In 1:1-1: a\nUnbound symbol a"},
      // A name bound by its own let only after its expression.
      {{{"let", {"a", "(f x)"}}, {"expr", {"(f a)"}}}, true, "Let(@f, f, [x]) LetTerm(a, @f) Let(@f1, f, [a]) "},
  };
  for (const Case& c : cases) EXPECT_EQ(lower(c.actions, c.unions_as_sets), c.want);
}

// Checks that lowering copes with nesting as deep as the configured test depth.
TEST_F(Lowering, ADeepCallChainCompletes) {
  const int depth = corvane::testing::deep_test_depth();
  auto math = host_.sort("Math");
  sarvik::FuncType f = *host_.type_info().get_func_type("f");
  sarvik::ResolvedExpr e = sarvik::ResolvedExpr::var(Span(), {"x", math, false});
  // Wraps the expression from the inside out, moving the previous one in as the only argument, so
  // building the chain needs neither recursion nor copies of it.
  for (int i = 0; i < depth; ++i) {
    std::vector<sarvik::ResolvedExpr> args;
    args.push_back(std::move(e));
    e = sarvik::ResolvedExpr::call(Span(), sarvik::ResolvedCall::func(f), std::move(args));
  }
  sarvik::ResolvedVarSet bound{{"x", math, false}};
  // Only the resolved form is lowered here, so the host's own generator will do and there is no
  // second set of names to match.
  sarvik::LoweringContext<sarvik::ResolvedCall, sarvik::ResolvedVar> ctx{host_.type_info(), bound,
                                                                          host_.symbol_gen(), true};
  std::vector<sarvik::CoreAction> core;
  auto annotated = sarvik::lower_into(e, ctx, core);
  // Stops the test on an error, since the checks below read the value.
  ASSERT_TRUE(annotated.ok());
  // Each call adds one core action and the variable adds none, while the annotated tree keeps the
  // variable as its innermost level: three calls would give 3 actions and depth 4.
  EXPECT_EQ(core.size(), static_cast<std::size_t>(depth));
  EXPECT_EQ(annotated.value().depth(), static_cast<std::size_t>(depth) + 1);
}

}  // namespace action_lowering_test
