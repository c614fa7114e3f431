// The extract and output commands: the best term (or the cheapest
// variants) of an evaluated expression, printed or appended to a file.
#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "sarvik/extraction/extract.h"
#include "sarvik/front_end/type_info.h"
#include "support/log.h"

namespace sarvik {

namespace {

constexpr const char* kExtractCommandLogTarget = "sarvik";
constexpr const char* kNoExtraction = "Unable to find any valid extraction (likely due to subsume or delete)";

Error extract_command_io_error(const std::string& path, const Span& span) {
  return Error(Error::IoError::from_code(path, std::error_code(errno, std::generic_category()), span));
}

// Closes the file on every path out of the command.
struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
  }
};

}  // namespace

EngineResult<std::optional<CommandOutput>> EGraph::run_extract(const ResolvedCommand::Extract& extract) {
  // The count first: a refused count changes nothing, not even by
  // inserting the extracted term. A literal count needs no rule run.
  std::int64_t count = 0;
  if (extract.variants.is_lit() && extract.variants.as_lit().lit.kind() == Literal::Kind::Int) {
    count = extract.variants.as_lit().lit.as_int();
  } else {
    const Value value = CORVANE_TRY(eval_resolved_expr(extract.span, extract.variants));
    count = database().base_values().unwrap<std::int64_t>(value);
  }
  if (count < 0) return corvane::err(Error(Error::ExtractError{"Cannot extract negative number of variants"}));
  const SortPtr sort = output_sort(type_info_, extract.expr);
  const Value value = CORVANE_TRY(eval_resolved_expr(extract.span, extract.expr));
  Extractor extractor = CORVANE_TRY(Extractor::compute_costs(*this, std::vector<SortPtr>{sort},
                                                             std::make_unique<SumCostModel>(), ExtractionFilter{}));
  TermDag termdag;
  if (count == 0) {
    const std::optional<CostedTerm> best = extract_best(extractor, *this, termdag, value);
    if (!best) return corvane::err(Error(Error::ExtractError{kNoExtraction}));
    corvane::log_lazy(corvane::LogLevel::Info, kExtractCommandLogTarget, [&] {
      return fmt::format("extracted with cost {}: {}", best->cost, termdag.to_string(best->term));
    });
    return std::optional<CommandOutput>(CommandOutput::ExtractBest{std::move(termdag), best->cost, best->term});
  }
  std::vector<TermId> terms;
  for (const CostedTerm& variant : extract_variants(extractor, *this, termdag, value, static_cast<std::size_t>(count))) {
    terms.push_back(variant.term);
  }
  corvane::log_lazy(corvane::LogLevel::Info, kExtractCommandLogTarget, [&] {
    return fmt::format("extracted {} variants for {}", terms.size(), extract.expr.to_string());
  });
  return std::optional<CommandOutput>(CommandOutput::ExtractVariants{std::move(termdag), std::move(terms)});
}

EngineResult<corvane::Unit> EGraph::output_terms(const Span& span, const std::string& file,
                                                 const std::vector<ResolvedExpr>& exprs) {
  // The path is used as written: opened directly, never through a shell.
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "ab"));
  if (!out) return corvane::err(extract_command_io_error(file, span));
  // Evaluating may insert the terms, so every expression is evaluated
  // before the one extractor is built over the tables.
  std::vector<std::pair<SortPtr, Value>> roots;
  for (const ResolvedExpr& expr : exprs) {
    const Value value = CORVANE_TRY(eval_resolved_expr(span, expr));
    roots.emplace_back(output_sort(type_info_, expr), value);
  }
  Extractor extractor = CORVANE_TRY(
      Extractor::compute_costs(*this, std::nullopt, std::make_unique<SumCostModel>(), ExtractionFilter{}));
  TermDag termdag;
  for (const auto& [sort, value] : roots) {
    const std::optional<CostedTerm> best = extract_best_for_sort(extractor, *this, termdag, value, sort);
    if (!best) return corvane::err(Error(Error::ExtractError{kNoExtraction}));
    const std::string line = termdag.to_string(best->term) + "\n";
    if (std::fwrite(line.data(), 1, line.size(), out.get()) != line.size()) {
      return corvane::err(extract_command_io_error(file, span));
    }
  }
  if (std::fclose(out.release()) != 0) return corvane::err(extract_command_io_error(file, span));
  corvane::log_lazy(corvane::LogLevel::Info, kExtractCommandLogTarget, [&] { return fmt::format("Output to '{}'.", file); });
  return corvane::Unit{};
}

}  // namespace sarvik
