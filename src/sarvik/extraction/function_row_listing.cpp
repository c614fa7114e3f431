// Listing a function's rows: the costs of every listed column once, in row
// order, then the terms of any run of rows along the chosen rows.
#include "sarvik/extraction/function_row_listing.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "sarvik/extraction/canonical_roots.h"
#include "support/internal_error.h"
#include "support/log.h"

namespace sarvik {

EngineResult<FunctionRowListing> FunctionRowListing::list(EGraph& egraph, const std::string& name, std::size_t rows,
                                                          bool outputs) {
  const auto it = egraph.functions().find(name);
  if (it == egraph.functions().end()) {
    return corvane::err(Error(TypeError::named(TypeError::Kind::UnboundFunction, name, Span::code())));
  }
  const Function& function = it->second;
  std::vector<SortPtr> roots = function.schema.input;
  if (outputs) roots.push_back(function.schema.output);
  // Only the columns listed are extracted, so only what they reach is
  // costed: over a large instance with a small table, relaxing every
  // e-class cost far more than the rows' terms.
  const std::size_t inputs = function.schema.input.size();
  const std::size_t width = inputs + (outputs ? 1 : 0);
  std::vector<std::pair<Value, SortPtr>> listed;
  std::size_t listed_rows = 0;
  egraph.backend().for_each(function.backend_id, [&](const sarvik_bridge::FunctionRow& row) {
    if (listed_rows >= rows) return;
    if (row.vals.size() < width) throw corvane::InternalError("a row without an output column: " + name);
    ++listed_rows;
    for (std::size_t i = 0; i < width; ++i) listed.emplace_back(row.vals[i], roots[i]);
  });
  FunctionRowListing listing(function, CORVANE_TRY(Extractor::compute_costs_reaching(
                                           egraph, std::move(roots), listed, std::make_unique<SumCostModel>(),
                                           ExtractionFilter{})));
  listing.outputs_ = outputs;
  listing.rows_ = listed_rows;
  listing.width_ = width;
  // The costs fill the extractor's own lookups as they go, so they are
  // read here, on one thread, and the rebuilds read them only.
  // The leaders come from one pass over each listed sort's union-find,
  // where asking per value had scanned the whole table for every listed
  // column: a minute for the 6,050 rows of a term-encoded AC sum of eight.
  listing.columns_.reserve(listed.size());
  std::vector<std::pair<const Sort*, CanonicalRoots>> roots_of;
  auto roots_for = [&](const Sort& sort) -> const CanonicalRoots& {
    for (const auto& [known, roots] : roots_of) {
      if (known == &sort) return roots;
    }
    return roots_of.emplace_back(&sort, CanonicalRoots(egraph, sort)).second;
  };
  for (const auto& [value, sort] : listed) {
    const Value root = roots_for(*sort).root(value);
    listing.columns_.push_back(ListedColumn{value, root, listing.extractor_.value_cost(egraph, root, sort)});
  }
  listing.rebuilt_.assign(listed.size(), 0);
  return listing;
}

EngineResult<FunctionRowListing> FunctionRowListing::list_printed(EGraph& egraph, const std::string& name,
                                                                  std::optional<std::uint64_t> rows,
                                                                  PrintFunctionMode mode) {
  const char* mode_name = mode == PrintFunctionMode::CSV ? "csv" : "default";
  if (rows) {
    corvane::log_lazy(corvane::LogLevel::Info, "sarvik", [&] {
      return fmt::format("Printing up to {} tuples of function {} as {}", *rows, name, mode_name);
    });
  } else {
    corvane::log_lazy(corvane::LogLevel::Info, "sarvik",
                      [&] { return fmt::format("Printing all tuples of function {} as {}", name, mode_name); });
  }
  const std::size_t limit =
      rows ? static_cast<std::size_t>(std::min<std::uint64_t>(*rows, std::numeric_limits<std::size_t>::max()))
           : std::numeric_limits<std::size_t>::max();
  return list(egraph, name, limit, true);
}

void FunctionRowListing::prefetch_column(std::size_t begin, std::size_t end, std::size_t i,
                                         std::vector<Value>& scratch) const {
  scratch.clear();
  for (std::size_t row = begin; row < end; ++row) {
    if (columns_[row * width_ + i].cost) scratch.push_back(columns_[row * width_ + i].root);
  }
  const std::size_t inputs = function_->schema.input.size();
  extractor_.prefetch_terms(scratch, i < inputs ? function_->schema.input[i] : function_->schema.output);
}

FunctionRowTerms FunctionRowListing::terms(EGraph& egraph, std::size_t begin, std::size_t end,
                                           TermDag termdag_in) const {
  const Function& function = *function_;
  const std::size_t inputs = function.schema.input.size();
  FunctionRowTerms result;
  result.termdag = std::move(termdag_in);
  if (outputs_) result.outputs.emplace();
  TermDag& termdag = result.termdag;
  result.terms.reserve(end - begin);
  if (outputs_) result.outputs->reserve(end - begin);
  // One cache for the run: hints over one set of variables share their
  // terms.
  ReconstructCache cache(end - begin);
  auto column_term = [&](std::size_t at, const SortPtr& sort) {
    const ListedColumn& column = columns_[at];
    std::optional<TermId> term;
    // A cost without a chosen row (saturated costs) is no term either.
    if (column.cost) term = extractor_.reconstruct_term(egraph, termdag, column.root, sort, cache);
    if (!term) return termdag.var("Unextractable");
    rebuilt_[at] = 1;
    return *term;
  };
  std::vector<TermId> children;
  std::vector<Value> ahead;
  for (std::size_t r = begin; r < end; ++r) {
    // The next few rows' terms are loaded before they are walked.
    if ((r - begin) % kRowsPrefetched == 0) {
      const std::size_t last = std::min(end, r + kRowsPrefetched);
      for (std::size_t i = 0; i < width_; ++i) prefetch_column(r, last, i, ahead);
    }
    const std::size_t first = r * width_;
    children.clear();
    for (std::size_t i = 0; i < inputs; ++i) children.push_back(column_term(first + i, function.schema.input[i]));
    result.terms.push_back(termdag.app_of(function.decl.name, children));
    if (outputs_) result.outputs->push_back(column_term(first + inputs, function.schema.output));
  }
  return result;
}

std::optional<Extractor::NodeRef> FunctionRowListing::column_node(std::size_t row, std::size_t i) const {
  const std::size_t at = row * width_ + i;
  const ListedColumn& column = columns_[at];
  if (!column.cost) return std::nullopt;
  const std::size_t inputs = function_->schema.input.size();
  const SortPtr& sort = i < inputs ? function_->schema.input[i] : function_->schema.output;
  return extractor_.root_node(column.root, *sort);
}

void FunctionRowListing::log_columns() const {
  const std::size_t inputs = function_->schema.input.size();
  for (std::size_t at = 0; at < columns_.size(); ++at) {
    const std::size_t i = at % width_;
    const SortPtr& sort = i < inputs ? function_->schema.input[i] : function_->schema.output;
    log_root_extraction(columns_[at].value, *sort, rebuilt_[at] ? columns_[at].cost : std::nullopt);
  }
}

}  // namespace sarvik
