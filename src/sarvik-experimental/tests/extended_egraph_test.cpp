// Programs on the extended e-graph: the macros, commands, sort and
// primitive it registers, their exact outputs and their error messages,
// at 1 and 15 worker threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik-experimental/extended_egraph.h"
#include "sarvik-experimental/multi_extract.h"
#include "sarvik/concurrency/worker_pool.h"
#include "sarvik/tests/program_text.h"
#include "support/log.h"

namespace sarvik::experimental {
namespace extended_egraph_test {

std::string run(EGraph& egraph, const std::string& text) { return program_text::run(egraph, text); }

// Each call gets its own e-graph, so cases neither see each other's tables nor depend on their
// order.
std::string run_fresh(const std::string& text) {
  EGraph egraph = new_experimental();
  return run(egraph, text);
}

// The message of an error display: its last line, without the kind of
// error in front.
std::string message(const std::string& shown) {
  // Without a newline rfind gives npos, and npos + 1 wraps to 0, so a one-line display is taken
  // whole.
  std::string last = shown.substr(shown.rfind('\n') + 1);
  const std::string parse = "parse error: ";
  if (last.rfind(parse, 0) == 0) last = last.substr(parse.size());
  // For an empty or all-blank line find_first_not_of gives npos; min brings that down to size(),
  // because substr throws on a start past the end.
  return last.substr(std::min(last.size(), last.find_first_not_of(' ')));
}

class ExtendedEGraph : public ::testing::TestWithParam<std::size_t> {
 protected:
  // Built with the fixture, before a test body makes its first e-graph, and held until the test
  // ends.
  ScopedThreadCount threads_{GetParam()};
};

using program_text::ProgramCase;

// The union puts (Num 3) and (Add (Num 1) (Num 2)) in one class, so extracting either has two
// candidates. By default a constructor costs 1 plus its children and a literal costs 1: (Num 3) is
// 2, the Add is 1 + 2 + 2 = 5.
const char* const kMath = "(datatype Math (Num i64) (Add Math Math)) (union (Add (Num 1) (Num 2)) (Num 3))";
// The same facts, but the wrapper also gives Num and Add cost tables, which set-cost needs.
const char* const kDynamicMath =
    "(with-dynamic-cost (datatype Math (Num i64) (Add Math Math))) (union (Add (Num 1) (Num 2)) (Num 3))";

TEST_P(ExtendedEGraph, ProgramsPrintExactly) {
  const std::string math = kMath;
  const std::string dynamic = kDynamicMath;
  // The rational cases sit at the edges of 64-bit parts. 2^31 * 2^31 = 2^62 fits, while 2^32 *
  // 2^31 = 2^63 does not and must fail; (-2)^63 is exactly the smallest value, and negating that
  // value fails in turn. 9007199254740993 is 2^53 + 1, which a double cannot hold, so it rounds to
  // the even neighbour 2^53. Rounding -5/2 to -3 shows that halves go away from zero. In the cost
  // cases an entry of 100 makes (Num 3) cost 101, so the Add at 5 wins.
  const ProgramCase cases[] = {
      {"for applies its actions once per match",
       "(relation R (i64)) (relation S (i64)) (R 1) (R 2) (for ((R x)) ((S x))) (check (S 1) (S 2)) (print-size S)",
       "2\n"},
      {"with-ruleset moves a rule into the set",
       "(ruleset q) (relation R (i64)) (relation S (i64)) (R 1) (with-ruleset q (rule ((R x)) ((S x))))"
       "(run-schedule (run q)) (print-size S)",
       "1\n"},
      {"with-ruleset of nothing expands to nothing", "(with-ruleset q)", ""},
      {"get-size! counts the named tables only",
       "(relation R (i64)) (relation S (i64)) (R 1) (R 2) (S 5) (extract (get-size! \"R\" \"nope\"))", "2\n"},
      {"Rational adds exactly", "(extract (+ (rational 1 2) (rational 1 3)))", "(rational 5 6)\n"},
      {"Rational normalises its sign", "(extract (rational 2 -4))", "(rational -1 2)\n"},
      {"Rational parts", "(extract (numer (rational 2 -4))) (extract (denom (rational 2 -4)))", "-1\n2\n"},
      {"Rational rounding",
       "(extract (floor (rational -7 2))) (extract (ceil (rational -7 2))) (extract (round (rational -5 2)))",
       "(rational -4 1)\n(rational -3 1)\n(rational -3 1)\n"},
      {"Rational products past 32 bits", "(extract (* (rational 2147483648 1) (rational 2147483648 1)))",
       "(rational 4611686018427387904 1)\n"},
      {"Rational powers",
       "(extract (pow (rational 2 3) (rational 3 1))) (extract (pow (rational 2 1) (rational 1 2)))"
       "(extract (pow (rational -2 1) (rational 63 1)))",
       "(rational 8 27)\n(rational 1 1)\n(rational -9223372036854775808 1)\n"},
      {"Rational roots and doubles",
       "(extract (sqrt (rational 9 4))) (extract (to-f64 (rational 9007199254740993 1)))"
       "(extract (to-f64 (rational 1 3)))",
       "(rational 3 2)\n9007199254740992.0\n0.3333333333333333\n"},
      {"Rational comparisons and failures",
       "(check (< (rational 9223372036854775806 9223372036854775807) (rational 1 1)))"
       "(check (= (rational 2 4) (rational 1 2)))"
       "(fail (check (* (rational 4294967296 1) (rational 2147483648 1))))"
       "(fail (check (/ (rational 1 1) (rational 0 1))))"
       "(fail (check (pow (rational 0 1) (rational 0 1))))"
       "(fail (check (pow (rational 2 1) (rational -1 1))))"
       "(fail (check (sqrt (rational 2 1))))"
       "(fail (check (sqrt (rational 0 1))))"
       "(fail (check (+ (rational 9223372036854775807 1) (rational 1 1))))"
       "(fail (check (rational 1 0)))"
       "(fail (check (log (rational 2 1))))"
       "(fail (check (neg (rational -9223372036854775808 1))))",
       ""},
      {"cheapest term without cost entries", dynamic + " (extract (Num 3))", "(Num 3)\n"},
      {"a cost entry changes the cheapest term",
       dynamic + " (set-cost (Num 3) 100) (extract (Num 3))", "(Add (Num 1) (Num 2))\n"},
      {"variants in cost order",
       dynamic + " (set-cost (Num 3) 100) (extract (Num 3) 2)",
       "(\n   (Add (Num 1) (Num 2))\n   (Num 3)\n)\n"},
      {"a count of 0 is no count", dynamic + " (extract (Num 3) 0)", "(Num 3)\n"},
      {"multi-extract of two roots",
       math + " (multi-extract 2 (Num 3) (Add (Num 1) (Num 2)))",
       "(\n   (\n      (Num 3)\n      (Add (Num 1) (Num 2))\n   )\n   (\n      (Num 3)\n      (Add (Num 1) (Num 2))\n"
       "   )\n)\n"},
      {"multi-extract of no variants", math + " (multi-extract 0 (Num 3))", "(\n   (\n   )\n)\n"},
      {"multi-extract of a base value", "(multi-extract 5 3)", "(\n   (\n      3\n   )\n)\n"},
  };
  // Errors come back as text too, so an expected "" also shows that the program ran without one; a
  // (fail ...) whose inner command fails prints nothing.
  for (const ProgramCase& c : cases) EXPECT_EQ(run_fresh(c.program), c.expected) << c.name;
}

struct ErrorCase {
  std::string program;
  // The last line of the display, with any "parse error: " prefix already removed by message().
  const char* message;
};

TEST_P(ExtendedEGraph, MalformedFormsGiveTheirMessages) {
  const std::string dynamic = kDynamicMath;
  // Several cases leave their names undeclared on purpose: (with-ruleset q (relation ...)) has no
  // ruleset q, yet the complaint is about the form of the inner command, so shape is checked
  // before names are resolved. The 1.5 case is a type error, not a parse error, and goes through
  // message() the same way.
  const ErrorCase cases[] = {
      {"(relation R (i64)) (for ((R x)))", "expected (for <query> <action>)"},
      {"(for x ())", "expected query"},
      {"(for () x)", "expected action"},
      {"(ruleset q) (relation R (i64)) (with-ruleset q (rule ((R x)) ((R x)) :ruleset q))",
       "expected rules in `with-ruleset` to have empty ruleset"},
      {"(with-ruleset q (relation R (i64)))", "expected rule or rewrite"},
      {"(with-ruleset)", "expected (with-ruleset <ruleset> <command>*)"},
      {"(with-ruleset (q))", "expected (with-ruleset <ruleset> <command>*)"},
      {dynamic + " (set-cost Num 5)", "expected table lookup"},
      {dynamic + " (set-cost (Num 3))", "usage: (set-cost (<table name> <expr>*) <expr>)"},
      {"(with-dynamic-cost (relation R (i64)))", "Expect a datatype declaration"},
      {dynamic + " (extract (Num 3) 1.5)", "Expect expression 1.5 to have type i64, but get type f64"},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(message(run_fresh(c.program)), c.message) << c.program;
}

TEST_P(ExtendedEGraph, RefusedInputLeavesTheEngineUsable) {
  EGraph egraph = new_experimental();
  ASSERT_EQ(run(egraph, kDynamicMath), "");
  for (const char* bad : {"(extract (Num 3) -1)", "(multi-extract -2 (Num 3))", "(extract)",
                          "(extract (Num 3) 1 2)", "(multi-extract 2)"}) {
    // rfind with position 0 can match only at the start, so this is a prefix test. The wording of
    // the refusal is left open.
    EXPECT_EQ(run(egraph, bad).rfind("error: ", 0), 0u) << bad;
  }
  // The argument is in the class of (Num 3), which is the cheaper term, so this answer shows the
  // union and the costs outlived the refusals above.
  EXPECT_EQ(run(egraph, "(extract (Add (Num 1) (Num 2)))"), "(Num 3)\n");
  // A refused count inserted nothing.
  EXPECT_EQ(run(egraph, "(extract (Num 40) -1)").rfind("error: ", 0), 0u);
  // The rows are (Num 1), (Num 2) and (Num 3); a (Num 40) left behind would make it 4.
  EXPECT_EQ(run(egraph, "(print-size Num)"), "3\n");
  // A negative entry refuses every extraction that meets it, and only those.
  EXPECT_EQ(run(egraph, "(set (cost_table_Num 3) -5) (extract (Num 3))").rfind("error: ", 0), 0u);
  // The -5 is still stored at this point. Extracting a plain 7 does not meet it, and as cost
  // entries live in a table of their own, Num still has 3 rows.
  EXPECT_EQ(run(egraph, "(extract 7) (print-size Num)"), "7\n3\n");
}

TEST_P(ExtendedEGraph, CostsSaturateInsteadOfWrapping) {
  EGraph egraph = new_experimental();
  ASSERT_EQ(run(egraph, std::string(kDynamicMath) + " (set-cost (Num 7) 9223372036854775807)"
                                                    "(set-cost (Num 8) 9223372036854775807)"
                                                    "(set-cost (Num 9) 9223372036854775807)"),
            "");
  // Each Num costs its entry of 2^63 - 1 plus 1 for the literal, which is 2^63. The inner Add is
  // then 1 + 2^63 + 2^63 = 2^64 + 1, past the 64-bit range. Wrapped, it would be 1 and the whole
  // term 2^63 + 2; saturated, it stays at 2^64 - 1 through the outer Add as well.
  auto result = egraph.parse_and_run_program(std::nullopt, "(extract (Add (Add (Num 7) (Num 8)) (Num 9)))");
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  const auto* best = result.value().at(0).get_if<CommandOutput::ExtractBest>();
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->cost, 18446744073709551615u);
}

TEST_P(ExtendedEGraph, CostsOfTheCheapestTerm) {
  EGraph egraph = new_experimental();
  ASSERT_EQ(run(egraph, kDynamicMath), "");
  // Runs on the shared e-graph, so cost entries set by one call still hold in the next and the
  // order of the checks matters. A set-cost yields no output, which is why the extraction is at
  // index 0 even when one comes first.
  auto cost_of = [&](const char* text) -> std::uint64_t {
    auto result = egraph.parse_and_run_program(std::nullopt, text);
    EXPECT_TRUE(result.ok()) << result.error().to_string();
    return result.value().at(0).get_if<CommandOutput::ExtractBest>()->cost;
  };
  EXPECT_EQ(cost_of("(extract (Num 3))"), 2u);
  // (Num 3) now costs 100 + 1 = 101, so the Add wins with 1 + 2 + 2 = 5.
  EXPECT_EQ(cost_of("(set-cost (Num 3) 100) (extract (Num 3))"), 5u);
  // An entry of 0 leaves only the children; a set-cost makes its term.
  EXPECT_EQ(cost_of("(set-cost (Num 1) 0) (extract (Num 1))"), 1u);
  // The entry replaces the constructor's own cost and not its child's: 4 + 1 = 5.
  EXPECT_EQ(cost_of("(set-cost (Num 9) 4) (extract (Num 9))"), 5u);
  // The class of (Num 9) holds one term, so a count of 3 is an upper limit, and the output keeps
  // its list form.
  EXPECT_EQ(run(egraph, "(extract (Num 9) 3)"), "(\n   (Num 9)\n)\n");

  EGraph declared = new_experimental();
  // With no entry set, the declared :cost applies: (Num 1) is 6 + 1 = 7 and the Neg around it 1 +
  // 7 = 8.
  ASSERT_EQ(run(declared, "(with-dynamic-cost (datatype Math (Num i64 :cost 6) (Neg Math)))"), "");
  EXPECT_EQ(run(declared, "(extract (Neg (Num 1)))"), "(Neg (Num 1))\n");
  auto result = declared.parse_and_run_program(std::nullopt, "(extract (Neg (Num 1)))");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().at(0).get_if<CommandOutput::ExtractBest>()->cost, 8u);
}

TEST_P(ExtendedEGraph, AnUnextractableWrappedConstructorHasNoCostTable) {
  EGraph egraph = new_experimental();
  ASSERT_EQ(run(egraph, "(sort T) (with-dynamic-cost (constructor Hidden () T :unextractable) (constructor Shown () T))"),
            "");
  EXPECT_TRUE(egraph.functions().contains("cost_table_Shown"));
  EXPECT_FALSE(egraph.functions().contains("cost_table_Hidden"));
  // set-cost turns into a write to the table's cost_table_ name, so the error names the table that
  // was not made.
  EXPECT_NE(run(egraph, "(set-cost (Hidden) 3)").find("cost_table_Hidden"), std::string::npos);
  // datatype* variants get tables; its container sorts none.
  ASSERT_EQ(run(egraph, "(with-dynamic-cost (datatype* (Math (Num i64) (Pair Math Math)) (sort MathVec (Vec Math))))"),
            "");
  EXPECT_TRUE(egraph.functions().contains("cost_table_Num"));
  EXPECT_TRUE(egraph.functions().contains("cost_table_Pair"));
  EXPECT_FALSE(egraph.functions().contains("cost_table_MathVec"));
  // The leading (Hidden) creates the term, so the extraction fails because its class has no
  // extractable constructor, not because the term is absent.
  EXPECT_NE(run(egraph, "(Hidden) (extract (Hidden))")
                .find("Unable to find any valid extraction (likely due to subsume or delete)"),
            std::string::npos);
}

TEST_P(ExtendedEGraph, MultiExtractListsShareTermIds) {
  EGraph egraph = new_experimental();
  ASSERT_EQ(run(egraph, kMath), "");
  auto result = egraph.parse_and_run_program(std::nullopt, "(multi-extract 2 (Num 3) (Add (Num 1) (Num 2)))");
  ASSERT_TRUE(result.ok()) << result.error().to_string();
  const auto* user = result.value().at(0).get_if<CommandOutput::UserDefined>();
  ASSERT_NE(user, nullptr);
  // User outputs are held through a base type; a null here means that another command produced the
  // output.
  const auto* multi = dynamic_cast<const MultiExtractUserOutput*>(user->value.get());
  ASSERT_NE(multi, nullptr);
  ASSERT_EQ(multi->output().terms.size(), 2u);
  // The two roots are in one class, so their variant lists must match. The comparison is of term
  // ids and not of printed text, so it holds only if both lists draw on one shared store of terms.
  EXPECT_EQ(multi->output().terms[0], multi->output().terms[1]);
}

TEST_P(ExtendedEGraph, GetSizeWithoutArgumentsCountsEveryVisibleTable) {
  EGraph egraph = new_experimental();
  ASSERT_EQ(run(egraph, "(relation R (i64)) (relation S (i64)) (R 1) (R 2) (S 5) (let $g (+ 1 2))"), "");
  std::size_t visible = 0;
  // R and S account for 3 rows, and the global $g may add its own, so the total is read from the
  // backend instead of being written down. Names starting with "@" are skipped, as get-size! must
  // do too. The sum is taken before the extraction runs, so that it describes the tables get-size!
  // sees.
  for (const auto& [name, function] : egraph.functions()) {
    if (name.rfind("@", 0) != 0) visible += egraph.backend().table_size(function.backend_id);
  }
  EXPECT_EQ(run(egraph, "(extract (get-size!))"), std::to_string(visible) + "\n");
}

TEST_P(ExtendedEGraph, ExtractionsLogUnderTheirTargets) {
  std::vector<std::string> records;
  // The sink writes to the local records by reference, so the previous one must be put back before
  // this test returns; nothing between here and that call leaves early.
  corvane::LogSink previous = corvane::set_log_sink([&](corvane::LogLevel level, std::string_view target,
                                                        std::string_view text) {
    // Keeps only Info records of the extension's own targets, so logging by the rest of the engine
    // cannot disturb the exact list below.
    if (level != corvane::LogLevel::Info || target.rfind("sarvik_experimental::", 0) != 0) return;
    records.push_back(std::string(target) + ": " + std::string(text));
  });
  EGraph egraph = new_experimental();
  const std::string out =
      run(egraph, std::string(kDynamicMath) + " (extract (Num 3)) (extract (Num 3) 2) (multi-extract 2 (Num 1) 4)");
  corvane::set_log_sink(std::move(previous));
  EXPECT_EQ(out.rfind("error: ", 0), std::string::npos) << out;
  // One record per extraction, in program order. The last names the count asked for, not the
  // number found: the class of (Num 1) has one term and the literal 4 has one form, yet it says 2
  // variants.
  EXPECT_EQ(records, (std::vector<std::string>{
                         "sarvik_experimental::set_cost: extracted with cost 2: (Num 3)",
                         "sarvik_experimental::set_cost: extracted variants:",
                         "sarvik_experimental::multi_extract: extracted 2 variants for each of 2 expressions",
                     }));
}

TEST_P(ExtendedEGraph, RegistersItsSortCommandsAndForms) {
  EGraph egraph = new_experimental();
  EXPECT_NE(egraph.type_info().get_sort_by_name("Rational"), nullptr);
  EXPECT_TRUE(egraph.user_commands().contains("extract"));
  EXPECT_TRUE(egraph.user_commands().contains("multi-extract"));
  EXPECT_TRUE(egraph.user_commands().contains("run-schedule"));
  // Exact counts here and below, so registering another command or command macro means changing
  // them too.
  EXPECT_EQ(egraph.user_commands().size(), 3u);
  EXPECT_EQ(egraph.command_macros().size(), 1u);
  // The plain e-graph knows none of the forms.
  EGraph plain = EGraph::make_default();
  // The extended e-graph expands this same text to nothing without complaint, so an error here
  // comes from the form being unknown.
  EXPECT_NE(run(plain, "(with-ruleset q)").find("error: "), std::string::npos);
  EXPECT_FALSE(plain.user_commands().contains("multi-extract"));
}

TEST_P(ExtendedEGraph, ForDrawsFreshNamesAndEGraphsShareNothing) {
  EGraph first = new_experimental();
  ASSERT_EQ(run(first, "(relation R (i64)) (for ((R x)) ((R x))) (for ((R x)) ((R x)))"), "");
  // Each for makes a ruleset of its own; the first takes the bare name and the second gets the
  // suffix 1.
  EXPECT_TRUE(first.rulesets().contains("@for_ruleset"));
  EXPECT_TRUE(first.rulesets().contains("@for_ruleset1"));
  EGraph second = new_experimental();
  EXPECT_FALSE(second.functions().contains("R"));
  ASSERT_EQ(run(second, "(relation R (i64)) (for ((R x)) ((R x)))"), "");
  // The second e-graph starts again at the bare name although the first has used two, so the
  // source of fresh names belongs to one e-graph and not to the process.
  EXPECT_TRUE(second.rulesets().contains("@for_ruleset"));
  EXPECT_FALSE(second.rulesets().contains("@for_ruleset1"));
}

// Each test runs once with one thread and once with 15 against the same expected text, so results
// must not depend on how work is divided.
INSTANTIATE_TEST_SUITE_P(Threads, ExtendedEGraph, ::testing::Values(1, 15));

}  // namespace extended_egraph_test
}  // namespace sarvik::experimental
