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

}  // namespace command_output_test
