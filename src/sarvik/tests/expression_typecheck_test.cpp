// Checking single expressions, actions and fact lists on the shared host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/front_end/desugar.h"
#include "sarvik/front_end/expression_typecheck.h"
#include "sarvik/front_end/syntax_walks.h"
#include "sarvik/sarvik-ast/parser.h"
#include "sarvik/tests/front_end_test_host.h"
#include "support/tests/deep_depth.h"

namespace expression_typecheck_test {

using sarvik::DeclSubtype;
using sarvik::FuncType;

class ExprCheck : public ::testing::Test {
 protected:
  ExprCheck() {
    auto& funcs = host_.type_info().func_types();
    funcs.emplace("f", FuncType{"f", DeclSubtype::Custom, {host_.sort("f64")}, host_.sort("i64")});
    funcs.emplace("s", FuncType{"s", DeclSubtype::Custom, {host_.sort("i64")}, host_.sort("i64")});
    funcs.emplace("pair", FuncType{"pair", DeclSubtype::Constructor, {host_.sort("String"), host_.sort("i64")},
                                   host_.sort("f64")});
    host_.type_info().global_sorts().emplace("$g", host_.sort("String"));
  }

  std::string expr(std::string_view text, const sarvik::ContextBindings& bindings = {}) {
    sarvik::Parser parser;
    auto e = parser.parse_expr_from_text(std::nullopt, text).value();
    auto checked = sarvik::typecheck_expr(host_.type_info(), host_.symbol_gen(), e, bindings);
    if (!checked.ok()) return checked.error().to_string();
    return checked.value().to_string() + ":" + sarvik::output_sort(host_.type_info(), checked.value())->name();
  }

  // A top-level action command, or a check's facts.
  std::string command(std::string_view text) {
    sarvik::Parser parser;
    auto commands = sarvik::parse_program(parser, std::nullopt, text);
    auto desugared = sarvik::desugar_command(commands.value().front(), host_.symbol_gen(), false).value();
    const auto& node = desugared.back().node();
    if (const auto* check = std::get_if<sarvik::DesugaredCommand::Check>(&node)) {
      auto facts = sarvik::typecheck_facts(host_.type_info(), host_.symbol_gen(), check->facts);
      if (!facts.ok()) return facts.error().to_string();
      return std::to_string(facts.value().size()) + " facts";
    }
    const auto& action = std::get<sarvik::DesugaredCommand::Action_>(node).action;
    auto checked = sarvik::typecheck_action(host_.type_info(), host_.symbol_gen(), action, {});
    return checked.ok() ? checked.value().to_string() : checked.error().to_string();
  }

