// RawProof: one step of a proof as read out of a proof term, before it is
// interpreted against the program. Children are positions in the reader's
// set; terms are still inside their per-sort Ast wrappers, but for a rule
// step's, which some steps carry bare. Compared and hashed by value, so
// that equal steps read twice are one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "sarvik/numeric-id/numeric_id.h"
#include "sarvik/front_end/termdag.h"

namespace sarvik {

SARVIK_ID_TYPE(RawProofId);

class RawProof {
 public:
  struct Fiat {
    TermId lhs;
    TermId rhs;
    friend bool operator==(const Fiat&, const Fiat&) = default;
  };
  struct Rule {
    std::string name;
    std::vector<RawProofId> premises;
    TermId lhs;
    TermId rhs;
    friend bool operator==(const Rule&, const Rule&) = default;
  };
  struct MergeFn {
    std::string function;
    RawProofId old_proof;
    RawProofId new_proof;
    TermId merged;
    friend bool operator==(const MergeFn&, const MergeFn&) = default;
  };
  struct Trans {
    RawProofId left;
    RawProofId right;
    friend bool operator==(const Trans&, const Trans&) = default;
  };
  struct Sym {
    RawProofId inner;
    friend bool operator==(const Sym&, const Sym&) = default;
  };
  struct Congr {
    RawProofId base;
    std::size_t child_index;
    RawProofId child;
    friend bool operator==(const Congr&, const Congr&) = default;
  };
  using Node = std::variant<Fiat, Rule, MergeFn, Trans, Sym, Congr>;

  template <class T>
    requires std::is_constructible_v<Node, T&&>
  RawProof(T&& node) : node_(std::forward<T>(node)) {}

  const Node& node() const { return node_; }
  friend bool operator==(const RawProof&, const RawProof&) = default;
  std::uint64_t hash() const;
  // Positional: Fiat(1, 2), Rule("r", [RawProofId(0)], 3, 4), Congr(RawProofId(0), 1, RawProofId(2)).
  std::string debug_string() const;

 private:
  Node node_;
};

struct RawProofHash {
  std::size_t operator()(const RawProof& proof) const { return static_cast<std::size_t>(proof.hash()); }
};

}  // namespace sarvik
