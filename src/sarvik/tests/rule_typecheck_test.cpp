// Rule type checking on the shared host: the precedence of its errors,
// sorts shared between body and actions, and the lookup check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/front_end/desugar.h"
#include "sarvik/front_end/rule_typecheck.h"
#include "sarvik/front_end/variable_names.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/tests/front_end_test_host.h"

namespace rule_typecheck_test {

using sarvik::DeclSubtype;
using sarvik::FuncType;

class RuleCheck : public ::testing::Test {
 protected:
  RuleCheck() {
    auto i64 = host_.sort("i64");
    auto& funcs = host_.type_info().func_types();
    funcs.emplace("k", FuncType{"k", DeclSubtype::Custom, {i64}, i64});
    funcs.emplace("h", FuncType{"h", DeclSubtype::Custom, {i64}, i64});
    funcs.emplace("K", FuncType{"K", DeclSubtype::Constructor, {i64}, i64});
    funcs.emplace("r", FuncType{"r", DeclSubtype::Custom, {host_.sort("f64")}, i64});
    host_.type_info().global_sorts().emplace("k", i64);
  }

  // The rule's printed form after checking, or the error.
  std::string check(std::string_view text) {
    auto rule = front_end_test_host::desugared_rule(host_, text);
    auto checked = sarvik::typecheck_rule(host_.type_info(), rule, host_.symbol_gen());
    if (!checked.ok()) return checked.error().to_string();
    std::string out;
    for (const auto& fact : checked.value().body) out += fact.to_string() + " ";
    out += "=>";
    for (const auto& action : checked.value().head) out += " " + action.to_string();
    return out + " :name " + checked.value().name;
  }

  front_end_test_host::TestHost host_;
};

TEST_F(RuleCheck, Rules) {
  // "k" is also a global name here, so reading it passes; "h" reads fail.
  struct Row {
    const char* text;
    const char* want;
  };
  const Row rows[] = {
      {"(rule ((= x 1)) ((set (k x) (h x))) :name \"n\")",
       "In 1:29-33: (h x)\nValue lookup of non-constructor function function in rule is disallowed."},
      {"(rule ((= x 1)) ((set (h x) (k x))) :name \"n\")", "(= x 1) => (set (h x) (k x)) :name n"},
      {"(rule ((= x 1)) ((set (h x) (K (+ x 1)))) :name \"n\")", "(= x 1) => (set (h x) (K (+ x 1))) :name n"},
      // Inside a constructor's arguments; the set's own head is no read.
      {"(rule ((= x 1)) ((set (h x) (K (h x)))) :name \"n\")",
       "In 1:32-36: (h x)\nValue lookup of non-constructor function function in rule is disallowed."},
      // The body is examined before the actions.
      {"(rule ((nothing x)) ((let x 1)) :name \"n\")", "In 1:8-18: (nothing x)\nUnbound function nothing"},
      {"(rule ((= y (h x))) ((let x 1)) :name \"n\")", "In 1:22-30: (let x 1)\nVariable x was already defined"},
      // A body variable takes one sort across body and actions.
      {"(rule ((= y (h x))) ((set (h x) (r y))) :name \"n\")",
       "In 1:36-36: y\n Expect expression y to have type f64, but get type i64"},
      {"(rule ((= x 1)) ((union x 2)) :name \"n\")", "In 1:18-28: (union x 2)\nCannot union values of sort i64"},
      {"(rule ((< x 3)) () :name \"n\")", "(< x 3) => :name n"},
      {"(rule ((= x 1.5)) ((let z (+ x x))) :name \"n\")", "(= x 1.5) => (let z (+ x x)) :name n"},
  };
  for (const Row& row : rows) EXPECT_EQ(check(row.text), row.want) << row.text;
}

}  // namespace rule_typecheck_test

namespace rule_typecheck_test {

TEST_F(RuleCheck, ADeeplyNestedFact) {
  constexpr int depth = 100000;
  std::string text = "(rule (";
  for (int i = 0; i < depth; ++i) text += "(k ";
  text += "1";
  text.append(depth, ')');
  text += ") () :name \"deep\")";
  std::string checked = check(text);
  ASSERT_GE(checked.size(), 13u) << checked;
  EXPECT_EQ(checked.substr(checked.size() - 13), "=> :name deep");
}

}  // namespace rule_typecheck_test

