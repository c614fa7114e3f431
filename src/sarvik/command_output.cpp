// The printed forms of command outputs.
#include "sarvik/command_output.h"

#include "support/overloaded.h"

namespace sarvik {

// Appends to out without clearing it, so outputs formatted into one string follow one another. A
// RunSchedule output adds nothing.
void CommandOutput::fmt(std::string& out) const {
  std::visit(corvane::Overloaded{
                 [&](const PrintFunctionSize& o) { out += std::to_string(o.rows) + "\n"; },
                 [&](const PrintAllFunctionsSize& o) {
                   out += '(';
                   for (std::size_t i = 0; i < o.sizes.size(); ++i) {
                     // The newline and space line later entries up under the first: sizes A 1 and
                     // B 2 print as "((A 1)" and then " (B 2))", while no sizes at all print as
                     // "()".
                     if (i > 0) out += "\n ";
                     out += '(' + o.sizes[i].first + ' ' + std::to_string(o.sizes[i].second) + ')';
                   }
                   out += ")\n";
                 },
                 [&](const ExtractBest& o) { out += o.termdag.to_string(o.term) + "\n"; },
                 [&](const ExtractVariants& o) {
                   // With no terms the two parentheses still appear, each on its own line.
                   out += "(\n";
                   for (TermId t : o.terms) out += "   " + o.termdag.to_string(t) + "\n";
                   out += ")\n";
                 },
                 [&](const OverallStatistics& o) {
                   out += "Overall statistics:\n";
                   o.report.to_text(out);
                 },
                 [&](const RunSchedule&) {},
                 [&](const UserDefined& o) { out += o.value->to_string(); },
             },
             node_);
}

}  // namespace sarvik
