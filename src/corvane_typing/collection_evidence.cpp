// Evidence records of filter, flat_map, enumerate and unique: hashing,
// debug forms, evidence nodes.
#include "corvane_typing/collection_evidence.h"

#include "corvane_ast/debug.h"

namespace corvane::typing {

// Gives the four evidence records their hash, debug form and evidence node. The records consist of
// set dictionaries alone, so hashing hands each field to the SetDict overload, and `make_evidence`
// moves the whole record into `record_evidence`.
void hash_into(Hasher& h, const FilterDict& d) { hash_into(h, d.domain_to_set); }

// Covers the same two fields as the defaulted equality; a field added to the record belongs here
// and in the debug form too.
void hash_into(Hasher& h, const FlatMapDict& d) {
  hash_into(h, d.domain_to_set);
  hash_into(h, d.codomain_to_set);
}

void hash_into(Hasher& h, const EnumerateDict& d) { hash_into(h, d.inner); }

// The record's name is not hashed: a UniqueDict and an EnumerateDict with equal `inner` feed the
// hasher the same input.
void hash_into(Hasher& h, const UniqueDict& d) { hash_into(h, d.inner); }

void write_debug(ast::DebugOut& o, const FilterDict& d) {
  ast::write_record(o, "FilterDict", ast::field("domain_to_set", d.domain_to_set));
}

void write_debug(ast::DebugOut& o, const FlatMapDict& d) {
  ast::write_record(o, "FlatMapDict", ast::field("domain_to_set", d.domain_to_set),
                    ast::field("codomain_to_set", d.codomain_to_set));
}

void write_debug(ast::DebugOut& o, const EnumerateDict& d) {
  ast::write_record(o, "EnumerateDict", ast::field("inner", d.inner));
}

void write_debug(ast::DebugOut& o, const UniqueDict& d) {
  ast::write_record(o, "UniqueDict", ast::field("inner", d.inner));
}

ast::Evidence make_evidence(FilterDict d) { return record_evidence(std::move(d)); }
ast::Evidence make_evidence(FlatMapDict d) { return record_evidence(std::move(d)); }
ast::Evidence make_evidence(EnumerateDict d) { return record_evidence(std::move(d)); }
ast::Evidence make_evidence(UniqueDict d) { return record_evidence(std::move(d)); }

}  // namespace corvane::typing
