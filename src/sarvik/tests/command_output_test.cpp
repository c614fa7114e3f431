// The printed forms of command outputs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sarvik/driver/command_output.h"

namespace command_output_test {

using sarvik::CommandOutput;

// The two forms differ in case, so a row tells which method was used: the printed form is expected
// as "shown", the debug form as "UserDefined(Shown)".
class Shown final : public sarvik::UserOutput {
 public:
  std::string to_string() const override { return "shown"; }
  std::string debug_string() const override { return "Shown"; }
};

TEST(CommandOutput, PrintedForms) {
  // Terms are built bottom up, since app takes the ids of children that are already in the dag;
  // num appears twice in add and is printed in full both times.
  sarvik::TermDag dag;
  const auto one = dag.lit(sarvik::Literal::integer(1));
  const auto num = dag.app("Num", {one});
  const auto add = dag.app("Add", {num, num});
  sarvik::report::RunReport stats;
  // Only the search map gets an entry, yet the expected line also gives merge and rebuild as
  // 0.000s, so a rule set absent from those maps has to print as zero instead of being dropped or
  // failing a lookup.
  stats.search_and_apply_time_per_ruleset.insert({"", sarvik::report::Duration()});
  // Each text is compared whole, line ends included. The user output comes back without an added
  // newline, a schedule prints nothing even when its report has entries, and the cost 2 given to
  // ExtractBest does not appear beside the term.
  const std::pair<CommandOutput, std::string> rows[] = {
      {CommandOutput::PrintFunctionSize{2}, "2\n"},
      {CommandOutput::PrintAllFunctionsSize{}, "()\n"},
      {CommandOutput::PrintAllFunctionsSize{{{"edge", 3}, {"path", 6}}}, "((edge 3)\n (path 6))\n"},
      {CommandOutput::ExtractBest{dag, 2, num}, "(Num 1)\n"},
      {CommandOutput::ExtractVariants{dag, {num, add}}, "(\n   (Num 1)\n   (Add (Num 1) (Num 1))\n)\n"},
      {CommandOutput::ExtractVariants{dag, {}}, "(\n)\n"},
      {CommandOutput::OverallStatistics{{}}, "Overall statistics:\n"},
      {CommandOutput::OverallStatistics{stats},
       "Overall statistics:\nRuleset : search 0.000s, merge 0.000s, rebuild 0.000s\n"},
      {CommandOutput::RunSchedule{stats}, ""},
      {CommandOutput::UserDefined{std::make_shared<Shown>()}, "shown"},
  };
  for (const auto& [output, text] : rows) EXPECT_EQ(output.to_string(), text);
}

// A listing shows outputs unless the output sort is Unit; CSV quotes only
// the fields that need it.
TEST(CommandOutput, PrintFunctionAndProofForms) {
  sarvik::TermDag dag;
  const auto one = dag.lit(sarvik::Literal::integer(1));
  // A string term prints with its own quotes, so the CSV field has two layers: the text "a,b" has
  // each quote doubled and is then wrapped in another pair, which gives """a,b""".
  const auto text = dag.lit(sarvik::Literal::string("a,b"));
  const auto call = dag.app("f", {one, text});
  // A variable prints bare, so its line break reaches the CSV field directly; that field is
  // wrapped in quotes but has none inside to double.
  const auto line = dag.var("x\ny");
  sarvik::Function f;
  f.decl.name = "f";
  f.schema.output = std::make_shared<sarvik::EqSort>("M");
  // The copy comes before the output sort is replaced, so f keeps M and its rows still expect the
  // output, while the rows of unit expect it to be left out.
  sarvik::Function unit = f;
  unit.schema.output = std::make_shared<sarvik::EqSort>("Unit");
  using PF = CommandOutput::PrintFunction;
  // The same entry is listed in both modes: Default shows the call as a term, CSV flattens it to
  // function name, arguments and output. The proof row looks id 4 up in the store's map and prints
  // the term found there, not the id.
  const std::pair<CommandOutput, std::string> rows[] = {
      {PF{f, dag, {{call, one}}, sarvik::PrintFunctionMode::Default}, "(\n   (f 1 \"a,b\") -> 1\n)\n"},
      {PF{f, dag, {}, sarvik::PrintFunctionMode::Default}, "(\n)\n"},
      {PF{unit, dag, {{call, one}}, sarvik::PrintFunctionMode::Default}, "(\n   (f 1 \"a,b\")\n)\n"},
      {PF{f, dag, {{call, line}, {call, one}}, sarvik::PrintFunctionMode::CSV},
       "f,1,\"\"\"a,b\"\"\",\"x\ny\"\nf,1,\"\"\"a,b\"\"\",1\n"},
      {PF{unit, dag, {{call, one}}, sarvik::PrintFunctionMode::CSV}, "f,1,\"\"\"a,b\"\"\"\n"},
      {CommandOutput::ProveExists{sarvik::ProofStore{dag, {{4, call}}}, 4}, "(f 1 \"a,b\")\n"},
  };
  for (const auto& [output, printed] : rows) EXPECT_EQ(output.to_string(), printed);
}

// The debug form names the variant and shows its fields in order, the
// stores and reports in their own debug forms.
TEST(CommandOutput, DebugForms) {
  sarvik::TermDag dag;
  const auto one = dag.lit(sarvik::Literal::integer(1));
  const auto num = dag.app("Num", {one});
  // Taken after the last term is added, because the rows embed this text and a term added later
  // would make it differ from the dag they hold.
  const std::string dag_text = dag.debug_string();
  sarvik::report::RunReport stats;
  // Just these fields are filled, so the expected text covers both filled and empty maps.
  // Duration(1, 5) is one second and five nanoseconds, shown as separate numbers.
  stats.updated = true;
  stats.num_matches_per_rule.insert({"r", 3});
  stats.merge_time_per_ruleset.insert({"", sarvik::report::Duration(1, 5)});
  const std::string stats_text =
      "RunReport { iterations: [], updated: true, search_and_apply_time_per_rule: {}, num_matches_per_rule: "
      "{\"r\": 3}, search_and_apply_time_per_ruleset: {}, merge_time_per_ruleset: {\"\": Duration { secs: 1, "
      "nanos: 5 }}, rebuild_time_per_ruleset: {} }";
  sarvik::Function f;
  f.decl.name = "f";
  f.schema.input = {std::make_shared<sarvik::EqSort>("M")};
  f.schema.output = std::make_shared<sarvik::EqSort>("N");
  // The declaration's part is taken from its own debug_string, so this test fixes the text around
  // it but not its content. The backend id and can_subsume are left at their defaults, hence 0 and
  // false.
  const std::string f_text = "Function { decl: " + f.decl.debug_string() +
                             ", schema: ResolvedSchema { input: [EqSort { name: \"M\" }], output: EqSort { name: "
                             "\"N\" } }, backend_id: FunctionId(0), can_subsume: false }";
  // Debug rows show term ids where the printed forms show terms. Ids follow the order of
  // insertion: the literal is 0 and num is 1, so {num, one} becomes [1, 0] and the proof map {4:
  // 1}.
  const std::pair<CommandOutput, std::string> rows[] = {
      {CommandOutput::PrintFunctionSize{2}, "PrintFunctionSize(2)"},
      {CommandOutput::PrintAllFunctionsSize{{{"edge", 3}, {"path", 6}}},
       "PrintAllFunctionsSize([(\"edge\", 3), (\"path\", 6)])"},
      {CommandOutput::ExtractBest{dag, 2, num}, "ExtractBest(" + dag_text + ", 2, 1)"},
      {CommandOutput::ExtractVariants{dag, {num, one}}, "ExtractVariants(" + dag_text + ", [1, 0])"},
      {CommandOutput::ProveExists{sarvik::ProofStore{dag, {{4, num}}}, 4},
       "ProveExists { proof_store: ProofStore { term_dag: " + dag_text + ", id_to_proof: {4: 1} }, proof_id: 4 }"},
      {CommandOutput::OverallStatistics{stats}, "OverallStatistics(" + stats_text + ")"},
      {CommandOutput::PrintFunction{f, dag, {{num, one}}, sarvik::PrintFunctionMode::CSV},
       "PrintFunction(" + f_text + ", " + dag_text + ", [(1, 0)], CSV)"},
      {CommandOutput::RunSchedule{{}},
       "RunSchedule(RunReport { iterations: [], updated: false, search_and_apply_time_per_rule: {}, "
       "num_matches_per_rule: {}, search_and_apply_time_per_ruleset: {}, merge_time_per_ruleset: {}, "
       "rebuild_time_per_ruleset: {} })"},
      {CommandOutput::UserDefined{std::make_shared<Shown>()}, "UserDefined(Shown)"},
  };
  for (const auto& [output, text] : rows) EXPECT_EQ(output.debug_string(), text);
  // Without this literal the rows would only compare the dag's debug form with itself; it also
  // fixes the ids 0 and 1 that they rely on.
  EXPECT_EQ(dag_text, "TermDag { nodes: {Lit(Int(1)), App(\"Num\", [0])} }");
}

}  // namespace command_output_test
