// Rule lowering: canonical bodies from equalities and repeated atoms, the
// bindings the substitutions leave, and whole rules from text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/front_end/call_resolution.h"
#include "sarvik/front_end/desugar.h"
#include "sarvik/front_end/rule_lowering.h"
#include "sarvik/front_end/rule_typecheck.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/tests/core_text.h"
#include "sarvik/tests/front_end_test_host.h"
#include "support/tests/deep_depth.h"

namespace rule_lowering_test {

using sarvik::AtomTerm;
using sarvik::Literal;
using sarvik::Span;

// GoogleTest builds a new fixture object for each test, so declarations and drawn names never pass
// from one test to another. Within a test the rows share the one host.
class RuleLowering : public ::testing::Test {
 protected:
  // "Math" has to be added before it is looked up for the signature of Add. The check is EXPECT
  // because ASSERT macros return from the function, which a constructor does not allow.
  RuleLowering() {
    EXPECT_TRUE(host_.add_arcsort(std::make_shared<sarvik::EqSort>("Math"), Span()).ok());
    auto math = host_.sort("Math");
    auto& funcs = host_.type_info().func_types();
    funcs.emplace("Add", sarvik::FuncType{"Add", sarvik::DeclSubtype::Constructor, {math, math}, math});
    funcs.emplace("f", sarvik::FuncType{"f", sarvik::DeclSubtype::Custom, {host_.sort("i64")}, host_.sort("i64")});
  }

  AtomTerm v(const char* name, const char* sort = "i64") {
    return AtomTerm::var(Span(), {name, host_.sort(sort), false});
  }
  static AtomTerm lit(Literal l) { return AtomTerm::literal(Span(), std::move(l)); }
  // An equality holds just its two sides, while the atoms from call() carry the result as their
  // last argument: call("f", {x, y}) stands for f(x) = y.
  static sarvik::ResolvedAtom eq(AtomTerm a, AtomTerm b) { return {Span(), sarvik::EqHead{}, {std::move(a), std::move(b)}}; }
  sarvik::ResolvedAtom call(const char* head, std::vector<AtomTerm> args) {
    std::vector<sarvik::SortPtr> sorts;
    // The result's sort is collected too, so f on x and y is resolved from i64, i64. This must
    // happen before args is moved into the atom.
    for (const auto& a : args) sorts.push_back(sarvik::atom_term_sort(host_.type_info(), a));
    return {Span(), sarvik::resolve_call(head, sorts, host_.type_info()), std::move(args)};
  }

  // The first "+" entry, specialised at f64 whatever it was registered at.
  sarvik::ResolvedAtom plus_at_f64(std::vector<AtomTerm> args) {
    auto f64 = host_.sort("f64");
    // Built by hand because calls compare by primitive entry and not by sorts. The row using this
    // needs the i64 "+" to resolve to this same first entry, or the two atoms would not merge.
    sarvik::SpecializedPrimitive prim{host_.type_info().get_prims("+")->front(), {f64, f64}, f64};
    return {Span(), sarvik::ResolvedCall::primitive(std::move(prim)), std::move(args)};
  }

  // The head starts empty, so whatever prints after the bar is a binding left by a substitution.
  // Each atom prints with a trailing space, hence "| " for an empty rule.
  std::string canonical(std::vector<sarvik::ResolvedAtom> atoms) {
    const auto& value_eq = host_.type_info().get_prims("value-eq")->front();
    sarvik::CoreRule rule{Span(), {std::move(atoms)}, {}};
    rule = sarvik::merge_same_input_atoms(sarvik::canonicalize(std::move(rule), value_eq, host_.type_info()), value_eq,
                                          host_.type_info());
    return core_text::atoms_text(rule.body.atoms) + "| " + core_text::core_text(rule.head);
  }

  // Parse, desugar, check and lower one rule.
  std::string lower(std::string_view text) {
    auto rule = front_end_test_host::desugared_rule(host_, text);
    auto checked = sarvik::typecheck_rule(host_.type_info(), rule, host_.symbol_gen());
    // Errors come back as text, so a row can expect a failure from checking or from lowering in
    // the same column as a result.
    if (!checked.ok()) return checked.error().to_string();
    auto lowered = sarvik::lower_rule(checked.value(), host_.type_info(), host_.symbol_gen(), true);
    if (!lowered.ok()) return lowered.error().to_string();
    return core_text::atoms_text(lowered.value().body.atoms) + "| " + core_text::core_text(lowered.value().head);
  }

