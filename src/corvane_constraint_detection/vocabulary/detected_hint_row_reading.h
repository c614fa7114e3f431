// The detected hints read straight from an extraction's chosen rows, node
// by node, without making their terms.
//
// The reader takes the shapes the rules make for rows of hints (sources
// over single, family or instantiated domains, unions and families of
// variables and instances, subscripts and conditions over leaf
// expressions) and declines every other one: an expression that nests, a
// head or count no decoder accepts, a value without a term. A declined row is
// left to its term and the term's decoding, so what a row decodes to, its
// error text and its log record are the term road's whatever the reader
// takes. Where it reads a row, the hint is the one the row's term decodes
// to; each e-class of a tree is read once, and a name or subscript once
// for all the rows a reader reads.
// Chains 10^6 deep are read on explicit stacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "corvane_constraint_detection/vocabulary/detected_hints.h"
#include "sarvik/extraction/extract.h"

namespace corvane::detection {

class HintRowReader {
 public:
  // Reads the chosen rows of `extractor`, whose costs are over `egraph`;
  // the pair outlives the reader. Any thread, one reader per thread.
  HintRowReader(const sarvik::Extractor& extractor, sarvik::EGraph& egraph) : extractor_(extractor), egraph_(egraph) {}

  // The hint `node` (a ConstraintHint value) decodes to; none when the
  // reader leaves it to the term's decoding.
  std::optional<ConstraintHint> hint(const sarvik::Extractor::NodeRef& node);

 private:
  friend class HintRowReading;

  const sarvik::Extractor& extractor_;
  sarvik::EGraph& egraph_;
  // Literal terms only, each stored once, read as they are made.
  sarvik::TermDag leaves_;
  std::string container_head_;
  std::vector<sarvik::Extractor::NodeRef> elements_;
  // The variables' names and subscripts read so far, by e-class: the
  // hints of a run of rows share their variables' names and many of
  // their subscripts (x[i, 0], x[i, 1], ... over a few values of each).
  absl::flat_hash_map<std::uint32_t, Symbol> names_;
  absl::flat_hash_map<std::uint32_t, HintExpr> subscripts_;
};

}  // namespace corvane::detection
