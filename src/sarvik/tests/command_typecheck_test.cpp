// Whole programs checked command by command on the shared host: the first
// error's display, with the line it sits on, or "ok". A `fail` whose
// command is refused passes, as the driver takes it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "sarvik/front_end/command_typecheck.h"
#include "sarvik/front_end/desugar.h"
#include "sarvik/front_end/rule_lowering.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/tests/front_end_test_host.h"

namespace command_typecheck_test {

using sarvik::DesugaredCommand;

// Strict turns on the host's strict flag; Lower leaves it off, but also lowers each rule that
// passes the type check, to reach errors found only there.
enum class Mode { Check, Strict, Lower };

// Takes a program through parsing, desugaring and checking, and returns the first error's text.
// The host is the caller's and keeps its declarations, so a second call on the same host continues
// the first program.
std::string run(front_end_test_host::TestHost& host, std::string_view text, Mode mode = Mode::Check) {
  // Set on each call in both directions, so a strict run does not carry over to a later one on the
  // same host.
  host.set_strict(mode == Mode::Strict);
  sarvik::Parser parser;
  // The whole text is parsed before anything is checked, so a syntax error in the last command
  // hides type errors in earlier ones.
  auto commands = sarvik::parse_program(parser, std::nullopt, text);
  if (!commands.ok()) return commands.error().to_string();
  for (auto& command : commands.value()) {
    // Desugaring alternates with checking: a command is expanded only after the ones before it
    // were checked. One command may yield several; a datatype with one constructor gives a sort
    // and a constructor. The host's symbol generator is used throughout, so fresh names come from
    // one source.
    auto desugared = sarvik::desugar_command(std::move(command), host.symbol_gen(), false);
    if (!desugared.ok()) return desugared.error().to_string();
    for (const auto& one : desugared.value()) {
      auto checked = sarvik::typecheck_command(host, one);
      if (!checked.ok()) {
        // The refusal of a fail is dropped and the run goes on with whatever the host holds by
        // then. Tests use this to look at the state a refused command leaves behind.
        if (one.is<DesugaredCommand::Fail>()) continue;
        return checked.error().to_string();
      }
      if (mode == Mode::Lower && checked.value().is<sarvik::ResolvedCommand::Rule>()) {
        // Grounding shows up here and not in the type check: in (rule ((< x 3)) ()) the comparison
        // gives x a sort, but lowering refuses it because nothing binds x.
        auto lowered = sarvik::lower_rule(checked.value().as<sarvik::ResolvedCommand::Rule>(), host.type_info(),
                                          host.symbol_gen(), host.constructor_unions_as_sets());
        if (!lowered.ok()) return lowered.error().to_string();
      }
    }
  }
  return "ok";
}

struct Row {
  const char* program;
  const char* want;
  // Defaults to Check, so rows name a mode only when they need another one.
  Mode mode = Mode::Check;
};

// Runs each row on a new host, so names declared by one row cannot clash with those of the next. A
// failing row prints its program.
void expect_rows(std::initializer_list<Row> rows) {
  for (const Row& row : rows) {
    front_end_test_host::TestHost host;
    EXPECT_EQ(run(host, row.program, row.mode), row.want) << row.program;
  }
}

// Positions are line:first-last with both columns counted from 1 and inclusive: (sort S) on the
// second line is 2:1-8, and the 3 in (f 3) is 2:4-4. When an overloaded primitive matches nowhere,
// the error lists one reason per alternative: for (+ 1 "a") the i64 addition rejects "a" and the
// f64 addition rejects 1.
TEST(CommandCheck, ErrorsOfWholePrograms) {
  expect_rows({
      {"(sort S)\n(sort S)", "In 2:1-8: (sort S)\nSort S already declared."},
      {"(function vec-push (i64) i64 :no-merge)",
       "In 1:1-39: (function vec-push (i64) i64 :no-merge)\nPrimitive vec-push already declared."},
      {"(function f (i64) Foo :no-merge)", "In 1:1-32: (function f (i64) Foo :no-merge)\nUndefined sort Foo"},
      {"(constructor C (i64) i64)",
       "In 1:1-25: (constructor C (i64) i64)\nThe output type of constructor function C must be sort"},
      {"(sort S (Vec2 i64))", "In 1:1-19: (sort S (Vec2 i64))\nPresort Vec2 not found."},
      {"(foo 1)", "In 1:1-7: (foo 1)\nUnbound function foo"},
      {"(function f (f64) i64 :no-merge)\n(f 3)",
       "In 2:4-4: 3\n Expect expression 3 to have type f64, but get type i64"},
      {"(union a b)", "In 1:8-8: a\nUnbound symbol a"},
      {"(union 1 2)", "In 1:1-11: (union 1 2)\nCannot union values of sort i64"},
      {"(relation R (i64))\n(union (R 1) (R 1))",
       "In 2:1-19: (union (R 1) (R 1))\nCannot union values of sort @RSort because it is marked as non-unionable "
       "(e.g. from a relation)"},
      {"(datatype Math (Num i64))\n(set (Num 1) 2)",
       "In 2:1-15: (set (Num 1) 2)\nCannot set constructor Num. Use `union` instead or declare Num as a function."},
      {"(extract 1 5.0)", "In 1:12-14: 5.0\n Expect expression 5.0 to have type i64, but get type f64"},
      {"(datatype Math (Num i64) (Add Math Math))\n(Add (Num 1))",
       "In 2:1-13: (Add (Num 1))\nArity mismatch, expected 2 args: (Add @Num)"},
      {"(function k (i64) i64 :no-merge)\n(function h (i64) i64 :no-merge)\n(rule ((= x 1)) ((set (h x) (k x))))",
       "In 3:29-33: (k x)\nValue lookup of non-constructor function function in rule is disallowed."},
      {"(+ 1 \"a\")",
       "All alternative definitions considered failed\n  In 1:6-8: \"a\"\n Expect expression \"a\" to have type i64, "
       "but get type String\n  In 1:4-4: 1\n Expect expression 1 to have type f64, but get type i64\n"},
      {"(let x 1)", "In 1:1-9: (let x 1)\nGlobal `x` must start with `$`.", Mode::Strict},
      {"(rule ((= $y 1)) ())", "In 1:11-12: $y\nNon-global variable `$y` must not start with `$`.", Mode::Strict},
      {"(rule ((< x 3)) ())", "In 1:1-19: (rule ((< x 3)) ())\nVariable x is ungrounded", Mode::Lower},
      // Without strict mode the two strict rows pass.
      {"(let x 1)", "ok"},
      {"(rule ((= $y 1)) ())", "ok"},
  });
}

// In rows of several commands the leading ones only set up state. The line number in the wanted
// text shows which command was refused, so "In 2:" also proves that the first was accepted.
TEST(CommandCheck, Declarations) {
  expect_rows({
      // A sort may not take a function's name, nor a function a sort's.
      {"(function g (i64) i64 :no-merge)\n(sort g)", "In 2:1-8: (sort g)\nFunction already bound g"},
      {"(sort S)\n(function S (i64) i64 :no-merge)",
       "In 2:1-32: (function S (i64) i64 :no-merge)\nSort S already declared."},
      {"(function f (i64) i64 :no-merge)\n(function f (i64) i64 :no-merge)",
       "In 2:1-32: (function f (i64) i64 :no-merge)\nFunction already bound f"},
      // The first undeclared input is named before an undeclared output.
      {"(function f (i64 A B) C :no-merge)", "In 1:1-34: (function f (i64 A B) C :no-merge)\nUndefined sort A"},
      {"(sort E)\n(constructor C () E :term-constructor T)",
       "In 2:1-40: (constructor C () E :term-constructor T)\nView table C with :term-constructor must have at least "
       "one input (the e-class)."},
      {"(sort S (Vec i64))\n(sort S (Vec i64))", "In 2:1-18: (sort S (Vec i64))\nSort S already declared."},
      {"(sort S (Vec i64))\n(function f (S) S :no-merge)\n(f 1)",
       "In 3:4-4: 1\n Expect expression 1 to have type S, but get type i64"},
      // A merge sees "old" and "new" of the output sort, and globals; its
      // own sort is not compared with the output.
      {"(let $g 2)\n(function f (i64) i64 :merge (+ (+ old new) $g))", "ok"},
      {"(function f (i64) i64 :merge 1.5)", "ok"},
      {"(function f (i64) i64 :merge (+ old z))", "In 1:37-37: z\nUnbound symbol z"},
      // The bindings' sorts are stated after the expression's constraints:
      // the literal picks the i64 addition, and "old" then disagrees at the
      // declaration.
      {"(function f (i64) f64 :merge (+ old 1))",
       "In 1:1-39: (function f (i64) f64 :merge (+ old 1))\n Expect expression old to have type f64, but get type "
       "i64"},
      {"(datatype Math (Num i64))\n(prove-exists Num)", "ok"},
      {"(function f (i64) i64 :no-merge)\n(prove-exists f)",
       "In 2:1-16: (prove-exists f)\nprove-exists requires constructor function, but f is not a constructor"},
      {"(prove-exists g)", "In 1:1-16: (prove-exists g)\nUnbound function g"},
  });
}

// A variable gets its sort from whatever it is equated with: (= x 1) makes x an i64, and (< x 2)
// then agrees. In (= a b) neither side ever gets one, so inference fails and names a, the first.
TEST(CommandCheck, CommandsWithExpressionsAndFacts) {
  expect_rows({
      {"(extract 1 5)", "ok"},
      {"(extract (foo) 5)", "In 1:10-14: (foo)\nUnbound function foo"},
      {"(check (= x 1) (< x 2))", "ok"},
      {"(check (= a b))", "In 1:11-11: a\nFailed to infer a type for: a"},
      {"(output \"o\" 1 (+ 1 2))\n(output \"o\" (foo))", "In 2:13-17: (foo)\nUnbound function foo"},
      // Until facts are checked wherever a run sits; rule-set names are not
      // looked up here.
      {"(run-schedule (seq (run nowhere) (repeat 2 (saturate (run :until (= x 1))))))", "ok"},
      {"(run-schedule (seq (run r) (repeat 2 (run :until (= x (foo 1))))))",
       "In 1:55-61: (foo 1)\nUnbound function foo"},
      {"(ruleset r) (print-size) (push) (pop) (print-stats) (input t \"f\") (print-function f 3)", "ok"},
  });
}

// Because a refused fail passes silently, the proof lies in the command after it. In the first row
// f must still return i64, so setting it to 2.0 is an error; had the second declaration replaced
// the type, the row would end in "ok".
TEST(CommandCheck, RefusedDeclarationsRegisterNothing) {
  expect_rows({
      // A second declaration keeps the first type.
      {"(function f (i64) i64 :no-merge)\n(fail (function f (i64) f64 :no-merge))\n(set (f 1) 2.0)",
       "In 3:12-14: 2.0\n Expect expression 2.0 to have type i64, but get type f64"},
      // A declaration refused after its type was entered withdraws it.
      {"(fail (constructor C () i64))\n(C)", "In 2:1-3: (C)\nUnbound function C"},
      {"(fail (function g (i64) i64 :merge (+ old z)))\n(g 1)", "In 2:1-5: (g 1)\nUnbound function g"},
      {"(fail (constructor C (i64) i64))\n(sort E)\n(constructor C (i64) E)\n(C 1)", "ok"},
      // A refused sort leaves its name free.
      {"(fail (sort S (Vec2 i64)))\n(sort S)", "ok"},
      {"(function g (i64) i64 :no-merge)\n(fail (sort g))\n(g 1)", "ok"},
      // Rebinding a global keeps its first sort.
      {"(let $x 1)\n(let $x \"a\")\n(function g (String) i64 :no-merge)\n(g $x)",
       "In 4:4-5: $x\n Expect expression $x to have type String, but get type i64"},
  });
}

// Keeps one host over two runs and reads its tables directly, for facts that an error text does
// not show.
TEST(CommandCheck, Registrations) {
  front_end_test_host::TestHost host;
  // Each name covers a different case: x is a let without the prefix, $t has the prefix but is a
  // plain function, and $u is a function marked :internal-let.
  ASSERT_EQ(run(host,
                "(sort S :internal-uf U)\n(relation R (i64))\n(let x 1)\n(function $t () i64 :no-merge)\n"
                "(function $u () S :no-merge :internal-let)"),
            "ok");
  const auto& info = host.type_info();
  EXPECT_TRUE(info.is_unionable(*info.get_sort_by_name("S")));
  // @RSort is the sort that desugaring makes for the relation. It is registered like S but not
  // unionable, which is also why (union (R 1) (R 1)) is refused elsewhere in these tests.
  EXPECT_FALSE(info.is_unionable(*info.get_sort_by_name("@RSort")));
  // An ASSERT, so that the test stops here and the lookup by name below is not tried for a missing
  // global.
  ASSERT_TRUE(info.is_global("x"));
  EXPECT_EQ(info.global_sorts().at("x")->name(), "i64");
  // Only a declaration marked as a let's table binds a global.
  EXPECT_FALSE(info.is_global("$t"));
  ASSERT_TRUE(info.is_global("$u"));
  EXPECT_EQ(info.global_sorts().at("$u")->name(), "S");
  // Must stop the test on a wrong count, since front() on an empty list is undefined.
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_EQ(host.warnings().front(),
            "In 3:1-9: (let x 1)\nGlobal `x` should start with `$`. Enable `--strict-mode` to turn this warning "
            "into an error. Suppressing additional warnings of this type.");

  // The warnings of both prefix checks are given once between them.
  EXPECT_EQ(run(host, "(let y 2)\n(rule ((= $v 1)) ())"), "ok");
  // Both commands of the second run break a prefix rule, y by lacking the $ and $v by having it.
  // The count stays at one because the host remembers across runs that it has already warned.
  EXPECT_EQ(host.warnings().size(), 1u);
}

// Looks at the checked commands themselves. The type of a later one depends on earlier ones, so
// they are checked in program order on one host.
TEST(CommandCheck, ResolvedForms) {
  front_end_test_host::TestHost host;
  sarvik::Parser parser;
  auto commands =
      sarvik::parse_program(parser, std::nullopt,
                            "(datatype Math (Num i64))\n(let $n (Num 2))\n(fail (fail (extract $n 3)))\n"
                            "(prove-exists Num)")
          .value();
  std::vector<sarvik::ResolvedCommand> checked;
  for (auto& command : commands) {
    auto desugared = sarvik::desugar_command(std::move(command), host.symbol_gen(), false).value();
    // A refused command would have no value to take, so every command here has to pass, including
    // the ones inside fail.
    for (const auto& one : desugared) checked.push_back(sarvik::typecheck_command(host, one).value());
  }
  using R = sarvik::ResolvedCommand;
  // Guards the fixed indices below. The datatype gives 0 and 1 (sort and constructor), the let is
  // 2, the nested fail 3 and prove-exists 4.
  ASSERT_EQ(checked.size(), 5u);
  const auto& num = checked[1].as<R::Function>().decl;
  EXPECT_EQ(num.resolved_schema.as_func().output->name(), "Math");
  const auto& let = checked[2].as<R::Action_>().action.as<sarvik::ResolvedAction::LetNode>();
  EXPECT_EQ(let.var.sort->name(), "Math");
  // The same name is flagged differently by role: at its binding $n is not a global reference,
  // while its use inside extract, checked below, is one.
  EXPECT_FALSE(let.var.is_global_ref);
  // Each fail stays a node of its own around its checked command, so two levels have to be
  // unwrapped to reach the extract.
  const auto& inner = checked[3].as<R::Fail>().command->as<R::Fail>().command->as<R::Extract>();
  EXPECT_TRUE(inner.expr.as_var().var.is_global_ref);
  EXPECT_EQ(inner.expr.as_var().var.sort->name(), "Math");
  EXPECT_EQ(checked[4].as<R::ProveExists>().constructor.as_func().name, "Num");
}

// At this depth, code that recursed once per nested fail could exhaust the stack, so parsing,
// desugaring, checking and the destruction of the chain at the end of the scope are all put to the
// test.
TEST(CommandCheck, ADeepFailChain) {
  constexpr int depth = 200000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "(fail ";
  // The innermost command is refused because i64 is already a sort on the host. The error
  // therefore has to come up through every level of the chain.
  text += "(sort i64)";
  text.append(depth, ')');
  front_end_test_host::TestHost host;
  sarvik::Parser parser;
  auto commands = sarvik::parse_program(parser, std::nullopt, text).value();
  auto desugared = sarvik::desugar_command(std::move(commands.front()), host.symbol_gen(), false).value();
  auto checked = sarvik::typecheck_command(host, desugared.front());
  ASSERT_FALSE(checked.ok());
  // The kind is compared and not the text, which would keep the expectation independent of the
  // very long program.
  EXPECT_EQ(checked.error().kind(), sarvik::TypeError::Kind::SortAlreadyBound);
}

}  // namespace command_typecheck_test
