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
