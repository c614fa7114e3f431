// Row stores over remapped arrays.
#include "sarvik/core-relations/row_store.h"

#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <new>

#include "sarvik/concurrency/worker_pool.h"
#include "support/huge_pages.h"
#include "support/internal_error.h"
#include "support/prefault.h"

namespace sarvik {
namespace {

// Faults in [data, data + bytes) before the pool fills it: in one system
// call on the calling thread while small, since the tasks of a merge each
// faulting their own few pages had waited on one another in the kernel,
// and in 2 MiB pieces on the pool while large. On one thread the rows are
// written where they fault.
void prefault_on_pool(void* data, std::size_t bytes) {
  if (thread_count() < 2) return;
  if (bytes < corvane::kHugePageMinBytes) {
    corvane::prefault_for_writing(data, bytes);
    return;
  }
  constexpr std::uintptr_t kPiece = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t end = begin + bytes;
  const std::uintptr_t first = begin & ~(kPiece - 1);
  const std::size_t pieces = (end - first + kPiece - 1) / kPiece;
  parallel_for(pieces, [&](std::size_t lo, std::size_t hi) {
    for (std::size_t i = lo; i < hi; ++i) {
      const std::uintptr_t a = std::max(begin, first + i * kPiece);
      const std::uintptr_t b = std::min(end, first + (i + 1) * kPiece);
      corvane::prefault_for_writing(reinterpret_cast<void*>(a), b - a);
    }
  });
}

}  // namespace

RowStore::RowStore(std::size_t n_columns) : values_(PageAdvice::kSmall), n_columns_(n_columns) {
  if (n_columns == 0) throw corvane::InternalError("attempting to create a row batch with no columns");
}

void RowStore::grow(std::size_t values) {
  // Below the mapped size the heap copies a few pages; a store of its first
  // rows takes room for several at once rather than one row at a time.
  values_.reserve(std::max({values, 2 * values_.capacity(), 16 * n_columns_}));
}

void RowStore::reserve_rows(std::size_t n) {
  if (n == 0) return;
  if (n > (std::numeric_limits<std::size_t>::max() - values_.size()) / n_columns_) throw std::bad_alloc();
  const std::size_t needed = values_.size() + n * n_columns_;
  if (needed > values_.capacity()) grow(needed);
}

std::span<Value> RowStore::append_rows(std::size_t n) {
  if (n == 0) return {};
  (void)RowId::from_usize(n_rows_ + n - 1);
  reserve_rows(n);
  const std::size_t first = values_.size();
  values_.resize(first + n * n_columns_);
  prefault_on_pool(values_.data() + first, n * n_columns_ * sizeof(Value));
  n_rows_ += n;
  return {values_.data() + first, n * n_columns_};
}

void RowStore::fault_beyond(RowId row) const {
  throw corvane::InternalError(fmt::format("{} is beyond the {} rows of a row buffer", row, n_rows_));
}

void RowStore::fault_arity() {
  throw corvane::InternalError("attempting to add a row with mismatched arity to table");
}

}  // namespace sarvik
