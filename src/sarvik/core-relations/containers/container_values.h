// ContainerValues: the registry of container values (vectors, sets, maps
// of values). No container kinds exist yet: a rebuild has nothing to
// rewrite and reports no change.
#pragma once

#include "sarvik/core-relations/ids.h"

namespace sarvik {

class ExecutionState;
class WrappedTable;

class ContainerValues {
 public:
  // Rewrites the stored containers against the union-find table `uf`,
  // staging the resulting writes through `state`; whether anything changed.
  bool rebuild(TableId uf, const WrappedTable& table, ExecutionState& state) {
    (void)uf;
    (void)table;
    (void)state;
    return false;
  }
};

}  // namespace sarvik
