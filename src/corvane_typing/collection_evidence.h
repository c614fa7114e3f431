// The evidence records of the set-walking collection operations: filter
// (FilterDict), flat_map (FlatMapDict), enumerate (EnumerateDict) and
// unique (UniqueDict). Each holds the SetDict of the value it walks.
#pragma once

#include <string_view>

#include "corvane_typing/evidence_record.h"
#include "corvane_typing/set_dict.h"

namespace corvane::typing {

// x.filter(p): how the operand is walked as a set.
struct FilterDict {
  static constexpr std::string_view kRecordName = "FilterDict";
  using Node = EvidenceRecordNode<FilterDict>;
  SetDict domain_to_set;
  friend bool operator==(const FilterDict&, const FilterDict&) = default;
};

// x.flat_map(f): how the argument is walked, and how each of f's results is.
struct FlatMapDict {
  static constexpr std::string_view kRecordName = "FlatMapDict";
  using Node = EvidenceRecordNode<FlatMapDict>;
  SetDict domain_to_set;
  SetDict codomain_to_set;
  friend bool operator==(const FlatMapDict&, const FlatMapDict&) = default;
};

// x.enumerate(): how the operand is walked.
struct EnumerateDict {
  static constexpr std::string_view kRecordName = "EnumerateDict";
  using Node = EvidenceRecordNode<EnumerateDict>;
  SetDict inner;
  friend bool operator==(const EnumerateDict&, const EnumerateDict&) = default;
};

// x.unique(): how the operand is walked (set(x) holds the SetDict bare).
struct UniqueDict {
  static constexpr std::string_view kRecordName = "UniqueDict";
  using Node = EvidenceRecordNode<UniqueDict>;
  SetDict inner;
  friend bool operator==(const UniqueDict&, const UniqueDict&) = default;
};

void hash_into(Hasher& h, const FilterDict& d);
void hash_into(Hasher& h, const FlatMapDict& d);
void hash_into(Hasher& h, const EnumerateDict& d);
void hash_into(Hasher& h, const UniqueDict& d);

// FilterDict { domain_to_set: .. }, FlatMapDict { domain_to_set: ..,
// codomain_to_set: .. }, EnumerateDict { inner: .. }, UniqueDict { inner: .. }.
void write_debug(ast::DebugOut& o, const FilterDict& d);
void write_debug(ast::DebugOut& o, const FlatMapDict& d);
void write_debug(ast::DebugOut& o, const EnumerateDict& d);
void write_debug(ast::DebugOut& o, const UniqueDict& d);

ast::Evidence make_evidence(FilterDict d);
ast::Evidence make_evidence(FlatMapDict d);
ast::Evidence make_evidence(EnumerateDict d);
ast::Evidence make_evidence(UniqueDict d);

}  // namespace corvane::typing