namespace rule_typecheck_test {

TEST_F(RuleCheck, VariableNames) {
  host_.type_info().global_sorts().emplace("$g", host_.sort("i64"));
  auto names = [&](std::string_view text) {
    auto rule = front_end_test_host::desugared_rule(host_, text);
    auto checked = sarvik::typecheck_rule(host_.type_info(), rule, host_.symbol_gen()).value();
    auto result = sarvik::check_rule_variable_names(checked, host_);
    return result.ok() ? std::string("ok") : result.error().to_string();
  };
  host_.set_strict(true);
  struct Row {
    const char* text;
    const char* want;
  };
  const Row rows[] = {
      {"(rule ((= $y 1)) ())", "In 1:11-12: $y\nNon-global variable `$y` must not start with `$`."},
      {"(rule ((= x 1)) ((let $z x)))", "In 1:18-27: (let $z x)\nNon-global variable `$z` must not start with `$`."},
      // Body before actions.
      {"(rule ((= $y 1)) ((let $z $y)))", "In 1:11-12: $y\nNon-global variable `$y` must not start with `$`."},
      {"(rule ((= x $g)) ((set (h x) $g)))", "ok"},
  };
  for (const Row& row : rows) EXPECT_EQ(names(row.text), row.want) << row.text;
  EXPECT_TRUE(host_.warnings().empty());

  host_.set_strict(false);
  EXPECT_EQ(names("(rule ((= $y 1)) ((let $z $y)))"), "ok");
  EXPECT_EQ(names("(rule ((= $w 1)) ())"), "ok");
  EXPECT_EQ(host_.warnings().size(), 1u);
}

}  // namespace rule_typecheck_test

namespace rule_typecheck_test {

// Rules over declared functions are settled by one walk over signatures,
// the others by solving. Either road gives the same checked rule (sorts
// and global flags included), the same error, and leaves the generator
// drawing the same names next.
class RuleRoads : public ::testing::Test {
 protected:
  RuleRoads() {
    EXPECT_TRUE(host_.add_arcsort(std::make_shared<sarvik::EqSort>("Math"), sarvik::Span()).ok());
    auto math = host_.sort("Math");
    auto i64 = host_.sort("i64");
    auto& funcs = host_.type_info().func_types();
    funcs.emplace("C", FuncType{"C", DeclSubtype::Constructor, {math}, math});
    // Its fresh names collide with C's second and later ones.
    funcs.emplace("C1", FuncType{"C1", DeclSubtype::Constructor, {math}, math});
    funcs.emplace("N", FuncType{"N", DeclSubtype::Constructor, {i64}, math});
    funcs.emplace("P", FuncType{"P", DeclSubtype::Constructor, {math, math}, math});
    funcs.emplace("w", FuncType{"w", DeclSubtype::Custom, {math}, i64});
    host_.type_info().global_sorts().emplace("$m", math);
  }

  // The checked rule's debug form or the error, then the generator's next
  // names for every head.
  static std::string outcome(const corvane::Result<sarvik::ResolvedCommand::Rule, sarvik::TypeError>& checked,
                             sarvik::SymbolGen& gen) {
    std::string out;
    if (checked.ok()) {
      for (const auto& fact : checked.value().body) out += fact.debug_string() + "\n";
      for (const auto& action : checked.value().head) out += action.debug_string() + "\n";
    } else {
      out = checked.error().to_string() + "\n";
    }
    for (const char* hint : {"C", "C1", "N", "P", "w", "C", "C1"}) out += gen.fresh(hint) + " ";
    return out;
  }

  front_end_test_host::TestHost host_;
};

TEST_F(RuleRoads, SignatureWalkAgreesWithSolving) {
  const char* rules[] = {
      // Every kind of action over body variables; the body's names are
      // drawn before the arguments' (C1's first collides with C's second).
      "(rule ((= y (P (C1 x) (C (C x))))) ((let z (P y (N 1))) (set (w z) 3) (delete (w (C z))) (subsume (C z)) "
      "(union z (N 2)) (P z z) (panic \"p\")))",
      // A variable sorted by an equality, one side a call, a bound name or
      // a literal.
      "(rule ((C a) (= b a) (= (N 4) c)) ((union b c)))",
      "(rule ((= x 1)) ((let y (N x))))",
      // Both sides still unsorted: only solving can tell.
      "(rule ((= a b) (C a)) ((let d (C b))))",
      // Globals in the body and the actions.
      "(rule ((= x $m) (P x $m)) ((union x (C $m))))",
      // Variables nested in one call, and a query-less rule of lets.
      "(rule ((P x x)) ())",
      "(rule () ((let a (N 1)) (let b (P a (C1 a))) (let c (C (C b))) (union a c)))",
      // What the walk must leave to solving, each with its error.
      "(rule ((= x (N 1))) ((set (w x) 1.5)))",
      "(rule ((C x y)) ())",
      "(rule ((C x)) ((let z (C q))))",
      "(rule ((C x)) ((let x (C x))))",
      "(rule ((C x)) ((set (C x) x)))",
      "(rule ((= x (w (N 1)))) ((union x 2)))",
      "(rule ((= x (w (N 1)))) ((let y (w (N x)))))",
      "(rule ((= x (+ 1 2))) ((let y (N x))))",
      "(rule ((C x)) ((let $m (C x))))",
      "(rule ((nothing x)) ())",
  };
  for (const char* text : rules) {
    auto rule = front_end_test_host::desugared_rule(host_, text);
    sarvik::SymbolGen walked;
    sarvik::SymbolGen solved;
    std::string by_walk = outcome(sarvik::typecheck_rule(host_.type_info(), rule, walked), walked);
    std::string by_solving = outcome(sarvik::typecheck_rule_by_solving(host_.type_info(), rule, solved), solved);
    EXPECT_EQ(by_walk, by_solving) << text;
  }
}

}  // namespace rule_typecheck_test
