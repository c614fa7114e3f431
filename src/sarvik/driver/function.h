// Function: the e-graph's record of one declared function, constructor or
// relation: its checked declaration, its sorts and its table in the bridge.
#pragma once

#include <optional>
#include <vector>

#include "sarvik/front_end/resolved.h"
#include "sarvik/sarvik-bridge/ids.h"
#include "sarvik/sort.h"

namespace sarvik {

struct ResolvedSchema {
  std::vector<SortPtr> input;
  SortPtr output;
};

struct Function {
  ResolvedFunctionDecl decl;
  ResolvedSchema schema;
  // Its table in the bridge.
  sarvik_bridge::FunctionId backend_id;
  // Constructors' rows may be subsumed (in the term encoding the views'
  // alone); other functions' may not.
  bool can_subsume = false;
  // The term encoding's union-find parents without proofs: no action
  // removes a row, and the merge keeps the smaller parent, so a rule
  // writing back the parent its query read from that row changes nothing.
  bool idle_when_rewritten = false;
  // Of those, the parents of a sort whose every term has its entry from
  // the action that made it (all but the relations over literals, which
  // have none): writing a term as its own parent then changes nothing.
  bool every_term_entered = false;
  // With proofs, the proofs of a sort's terms and of their self edges
  // (keyed by the term, or by the term twice), whose merge keeps the old
  // value: the action making a term writes both and no action removes
  // either, so a write of a term its lookup found changes nothing.
  bool written_by_term_maker = false;
  // With proofs, of the proofs of a constructor's view rows (keyed by the
  // row, not a relation over literals, whose proofs are keyed by the term
  // alone), that constructor, whose maker of a term writes its row's
  // proof, kept as old as the term's.
  std::optional<sarvik_bridge::FunctionId> view_proof_of;
  // With proofs, of the proofs of a constructor's view rows and of a
  // sort's union-find edges, the constructor of those rows (the view, the
  // edges): every action making such a row writes its proof at the row's
  // keys, kept as old as the row's first, so a write of it beside a row
  // the action's lookup found changes nothing.
  std::optional<sarvik_bridge::FunctionId> proves_rows_of;
};

}  // namespace sarvik