  front_end_test_host::TestHost host_;
};

TEST_F(ExprCheck, Expressions) {
  struct Row {
    const char* text;
    const char* want;
  };
  const Row rows[] = {
      {"3", "3:i64"},
      {"$g", "$g:String"},
      {"(s (s 2))", "(s (s 2)):i64"},
      {"(+ 1.5 2.5)", "(+ 1.5 2.5):f64"},
      {"x", "In 1:1-1: x\nUnbound symbol x"},
      {"(f 3)", "In 1:4-4: 3\n Expect expression 3 to have type f64, but get type i64"},
      {"(foo 1)", "In 1:1-7: (foo 1)\nUnbound function foo"},
      {"(+ 1 \"a\")",
       "All alternative definitions considered failed\n"
       "  In 1:6-8: \"a\"\n Expect expression \"a\" to have type i64, but get type String\n"
       "  In 1:4-4: 1\n Expect expression 1 to have type f64, but get type i64\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(expr(row.text), row.want) << row.text;

  // A merge expression sees "old" and "new" at the function's output sort.
  sarvik::ContextBindings merge;
  merge.emplace("old", std::pair{sarvik::Span(), host_.sort("f64")});
  merge.emplace("new", std::pair{sarvik::Span(), host_.sort("f64")});
  EXPECT_EQ(expr("(+ old new)", merge), "(+ old new):f64");
  // The bindings' sorts come after the actions' constraints: the integer
  // literal settles the sum at i64 before "old" is seen.
  EXPECT_EQ(expr("(f (+ old 1))", merge),
            "In 1:4-12: (+ old 1)\n Expect expression @+3 to have type f64, but get type i64");
}

// Every call's sort, every variable's sort and global flag, then the next
// name the generator gives for "s": what checking resolved and how many
// names it drew.
std::string resolution(const sarvik::ResolvedExpr& e, sarvik::SymbolGen& gen) {
  std::string out;
  sarvik::visit_expr(e, [&](const sarvik::ResolvedExpr& node) {
    if (node.is_call()) {
      out += node.as_call().head.display() + ":" + node.as_call().head.output_sort()->name() + " ";
    } else if (node.is_var()) {
      const sarvik::ResolvedVar& var = node.as_var().var;
      out += var.name + ":" + var.sort->name() + (var.is_global_ref ? ":global " : " ");
    }
  });
  return out + gen.fresh("s");
}

// Expressions of declared functions alone take their sorts from the
// signatures, those with an overloaded or unknown head, a misfit or an
// unbound name from the solver; both resolve the same and draw one name a
// call.
TEST_F(ExprCheck, SignatureSortsResolveAsSolvingDoes) {
  sarvik::ContextBindings bound;
  bound.emplace("k", std::pair{sarvik::Span(), host_.sort("i64")});
  struct Row {
    const char* text;
    const char* want;
  };
  const Row rows[] = {
      {"(s (s 2))", "s:i64 s:i64 @s2"},
      {"(pair $g (s k))", "$g:String:global k:i64 s:i64 pair:f64 @s4"},
      {"(s (+ k 1))", "k:i64 +:i64 s:i64 @s6"},
      {"(pair \"a\" (s 1.5))", "In 1:14-16: 1.5\n Expect expression 1.5 to have type i64, but get type f64"},
      {"(s (s j))", "In 1:7-7: j\nUnbound symbol j"},
      {"(pair \"a\")", "In 1:1-10: (pair \"a\")\nArity mismatch, expected 2 args: (pair \"a\")"},
  };
  for (const Row& row : rows) {
    sarvik::Parser parser;
    auto e = parser.parse_expr_from_text(std::nullopt, row.text).value();
    auto checked = sarvik::typecheck_expr(host_.type_info(), host_.symbol_gen(), e, bound);
    EXPECT_EQ(checked.ok() ? resolution(checked.value(), host_.symbol_gen()) : checked.error().to_string(), row.want)
        << row.text;
  }
}

TEST_F(ExprCheck, ActionsAndFacts) {
  struct Row {
    const char* text;
    const char* want;
  };
  const Row rows[] = {
      {"(union 1 2)", "In 1:1-11: (union 1 2)\nCannot union values of sort i64"},
      {"(union a b)", "In 1:8-8: a\nUnbound symbol a"},
      {"(set (s 1) 2)", "(set (s 1) 2)"},
      {"(set (s 1) 2.0)", "In 1:12-14: 2.0\n Expect expression 2.0 to have type i64, but get type f64"},
      {"(check (= a b))", "In 1:11-11: a\nFailed to infer a type for: a"},
      {"(check (= a (s 1)) (< a 3))", "2 facts"},
  };
  for (const Row& row : rows) EXPECT_EQ(command(row.text), row.want) << row.text;
}

// Deep chains on both roads: a chain of "s" over a literal takes its sorts
// from the signatures; over (+ 1 1) the overloaded head leaves the whole
// chain to the solver, checked a tenth as deep since solving costs more a
// node (far past any native stack either way).
TEST_F(ExprCheck, ADeepChainChecks) {
  const int full = corvane::testing::deep_test_depth();
  struct Row {
    bool overloaded_leaf;
    int depth;
  };
  for (const Row row : {Row{false, full}, Row{true, full / 10}}) {
    sarvik::Expr e = sarvik::Expr::lit(sarvik::Span(), sarvik::Literal::integer(1));
    if (row.overloaded_leaf) {
      std::vector<sarvik::Expr> args;
      args.push_back(e);
      args.push_back(e);
      e = sarvik::Expr::call(sarvik::Span(), "+", std::move(args));
    }
    for (int i = 0; i < row.depth; ++i) {
      std::vector<sarvik::Expr> args;
      args.push_back(std::move(e));
      e = sarvik::Expr::call(sarvik::Span(), "s", std::move(args));
    }
    auto checked = sarvik::typecheck_expr(host_.type_info(), host_.symbol_gen(), e, {});
    ASSERT_TRUE(checked.ok()) << row.overloaded_leaf;
    EXPECT_EQ(checked.value().depth(), static_cast<std::size_t>(row.depth) + (row.overloaded_leaf ? 2 : 1));
  }
}

}  // namespace expression_typecheck_test
