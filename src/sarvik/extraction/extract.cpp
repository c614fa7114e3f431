// Extraction requests: the best term of a value, the cheapest variants of
// an e-class, the terms of a function's rows, and the host's entries.
#include <fmt/format.h>

#include <algorithm>

#include "sarvik/extraction/canonical_roots.h"
#include "sarvik/extraction/extract.h"
#include "sarvik/extraction/function_row_listing.h"
#include "support/internal_error.h"
#include "support/log.h"

namespace sarvik {

namespace {

constexpr const char* kExtractLogTarget = "sarvik::extract";

// Zero root sorts throw just as several do. The reference points into the extractor's own list, so
// it must not outlive the extractor.
const SortPtr& single_root(const Extractor& extractor, const char* request) {
  if (extractor.root_sorts().size() != 1) throw corvane::InternalError(fmt::format("{} requires a single rootsort", request));
  return extractor.root_sorts().front();
}

// An unknown name throws instead of returning null, so callers must pass names already known to
// exist. The reference points into the e-graph's function map.
const Function& find_function(const EGraph& egraph, const std::string& name) {
  const auto it = egraph.functions().find(name);
  if (it == egraph.functions().end()) throw corvane::InternalError("Could not find function " + name);
  return it->second;
}

// A row producing the e-class, as variant extraction ranks it.
struct VariantRow {
  const Function* function;
  Cost cost;
  // An own copy of the row, because sorting and rebuilding happen after the table scan that
  // produced it has ended.
  std::vector<Value> columns;
};

// A strict ordering, as the sort requires. Cost 2 from "Mul" goes before cost 3 from "Add"; at
// equal cost and name, columns [4, 9] go before [5, 1], since raw ids are compared from the left
// and 4 < 5.
bool variant_before(const VariantRow& a, const VariantRow& b) {
  if (a.cost != b.cost) return a.cost < b.cost;
  if (a.function->decl.name != b.function->decl.name) return a.function->decl.name < b.function->decl.name;
  return std::lexicographical_compare(a.columns.begin(), a.columns.end(), b.columns.begin(), b.columns.end(),
                                      [](Value x, Value y) { return x.raw() < y.raw(); });
}

}  // namespace

Value EGraph::canonical_root(Value value, const Sort& sort) {
  const Function* function = union_find_function(*this, sort);
  if (function == nullptr) return value;
  // Starting from the value itself makes a value without a row its own leader.
  Value root = value;
  // Scans the whole table on each call, without stopping at the first match, because a later row
  // for the same value must replace an earlier one. It takes one step to the parent and does not
  // follow the parent's own row.
  backend_.for_each(function->backend_id, [&](const sarvik_bridge::FunctionRow& row) {
    if (row.vals.size() >= 2 && row.vals[0] == value) root = row.vals[1];
  });
  return root;
}

namespace {

// The cache holds terms of `termdag` only, which shares equal terms: a
// term found there is the one rebuilding would give.
std::optional<CostedTerm> best_for_sort(const Extractor& extractor, EGraph& egraph, TermDag& termdag, Value value,
                                        const SortPtr& sort, ReconstructCache& cache) {
  // Costs and chosen rows are looked up under the leader, while the log record keeps the value the
  // caller asked about.
  const Value root = egraph.canonical_root(value, *sort);
  const std::optional<Cost> cost = extractor.value_cost(egraph, root, sort);
  std::optional<TermId> term;
  if (cost) term = extractor.reconstruct_term(egraph, termdag, root, sort, cache);
  // A cost without a chosen row (saturated costs) is no term either.
  log_root_extraction(value, *sort, term ? cost : std::nullopt);
  if (!term) return std::nullopt;
  return CostedTerm{*cost, *term};
}

}  // namespace

void log_root_extraction(Value value, const Sort& sort, std::optional<Cost> cost) {
  if (!cost) {
    corvane::log_lazy(corvane::LogLevel::Error, kExtractLogTarget, [&] {
      return fmt::format("Unextractable root Value({}) with sort {}", value.raw(), sort.name());
    });
    return;
  }
  corvane::log_lazy(corvane::LogLevel::Debug, kExtractLogTarget,
                    [&] { return fmt::format("Best cost for the extract root: {}", *cost); });
}

std::optional<CostedTerm> extract_best_for_sort(const Extractor& extractor, EGraph& egraph, TermDag& termdag,
                                             Value value, const SortPtr& sort) {
  // A fresh cache per call, since the ids it holds mean nothing in another caller's termdag.
  ReconstructCache cache;
  return best_for_sort(extractor, egraph, termdag, value, sort, cache);
}

std::optional<CostedTerm> extract_best(const Extractor& extractor, EGraph& egraph, TermDag& termdag, Value value) {
  return extract_best_for_sort(extractor, egraph, termdag, value, single_root(extractor, "extract_best"));
}

std::vector<CostedTerm> extract_variants_for_sort(const Extractor& extractor, EGraph& egraph, TermDag& termdag,
                                               Value value, std::size_t count, const SortPtr& sort) {
  if (!sort->is_eq_sort()) {
    corvane::log(corvane::LogLevel::Warn, kExtractLogTarget,
                 "extracting multiple variants for containers or primitives is not implemented, returning a single "
                 "variant.");
    std::vector<CostedTerm> single;
    // The count plays no part here: the result holds one term, or none when the value cannot be
    // extracted.
    if (auto best = extract_best_for_sort(extractor, egraph, termdag, value, sort)) single.push_back(*best);
    return single;
  }
  // The scan below compares e-class columns with this leader, so an unresolved value would miss
  // the rows stored under its leader.
  const Value root = egraph.canonical_root(value, *sort);
  const std::string sort_name = sort->name();
  std::vector<VariantRow> rows;
  for (const Extractor::Candidate& candidate : extractor.candidates_) {
    if (extractor.tables_[candidate.table].name != sort_name) continue;
    egraph.backend().for_each(candidate.function->backend_id, [&](const sarvik_bridge::FunctionRow& row) {
      // Subsumed rows stay in the table but may not be offered as variants. The e-class column
      // differs between candidates, so its index comes from the candidate.
      if (row.subsumed || row.vals[candidate.eclass_column] != root) return;
      const std::optional<Cost> cost = extractor.candidate_cost(egraph, candidate, row.vals);
      // A row with a child that has no cost cannot be completed into a finite term, so it is not
      // ranked.
      if (!cost) return;
      rows.push_back(VariantRow{candidate.function, *cost, std::vector<Value>(row.vals.begin(), row.vals.end())});
    });
  }
  std::stable_sort(rows.begin(), rows.end(), variant_before);
  // Cutting before the rebuild limits the work to the rows kept. A row dropped further down is not
  // replaced by the next cheapest, so fewer than count variants can come back.
  if (rows.size() > count) rows.resize(count);
  std::vector<CostedTerm> variants;
  // Shared by all the variants, so a subterm that several rows have in common is rebuilt once.
  ReconstructCache cache;
  for (const VariantRow& row : rows) {
    const Function& function = *row.function;
    // With a term constructor the last input is the e-class itself, not a child: three inputs give
    // two children, while a plain constructor with three inputs has three. Such a function must
    // have at least one input, or the subtraction wraps.
    const std::size_t children = function.decl.term_constructor ? function.schema.input.size() - 1
                                                                : function.schema.input.size();
    std::vector<TermId> terms;
    for (std::size_t i = 0; i < children; ++i) {
      // The top node is the ranked row itself, which need not be the chosen one; below it, each
      // child takes its e-class's chosen node.
      std::optional<TermId> term =
          extractor.reconstruct_term(egraph, termdag, row.columns[i], function.schema.input[i], cache);
      // Only saturated costs leave a child without a chosen row.
      if (!term) break;
      terms.push_back(*term);
    }
    // A short list means the loop above stopped early, and a term with missing arguments must not
    // be made.
    if (terms.size() != children) continue;
    // A function with a term constructor appears in terms under that constructor's name, not its
    // own.
    const std::string& head = function.decl.term_constructor ? *function.decl.term_constructor : function.decl.name;
    variants.push_back(CostedTerm{row.cost, termdag.app(head, std::move(terms))});
  }
  return variants;
}

std::vector<CostedTerm> extract_variants(const Extractor& extractor, EGraph& egraph, TermDag& termdag, Value value,
                                      std::size_t count) {
  return extract_variants_for_sort(extractor, egraph, termdag, value, count,
                                   single_root(extractor, "extract_variants"));
}

std::vector<std::vector<TermId>> multi_extract_collect(const Extractor& extractor, EGraph& egraph, TermDag& termdag,
                                                       std::size_t count,
                                                       const std::vector<std::pair<Value, SortPtr>>& roots) {
  std::vector<std::vector<TermId>> out;
  for (const auto& [value, sort] : roots) {
    std::vector<TermId> terms;
    for (const CostedTerm& variant : extract_variants_for_sort(extractor, egraph, termdag, value, count, sort)) {
      terms.push_back(variant.term);
    }
    // Pushed even when empty, so that the list at index i belongs to root i.
    out.push_back(std::move(terms));
  }
  return out;
}

EngineResult<CheapestTerm> EGraph::extract_cheapest_term(const SortPtr& sort, Value value) {
  // The single sort given here is what lets extract_best pass its one-root check. CostTableModel
  // makes per-row cost tables count, and a refusal from it returns here as an error.
  Extractor extractor = CORVANE_TRY(Extractor::compute_costs(*this, std::vector<SortPtr>{sort},
                                                             std::make_unique<CostTableModel>(), ExtractionFilter{}));
  TermDag termdag;
  const std::optional<CostedTerm> best = extract_best(extractor, *this, termdag, value);
  if (!best) {
    return corvane::err(Error(Error::ExtractError{"Unable to find any valid extraction (likely due to subsume or delete)"}));
  }
  // The term is an id into this termdag, so the two are handed over together.
  return CheapestTerm{std::move(termdag), best->term, best->cost};
}

EngineResult<FunctionRowTerms> EGraph::function_rows_as_terms(const std::string& name, std::size_t rows,
                                                              bool outputs) {
  // A failed listing returns here, before any term is made or column logged.
  const FunctionRowListing listing = CORVANE_TRY(FunctionRowListing::list(*this, name, rows, outputs));
  FunctionRowTerms result = listing.terms(*this, 0, listing.size());
  listing.log_columns();
  return result;
}

std::optional<Value> EGraph::lookup_function(const std::string& name, std::span<const Value> key) const {
  // An unknown function name throws, whereas a key without a row gives an empty optional.
  return backend_.lookup_id(find_function(*this, name).backend_id, key);
}

EngineResult<std::pair<std::vector<SortPtr>, std::vector<Value>>> eval_expr_list(EGraph& egraph,
                                                                                 const std::vector<Expr>& exprs) {
  std::pair<std::vector<SortPtr>, std::vector<Value>> out;
  for (const Expr& expr : exprs) {
    // A failure returns at once and drops the results gathered so far. On success both lists grow
    // together, so the sort at index i describes the value at index i.
    auto [sort, value] = CORVANE_TRY(egraph.eval_expr(expr));
    out.first.push_back(std::move(sort));
    out.second.push_back(value);
  }
  return out;
}

}  // namespace sarvik
