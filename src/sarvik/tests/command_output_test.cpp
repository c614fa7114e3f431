// The printed forms of command outputs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sarvik/command_output.h"

namespace command_output_test {

using sarvik::CommandOutput;

class Shown final : public sarvik::UserOutput {
 public:
  std::string to_string() const override { return "shown"; }
  std::string debug_string() const override { return "Shown"; }
};

TEST(CommandOutput, PrintedForms) {
  sarvik::TermDag dag;
  const auto one = dag.lit(sarvik::Literal::integer(1));
  const auto num = dag.app("Num", {one});
  const auto add = dag.app("Add", {num, num});
  sarvik::report::RunReport stats;
  stats.search_and_apply_time_per_ruleset.insert({"", sarvik::report::Duration()});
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
  const auto text = dag.lit(sarvik::Literal::string("a,b"));
  const auto call = dag.app("f", {one, text});
  const auto line = dag.var("x\ny");
  sarvik::Function f;
  f.decl.name = "f";
  f.schema.output = std::make_shared<sarvik::EqSort>("M");
  sarvik::Function unit = f;
  unit.schema.output = std::make_shared<sarvik::EqSort>("Unit");
  using PF = CommandOutput::PrintFunction;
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

}  // namespace command_output_test
