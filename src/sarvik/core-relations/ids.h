// The id types of the storage layer and of query execution. The rule
// bridge, the driver and the proof layer declare theirs with the same
// pattern (SARVIK_ID_TYPE) in their own libraries.
#pragma once

#include "sarvik/numeric-id/numeric_id.h"

namespace sarvik {

// A value of the e-graph: an e-class, an inlined or interned base value, or
// a container. Rows are arrays of Values.
SARVIK_ID_TYPE(Value);
SARVIK_ID_TYPE(TableId);
// A column of a table, counted from 0 across key and value columns.
SARVIK_ID_TYPE(ColumnId);
// The position of a row in a table's row store or in a row buffer.
SARVIK_ID_TYPE(RowId);
SARVIK_ID_TYPE(ShardId);
SARVIK_ID_TYPE(CounterId);
SARVIK_ID_TYPE(ExternalFunctionId);
SARVIK_ID_TYPE(AtomId);
// A variable of a query or rule of this layer.
SARVIK_ID_TYPE(Variable);
SARVIK_ID_TYPE(ActionId);
SARVIK_ID_TYPE(RuleId);
// A level of the table dependency graph.
SARVIK_ID_TYPE(LevelId);
// A row subset stored in a frame-update batch.
SARVIK_ID_TYPE(SubsetId);
// A block of a hash-index shard's subset arena.
SARVIK_ID_TYPE(BufferIndex);
SARVIK_ID_TYPE(BaseValueId);
SARVIK_ID_TYPE(ContainerValueId);

}  // namespace sarvik
