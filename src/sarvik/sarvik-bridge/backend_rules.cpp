// BackendEGraph: freeing rules.
#include "sarvik/sarvik-bridge/backend_egraph.h"

namespace sarvik_bridge {

// Empties the rule's slot and queues its id for reuse; the null check stops a second call from
// queuing the id twice, which would give two rules one id.
void BackendEGraph::free_rule(RuleId rule) {
  if (rules_.get(rule) == nullptr) return;
  rules_.take(rule);
  free_rule_ids_.push_back(rule);
}

}  // namespace sarvik_bridge