  front_end_test_host::TestHost host_;
};

TEST_F(RuleLowering, Canonicalisation) {
  auto i = [](std::int64_t n) { return lit(Literal::integer(n)); };
  auto s = [](const char* t) { return lit(Literal::string(t)); };
  struct Row {
    std::string got;
    const char* want;
  };
  // In the first row x becomes 3, which turns x = 4 into 3 = 4; neither side is a variable, so it
  // stays as a value-eq atom with the unit result (). In the third row b is bound before a, since
  // a's binding reads b.
  const Row rows[] = {
      {canonical({eq(v("x"), i(3)), eq(v("x"), i(4))}), "value-eq(3, 4, ()) | LetTerm(x, 3) "},
      {canonical({eq(i(3), v("x")), call("f", {v("x"), v("y")})}), "f(3, y) | LetTerm(x, 3) "},
      {canonical({eq(v("a"), v("b")), eq(v("b"), v("c"))}), "| LetTerm(b, c) LetTerm(a, b) "},
      {canonical({call("f", {v("x"), v("y")}), call("f", {v("x"), v("z")})}), "f(x, z) | LetTerm(y, z) "},
      {canonical({call("f", {v("x"), i(1)}), call("f", {v("x"), i(2)})}), "f(x, 1) value-eq(1, 2, ()) | "},
      {canonical({call("f", {v("x"), v("y")}), call("f", {v("x"), v("y")})}), "f(x, y) | "},
      {canonical({eq(i(3), i(3)), eq(s("a"), s("b"))}), "value-eq(\"a\", \"b\", ()) | "},
      // One primitive at two sorts is one key.
      {canonical({call("+", {v("a"), v("b"), v("r")}), plus_at_f64({v("a"), v("b"), v("q", "f64")})}),
       "+(a, b, q) | LetTerm(r, q) "},
      {canonical({}), "| "},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.want);
  auto value_eq_inputs = [&] {
    const auto& value_eq = host_.type_info().get_prims("value-eq")->front();
    sarvik::CoreRule rule{Span(), {{eq(s("a"), s("b"))}}, {}};
    rule = sarvik::canonicalize(std::move(rule), value_eq, host_.type_info());
    // Taking atom 0 needs two different literals: equal ones, like 3 = 3 above, leave no atom.
    // std::get throws if the head is still an equality.
    const auto& prim = std::get<sarvik::ResolvedCall>(rule.body.atoms[0].head).as_primitive();
    return prim.input[0]->name() + " " + prim.input[1]->name() + " " + prim.output->name();
  };
  EXPECT_EQ(value_eq_inputs(), "String String Unit");
}

TEST_F(RuleLowering, Rules) {
  struct Row {
    const char* text;
    const char* want;
  };
  // The numbers in @f2, @Add2 and @+1 depend on earlier draws from the generator the rows share,
  // so a new row calling the same function can shift them. The first row passes type checking and
  // fails in lowering, as a comparison does not bind x.
  const Row rows[] = {
      {"(rule ((< x 3)) ())", "In 1:1-19: (rule ((< x 3)) ())\nVariable x is ungrounded"},
      // The equality's first side is the variable substituted away.
      {"(rule ((= x (f 1))) ((set (f x) 2)))", "f(1, @f2) | LetTerm(x, @f2) Set(f, [x], 2) "},
      // A union of a variable with a constructor call becomes a set.
      {"(rule ((= e (Add a b))) ((union e (Add b a))))", "Add(a, b, @Add2) | LetTerm(e, @Add2) Set(Add, [b, a], e) "},
      // The binding made last stands first.
      {"(rule ((= x 1) (= y x)) ((set (f y) x)))", "| LetTerm(y, 1) LetTerm(x, 1) Set(f, [y], x) "},
      {"(rule () ((let z (+ 1 2))))", "| Let(@+1, +, [1, 2]) LetTerm(z, @+1) "},
  };
  for (const Row& row : rows) EXPECT_EQ(lower(row.text), row.want) << row.text;
}

}  // namespace rule_lowering_test

namespace rule_lowering_test {

TEST_F(RuleLowering, ADeepFactLowers) {
  const int depth = corvane::testing::deep_test_depth();
  sarvik::FuncType f = *host_.type_info().get_func_type("f");
  // Built from the inside out and already resolved, so neither the parser nor the type checker
  // runs. Each turn moves the expression so far into the next call, giving f(f(1)) after two
  // turns.
  sarvik::ResolvedExpr e = sarvik::ResolvedExpr::lit(Span(), Literal::integer(1));
  for (int i = 0; i < depth; ++i) {
    std::vector<sarvik::ResolvedExpr> args;
    args.push_back(std::move(e));
    e = sarvik::ResolvedExpr::call(Span(), sarvik::ResolvedCall::func(f), std::move(args));
  }
  sarvik::ResolvedCommand::Rule rule{Span(), {}, {sarvik::ResolvedFact::fact(std::move(e))}, "deep", ""};
  auto lowered = sarvik::lower_rule(rule, host_.type_info(), host_.symbol_gen(), true);
  ASSERT_TRUE(lowered.ok());
  // Each call becomes one atom and the literal none: f(f(f(1))) gives three, each inner result
  // feeding the next call.
  EXPECT_EQ(lowered.value().body.atoms.size(), static_cast<std::size_t>(depth));
}

}  // namespace rule_lowering_test
