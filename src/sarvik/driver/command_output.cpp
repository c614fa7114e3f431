// The printed forms of command outputs.
#include "sarvik/driver/command_output.h"

#include <fmt/format.h>

#include "support/internal_error.h"
#include "support/overloaded.h"
#include "support/print_quote.h"

namespace sarvik {

namespace {

// A CSV field, quoted only where a reader needs it: around a separator, a
// quotation mark (doubled inside) or a line break.
void append_csv_field(std::string& out, const std::string& field) {
  // Most fields take this path: (Num 3) has none of the four characters and goes out bare, and an
  // empty field adds nothing. A field such as a"b,c comes out as "a""b,c".
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Writes rows in one of two layouts. A call (f 1 2) with output 3 is the line "   (f 1 2) -> 3"
// inside parentheses in Default mode, and the record f,1,2,3 otherwise. With no rows, Default
// still prints the two parentheses while CSV prints nothing.
void fmt_print_function(std::string& out, const CommandOutput::PrintFunction& o) {
  // A relation's outputs are all the unit value: not shown.
  const bool show_outputs = o.function.schema.output->name() != "Unit";
  if (o.mode == PrintFunctionMode::Default) {
    out += "(\n";
    for (const auto& [call, output] : o.rows) {
      out += "   ";
      out += o.termdag.to_string(call);
      if (show_outputs) out += " -> " + o.termdag.to_string(output);
      out += '\n';
    }
    out += ")\n";
    return;
  }
  for (const auto& [call, output] : o.rows) {
    const Term& term = o.termdag.get(call);
    // CSV splits a call into its name and arguments, so the call must be an application. Rows
    // before the offending one are already in out when this throws. The listing above prints whole
    // terms and has no such need.
    if (term.kind() != Term::Kind::App) throw corvane::InternalError("Expect function_to_dag to return a list of apps.");
    append_csv_field(out, term.name());
    for (TermId child : term.children()) {
      out += ',';
      // Only the top level is split: a nested argument is printed as one term in one field, quoted
      // if its text holds a comma or a quotation mark.
      append_csv_field(out, o.termdag.to_string(child));
    }
    if (show_outputs) {
      out += ',';
      append_csv_field(out, o.termdag.to_string(output));
    }
    out += '\n';
  }
}

std::string debug_term_ids(const std::vector<TermId>& ids) { return fmt::format("[{}]", fmt::join(ids, ", ")); }

// Doubled braces in the format string are fmt's escape for literal ones; the single pairs take the
// arguments in order.
std::string debug_function(const Function& f) {
  std::string inputs;
  for (std::size_t i = 0; i < f.schema.input.size(); ++i) {
    if (i > 0) inputs += ", ";
    inputs += f.schema.input[i]->debug_string();
  }
  return fmt::format(
      "Function {{ decl: {}, schema: ResolvedSchema {{ input: [{}], output: {} }}, backend_id: {}, "
      "can_subsume: {} }}",
      f.decl.debug_string(), inputs, f.schema.output->debug_string(), debug(f.backend_id), f.can_subsume);
}

std::string debug_proof_store(const ProofStore& store) {
  std::string proofs = "{";
  // The entries come from a range loop without an index, so a flag decides where the separator
  // goes. An empty store gives {}.
  bool first = true;
  for (const auto& [id, term] : store.id_to_proof) {
    if (!first) proofs += ", ";
    first = false;
    proofs += fmt::format("{}: {}", id, term);
  }
  proofs += "}";
  return fmt::format("ProofStore {{ term_dag: {}, id_to_proof: {} }}", store.term_dag.debug_string(), proofs);
}

}  // namespace

// Visits the node with one lambda per alternative, so a new alternative needs a branch both here
// and in fmt. Unlike fmt, it also shows term stores, costs and ids, and gives text for a schedule
// run. A UserDefined value must not be null, as both visitors dereference it.
std::string CommandOutput::debug_string() const {
  return std::visit(
      corvane::Overloaded{
          [](const PrintFunctionSize& o) { return fmt::format("PrintFunctionSize({})", o.rows); },
          [](const PrintAllFunctionsSize& o) {
            std::string sizes;
            for (std::size_t i = 0; i < o.sizes.size(); ++i) {
              if (i > 0) sizes += ", ";
              sizes += fmt::format("({}, {})", corvane::quoted(o.sizes[i].first), o.sizes[i].second);
            }
            return fmt::format("PrintAllFunctionsSize([{}])", sizes);
          },
          [](const ExtractBest& o) {
            return fmt::format("ExtractBest({}, {}, {})", o.termdag.debug_string(), o.cost, o.term);
          },
          [](const ExtractVariants& o) {
            return fmt::format("ExtractVariants({}, {})", o.termdag.debug_string(), debug_term_ids(o.terms));
          },
          [](const ProveExists& o) {
            return fmt::format("ProveExists {{ proof_store: {}, proof_id: {} }}", debug_proof_store(o.proof_store),
                               o.proof_id);
          },
          [](const OverallStatistics& o) { return fmt::format("OverallStatistics({})", o.report.debug()); },
          [](const PrintFunction& o) {
            std::string rows;
            for (std::size_t i = 0; i < o.rows.size(); ++i) {
              // The separator goes before each row but the first, so no rows give [] and two rows
              // give [(4, 5), (6, 7)].
              if (i > 0) rows += ", ";
              rows += fmt::format("({}, {})", o.rows[i].first, o.rows[i].second);
            }
            return fmt::format("PrintFunction({}, {}, [{}], {})", debug_function(o.function), o.termdag.debug_string(),
                               rows, o.mode == PrintFunctionMode::Default ? "Default" : "CSV");
          },
          [](const RunSchedule& o) { return fmt::format("RunSchedule({})", o.report.debug()); },
          [](const UserDefined& o) { return fmt::format("UserDefined({})", o.value->debug_string()); },
      },
      node_);
}

// Appends to out and never clears it, so outputs can be gathered in one string. The branches that
// add a line break do so themselves; a user-defined value's text is added exactly as it returns
// it, with no line break put after it.
void CommandOutput::fmt(std::string& out) const {
  std::visit(corvane::Overloaded{
                 [&](const PrintFunctionSize& o) { out += std::to_string(o.rows) + "\n"; },
                 [&](const PrintAllFunctionsSize& o) {
                   out += '(';
                   for (std::size_t i = 0; i < o.sizes.size(); ++i) {
                     // The space after the line break lines later entries up with the first,
                     // behind the opening parenthesis: f with 2 rows and g with 5 print as "((f
                     // 2)", then " (g 5))". No functions print as "()".
                     if (i > 0) out += "\n ";
                     out += '(' + o.sizes[i].first + ' ' + std::to_string(o.sizes[i].second) + ')';
                   }
                   out += ")\n";
                 },
                 [&](const ExtractBest& o) { out += o.termdag.to_string(o.term) + "\n"; },
                 [&](const ExtractVariants& o) {
                   out += "(\n";
                   // Same three-space indent as the function listing; with no terms only the two
                   // parentheses remain.
                   for (TermId t : o.terms) out += "   " + o.termdag.to_string(t) + "\n";
                   out += ")\n";
                 },
                 [&](const ProveExists& o) { out += o.proof_store.proof_text(o.proof_id) + "\n"; },
                 [&](const OverallStatistics& o) {
                   out += "Overall statistics:\n";
                   o.report.to_text(out);
                 },
                 [&](const PrintFunction& o) { fmt_print_function(out, o); },
                 [&](const RunSchedule&) {},
                 [&](const UserDefined& o) { out += o.value->to_string(); },
             },
             node_);
}

}  // namespace sarvik
