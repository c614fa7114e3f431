/*
 * Resolves a sort to its union-find function by two lookups, sort name to function name to
 * function, then copies that table into a hash map once, so root answers from a snapshot that
 * later unions do not reach.
 */
#include "sarvik/extraction/canonical_roots.h"

namespace sarvik {

const Function* union_find_function(const EGraph& egraph, const Sort& sort) {
  const auto uf = egraph.proof_state().uf_functions.find(sort.name());
  if (uf == egraph.proof_state().uf_functions.end()) return nullptr;
  const auto function = egraph.functions().find(uf->second);
  return function == egraph.functions().end() ? nullptr : &function->second;
}

CanonicalRoots::CanonicalRoots(const EGraph& egraph, const Sort& sort) {
  const Function* function = union_find_function(egraph, sort);
  if (function == nullptr) return;
  egraph.backend().for_each(function->backend_id, [&](const sarvik_bridge::FunctionRow& row) {
    // Overwriting lets the last row of a repeated value win, matching the full scan in
    // canonical_root.
    if (row.vals.size() >= 2) roots_.insert_or_assign(row.vals[0].raw(), row.vals[1]);
  });
}

}  // namespace sarvik
