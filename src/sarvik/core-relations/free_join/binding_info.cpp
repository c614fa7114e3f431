// The column caches of subset nodes.
#include "sarvik/core-relations/free_join/binding_info.h"

#include <fmt/format.h>

#include "support/internal_error.h"

namespace sarvik {

OnceCell<ValueIndex>& ColumnCache::slot(ColumnId col) {
  // A cache over a shared one never sizes its own slots_, so the bounds check and the slot are
  // both the shared cache's.
  if (shared_) return shared_->slot(col);
  if (col.index() >= slots_->size()) {
    throw corvane::InternalError(fmt::format("{} is beyond the {} columns of a column cache", col, slots_->size()));
  }
  return (*slots_)[col.index()];
}

}  // namespace sarvik
