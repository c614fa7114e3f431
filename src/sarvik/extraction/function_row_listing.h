// A function's rows listed for their terms, with the extraction costs of
// what they reach computed once, so that runs of rows can be rebuilt into
// stores of their own, on several threads at once. Listing every row as
// one run gives what EGraph::function_rows_as_terms gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sarvik/driver/egraph.h"
#include "sarvik/extraction/extract.h"

namespace sarvik {

class FunctionRowListing {
 public:
  // The first `rows` rows of the function, costed over what their inputs
  // (and outputs, when asked for) reach. An unknown function is an
  // UnboundFunction error.
  static EngineResult<FunctionRowListing> list(EGraph& egraph, const std::string& name, std::size_t rows,
                                               bool outputs);
  // The print command's listing: its Info record ("Printing up to N
  // tuples of function F as MODE", or "Printing all tuples of function F
  // as MODE"; target "sarvik"), then the first `rows` rows, all when none,
  // with their outputs.
  static EngineResult<FunctionRowListing> list_printed(EGraph& egraph, const std::string& name,
                                                       std::optional<std::uint64_t> rows, PrintFunctionMode mode);

  std::size_t size() const { return rows_; }
  // The terms of rows [begin, end), in a store of their own: one
  // application of the function per row, an output term per row when
  // outputs were listed, a column without a term as the variable
  // "Unextractable". Reads the e-graph and the costs only, so calls for
  // ranges that do not overlap may run at the same time. The store is
  // `termdag`, empty or as the caller set it up (its applications
  // appended unshared, say), taken into the result.
  FunctionRowTerms terms(EGraph& egraph, std::size_t begin, std::size_t end, TermDag termdag = {}) const;
  // Row `row`'s column `i` (its inputs, then its output) as a node of the
  // chosen rows, for reading it without its term; none when the column
  // has no term.
  std::optional<Extractor::NodeRef> column_node(std::size_t row, std::size_t i) const;
  // Rows whose terms or chosen rows are loaded together: enough for
  // their loads to overlap, few enough that what they load stays cached
  // until walked.
  static constexpr std::size_t kRowsPrefetched = 32;
  // Loads the chosen rows below column `i` of rows [begin, end), a few
  // levels deep, before they are walked; `scratch` holds the columns'
  // roots.
  void prefetch_column(std::size_t begin, std::size_t end, std::size_t i, std::vector<Value>& scratch) const;
  // Marks the column for log_columns as terms() marks one whose term it
  // made: for a caller that read the whole value from the chosen rows,
  // where every e-class met had its row and so the term would be made.
  void mark_rebuilt(std::size_t row, std::size_t i) const { rebuilt_[row * width_ + i] = 1; }
  const Extractor& extractor() const { return extractor_; }
  // The extraction's log records of every column, in row order, as one
  // listing makes them; once every row's terms were rebuilt.
  void log_columns() const;

  FunctionRowListing(FunctionRowListing&&) noexcept = default;
  FunctionRowListing& operator=(FunctionRowListing&&) noexcept = default;

 private:
  FunctionRowListing(const Function& function, Extractor extractor)
      : function_(&function), extractor_(std::move(extractor)) {}

  // A listed column: the row's value, its canonical root, and that root's
  // cost (none: no term).
  struct ListedColumn {
    Value value;
    Value root;
    std::optional<Cost> cost;
  };

  const Function* function_;
  Extractor extractor_;
  bool outputs_ = false;
  std::size_t rows_ = 0;
  // Per row its input columns, then its output when listed.
  std::size_t width_ = 0;
  std::vector<ListedColumn> columns_;
  // By column, whether its term was rebuilt; each run of rows writes its
  // own columns only.
  mutable std::vector<char> rebuilt_;
};

}  // namespace sarvik
