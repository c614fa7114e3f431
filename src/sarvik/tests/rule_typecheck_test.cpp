// Rule type checking on the shared host: the precedence of its errors,
// sorts shared between body and actions, and the lookup check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/front_end/desugar.h"
#include "sarvik/front_end/rule_signature_sorts.h"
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
  std::string check(std::string_view text, sarvik::RuleReads reads = sarvik::RuleReads::Constructors) {
    auto rule = front_end_test_host::desugared_rule(host_, text);
    auto checked = sarvik::typecheck_rule(host_.type_info(), rule, host_.symbol_gen(), reads);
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

// The term encoding's own rules read proofs in their actions: allowed, a
// read checks as any call, on the signature walk's road and the solver's,
// and other errors stay.
TEST_F(RuleCheck, ActionsThatMayReadFunctions) {
  struct Row {
    const char* text;
    const char* want;
  };
  const Row rows[] = {
      {"(rule ((= x 1)) ((set (k x) (h x))) :name \"n\")", "(= x 1) => (set (k x) (h x)) :name n"},
      {"(rule ((= x 1)) ((set (h x) (K (h x)))) :name \"n\")", "(= x 1) => (set (h x) (K (h x))) :name n"},
      {"(rule ((= y (h x))) ((let z (h y)) (set (k z) (+ z 1))) :name \"n\")",
       "(= y (h x)) => (let z (h y)) (set (k z) (+ z 1)) :name n"},
      {"(rule ((= x 1)) ((set (h x) (r x))) :name \"n\")",
       "In 1:32-32: x\n Expect expression x to have type f64, but get type i64"},
  };
  for (const Row& row : rows) EXPECT_EQ(check(row.text, sarvik::RuleReads::Functions), row.want) << row.text;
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

// Any number of elements of one sort, and the container as result.
class ElementsPrimitive final : public sarvik::Primitive {
 public:
  ElementsPrimitive(std::string name, sarvik::SortPtr element, sarvik::SortPtr container)
      : name_(std::move(name)), element_(std::move(element)), container_(std::move(container)) {}
  std::string name() const override { return name_; }
  std::unique_ptr<sarvik::TypeConstraint> get_type_constraints(const sarvik::Span& span) const override {
    return sarvik::SameSortTypeConstraint(name_, span)
        .with_all_arguments_sort(element_)
        .with_output_sort(container_)
        .into_box();
  }
  std::optional<sarvik::Value> apply(sarvik::ExecutionState&, std::span<const sarvik::Value>) const override {
    throw corvane::InternalError("the front end's test host runs no primitive");
  }

 private:
  std::string name_;
  sarvik::SortPtr element_;
  sarvik::SortPtr container_;
};

// Rules whose calls the known sorts decide are settled by one walk over
// signatures, the others by solving. Either road gives the same checked
// rule (sorts and global flags included), the same error, and leaves the
// generator drawing the same names next.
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
    // Sets of Math and of i64, each with its own "set-of" (any number of
    // elements), and two overloads over both.
    for (const auto& [name, element] : {std::pair{"MathSet", math}, std::pair{"I64Set", i64}}) {
      EXPECT_TRUE(host_.add_arcsort(std::make_shared<front_end_test_host::ContainerSort>(name, "Set"), sarvik::Span())
                      .ok());
      auto set = host_.sort(name);
      host_.add_primitive(std::make_shared<ElementsPrimitive>("set-of", element, set));
      host_.add_primitive(std::make_shared<front_end_test_host::SignaturePrimitive>("set-union", std::vector{set, set, set}));
      host_.add_primitive(std::make_shared<front_end_test_host::SignaturePrimitive>("pick", std::vector{set, set, element}));
    }
    funcs.emplace("sources", FuncType{"sources", DeclSubtype::Custom, {math}, host_.sort("MathSet")});
    funcs.emplace("counts", FuncType{"counts", DeclSubtype::Custom, {i64}, host_.sort("I64Set")});
    funcs.emplace("+", FuncType{"+", DeclSubtype::Constructor, {math, math}, math});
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
  struct Row {
    const char* text;
    // Whether the walk settles the rule; otherwise solving checks it.
    bool walked;
  };
  const Row rows[] = {
      // Every kind of action over body variables; the body's names are
      // drawn before the arguments' (C1's first collides with C's second).
      {"(rule ((= y (P (C1 x) (C (C x))))) ((let z (P y (N 1))) (set (w z) 3) (delete (w (C z))) (subsume (C z)) "
       "(union z (N 2)) (P z z) (panic \"p\")))",
       true},
      // A variable sorted by an equality, one side a call, a bound name or
      // a literal.
      {"(rule ((C a) (= b a) (= (N 4) c)) ((union b c)))", true},
      {"(rule ((= x 1)) ((let y (N x))))", true},
      // Both sides still unsorted: only solving can tell.
      {"(rule ((= a b) (C a)) ((let d (C b))))", false},
      // Globals in the body and the actions.
      {"(rule ((= x $m) (P x $m)) ((union x (C $m))))", true},
      // Variables nested in one call, and a query-less rule of lets.
      {"(rule ((P x x)) ())", true},
      {"(rule () ((let a (N 1)) (let b (P a (C1 a))) (let c (C (C b))) (union a c)))", true},
      // Primitives whose argument sorts pick one signature: "+" on i64 or
      // on f64, "<" in the body, an element sort for "set-of", a result
      // of the arguments' own sort, a declared function sharing "+".
      {"(rule ((= x (+ 1 2))) ((let y (N x))))", true},
      {"(rule ((= x (w (N 1))) (< x 3)) ((let y (+ x 1)) (set (w (N y)) (+ y x)) (let z (+ 1.5 2.5))))", true},
      {"(rule () ((let a (N 1)) (set (sources a) (set-of (C a) a (P a a))) (set (counts 1) (set-of 2 3))))", true},
      {"(rule ((= x (N 1))) ((let s (set-of x)) (let t (set-union s (set-of (C x)))) (set (sources x) t)))", true},
      {"(rule ((= s (set-of (N 1))) (= t (pick s s))) ((let u (pick s (set-of t (N 2))))))", true},
      {"(rule () ((let a (+ (N 1) (N 2))) (let b (+ a (C a))) (union b (+ a a))))", true},
      // Settled, then refused for reading a function in an action.
      {"(rule ((= x (w (N 1)))) ((let y (w (N x)))))", true},
      // Calls the known sorts do not decide, each with its error or its
      // solved sorts.
      {"(rule () ((let e (set-of))))", false},
      {"(rule ((= y (+ x 1))) ((let z (N y))))", false},
      {"(rule () ((let a (+ 1 2.5))))", false},
      {"(rule () ((let a (+ 1 2 3))))", false},
      {"(rule () ((let a (+ \"s\" 1))))", false},
      {"(rule ((= x (N 1))) ((let s (set-of x 1))))", false},
      {"(rule () ((set (counts 1) (set-of (N 1)))))", false},
      {"(rule () ((let a (+ (N 1) 2))))", false},
      // What the walk must leave to solving, each with its error.
      {"(rule ((= x (N 1))) ((set (w x) 1.5)))", false},
      {"(rule ((C x y)) ())", false},
      {"(rule ((C x)) ((let z (C q))))", false},
      {"(rule ((C x)) ((let x (C x))))", false},
      {"(rule ((C x)) ((set (C x) x)))", false},
      {"(rule ((= x (w (N 1)))) ((union x 2)))", false},
      {"(rule ((C x)) ((let $m (C x))))", false},
      {"(rule ((nothing x)) ())", false},
  };
  for (const Row& row : rows) {
    auto rule = front_end_test_host::desugared_rule(host_, row.text);
    EXPECT_EQ(sarvik::resolve_rule_by_signatures(host_.type_info(), rule).has_value(), row.walked) << row.text;
    sarvik::SymbolGen walked;
    sarvik::SymbolGen solved;
    std::string by_walk = outcome(sarvik::typecheck_rule(host_.type_info(), rule, walked), walked);
    std::string by_solving = outcome(sarvik::typecheck_rule_by_solving(host_.type_info(), rule, solved), solved);
    EXPECT_EQ(by_walk, by_solving) << row.text;
  }
}

}  // namespace rule_typecheck_test
