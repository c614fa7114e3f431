// multi-extract: every root evaluated, one extractor over their sorts, the
// variants collected root by root into one term store.
#include "sarvik-experimental/multi_extract.h"

#include <fmt/format.h>

#include <utility>

#include "sarvik-experimental/dynamic_cost.h"
#include "sarvik/extraction/extract.h"
#include "support/log.h"

namespace sarvik::experimental {

// Turns a count and one or more expressions into lists of variant terms. update evaluates the
// arguments in order, computes costs over the roots' sorts, then has the variants collected into
// the output's termdag. The lists in terms refer to entries of that store, so the two are kept
// together in one output object; the debug form prints the numbers, not the terms.
std::string MultiExtractUserOutput::debug_string() const {
  std::string out = fmt::format("MultiExtractOutput {{ termdag: TermDag {{ {} terms }}, terms: [", output_.termdag.size());
  for (std::size_t i = 0; i < output_.terms.size(); ++i) {
    if (i > 0) out += ", ";
    out += '[';
    for (std::size_t j = 0; j < output_.terms[i].size(); ++j) {
      if (j > 0) out += ", ";
      out += std::to_string(output_.terms[i][j]);
    }
    out += ']';
  }
  return out + "] }";
}

EngineResult<std::optional<CommandOutput>> MultiExtractCommand::update(EGraph& egraph, const std::vector<Expr>& args) {
  // The count plus at least one root: with a single argument there would be no sort to compute
  // costs for.
  if (args.size() < 2) {
    return corvane::err(Error(Error::ExtractError{"usage: (multi-extract <count> <expr>+)"}));
  }
  const std::size_t count = CORVANE_TRY(eval_count(egraph, args[0]));
  std::vector<SortPtr> sorts;
  std::vector<std::pair<Value, SortPtr>> roots;
  for (std::size_t i = 1; i < args.size(); ++i) {
    auto [sort, value] = CORVANE_TRY(egraph.eval_expr(args[i]));
    // This copy must come first, since the next line moves sort away and would leave nothing to
    // push here.
    sorts.push_back(sort);
    roots.emplace_back(value, std::move(sort));
  }
  Extractor extractor = CORVANE_TRY(
      Extractor::compute_costs(egraph, std::move(sorts), std::make_unique<CostTableModel>(), ExtractionFilter{}));
  MultiExtractOutput output;
  output.terms = multi_extract_collect(extractor, egraph, output.termdag, count, roots);
  corvane::log_lazy(corvane::LogLevel::Info, kMultiExtractLogTarget, [&] {
    return fmt::format("extracted {} variants for each of {} expressions", count, roots.size());
  });
  return std::optional<CommandOutput>(
      CommandOutput::UserDefined{std::make_shared<MultiExtractUserOutput>(std::move(output))});
}

}  // namespace sarvik::experimental
