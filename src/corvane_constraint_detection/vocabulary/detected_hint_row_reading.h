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

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "corvane_constraint_detection/vocabulary/detected_hints.h"
#include "sarvik/core-relations/base_values/base_values.h"
#include "sarvik/core-relations/base_values/boxed.h"
#include "sarvik/extraction/extract.h"
#include "sarvik/numeric-id/ordered_double.h"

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
  // Literal terms only, each stored once, read as they are made: the
  // literals of sorts other than the base sorts, which are read from the
  // base values.
  sarvik::TermDag leaves_;
  std::string container_head_;
  std::vector<sarvik::Extractor::NodeRef> elements_;
  // The names read so far, by string value, and the variables'
  // subscripts and conditions' operands, by e-class: the hints of a run of
  // rows share their variables' and bound names (x, and j in every row's
  // conditions), many of their subscripts (x[i, 0], x[i, 1], ... over a
  // few values of each) and their families' domains. A name read again had
  // copied its text out of the base values and interned it once more.
  absl::flat_hash_map<std::uint32_t, Symbol> names_;
  absl::flat_hash_map<std::uint32_t, HintExpr> exprs_;
  // The base values' tables of strings, integers and floats, found at
  // their first read: finding one hashes its type, a tenth of the
  // reading of one-hot rows when each read found its table again.
  const sarvik::InternTable<sarvik::Boxed<std::string>>* strings_ = nullptr;
  const sarvik::InternTable<std::int64_t>* integers_ = nullptr;
  const sarvik::InternTable<sarvik::OrderedDouble>* floats_ = nullptr;
  // The terms in leaves_ of the literals of other sorts read last, by sort
  // and value, one slot per hash of the pair, a later literal taking the
  // slot of an earlier one: the same few numbers and names recur in the
  // conditions and subscripts of a run of rows, and making a literal's term
  // again looks its value up among the base values and hashes it into the
  // store, about a sixth of the reading of one-hot rows. The store makes one
  // term per literal, so a slot's term is the one a new read would make. A
  // table that kept every literal had cost more than it saved where the
  // literals are mostly distinct (a name per constraint).
  struct LiteralSlot {
    const sarvik::Sort* sort = nullptr;
    std::uint32_t value = 0;
    sarvik::TermId term = 0;
  };
  static constexpr std::size_t kLiteralSlots = 256;
  std::array<LiteralSlot, kLiteralSlots> literals_{};
  // The string, i64, f64 and bool sorts met so far, each with the kind
  // of literal its values make.
  static constexpr std::size_t kBaseSorts = 4;
  std::array<const sarvik::Sort*, kBaseSorts> base_sorts_{};
  std::array<std::uint8_t, kBaseSorts> base_kinds_{};
};

}  // namespace corvane::detection
