// ReasonSpec: what a proof records about why a row holds. Proofs are not
// produced yet; the e-graph keeps only the built-in one, which
// carries no data, so that its id (0) is the one proofs will find.
#pragma once

namespace sarvik_bridge {

struct ReasonSpec {};

}  // namespace sarvik_bridge
