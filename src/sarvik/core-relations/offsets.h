// Subsets: the rows of one table an operation covers. The dense form is a
// half-open RowRange (all rows, rows since a version, a range of a sorted
// column) and costs no allocation; the sparse form is a sorted list of
// offsets from the thread's offset-vector pool (filters, intersections with
// sparse sets, index entries). A SubsetView borrows either form.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

#include "sarvik/core-relations/ids.h"
#include "sarvik/core-relations/pool.h"

namespace sarvik {

// A position in a subset's iteration order: the distance from a range's
// start, or an index into a sparse list.
using Offset = std::size_t;

namespace offsets_detail {
[[noreturn, gnu::cold, gnu::noinline]] void fault_malformed_range(RowId start, RowId end);
}  // namespace offsets_detail

class RowRange {
 public:
  // Faults with "attempting to create malformed range RowId(7)..RowId(3)"
  // when start > end. Inline: a join makes one or two for every match, and
  // the call had cost more than the check.
  RowRange(RowId start, RowId end) : start_(start), end_(end) {
    if (start > end) [[unlikely]] offsets_detail::fault_malformed_range(start, end);
  }
  RowRange() : start_(0), end_(0) {}

  RowId start() const { return start_; }
  RowId end() const { return end_; }
  std::size_t size() const { return end_.index() - start_.index(); }
  bool empty() const { return start_ == end_; }

  friend bool operator==(RowRange, RowRange) = default;

 private:
  RowId start_;
  RowId end_;
};

std::string debug(RowRange r);

// Offsets in non-decreasing order, in a pooled vector.
class SortedOffsets {
 public:
  SortedOffsets() = default;

  std::span<const RowId> view() const { return {vec_->data(), vec_->size()}; }
  std::size_t size() const { return vec_->size(); }
  bool empty() const { return vec_->empty(); }
  RowId back() const { return vec_->back(); }

  // Appends the slice; faults with "attempting to extend with overlapping
  // offsets" when it starts below the last offset (equal is accepted).
  void extend_from(std::span<const RowId> slice);
  // Appends one offset not below the last one.
  void push(RowId row);

  std::vector<RowId>& raw() { return *vec_; }

 private:
  Pooled<kOffsetVecs> vec_;
};

// Searches `value` in slice[cursor..]: (found, position of the first of the
// equal run) or (not found, position of the first greater element or the
// length). Faults when the cursor is beyond the length.
std::pair<bool, std::size_t> search_from(std::span<const RowId> slice, std::size_t cursor, RowId value);

class SubsetView {
 public:
  SubsetView(RowRange range) : form_(range) {}  // NOLINT: a range is a view
  SubsetView(std::span<const RowId> sorted) : form_(sorted) {}  // NOLINT

  bool is_dense() const { return std::holds_alternative<RowRange>(form_); }
  const RowRange& range() const { return std::get<RowRange>(form_); }
  std::span<const RowId> sorted() const { return std::get<std::span<const RowId>>(form_); }
  std::size_t size() const { return is_dense() ? range().size() : sorted().size(); }
  bool empty() const { return size() == 0; }

  // The dense range (even when empty), or [first, last + 1) of a sparse
  // list, none for an empty one.
  std::optional<RowRange> bounds() const;

  // Visits the rows at positions [start, start + count), clipped at the
  // end; returns whether positions remain after the clipped end and the
  // position to resume from.
  template <class F>
  std::pair<bool, Offset> for_each_from(Offset start, std::size_t count, F&& visit) const;

 private:
  std::variant<RowRange, std::span<const RowId>> form_;
};

class Subset {
 public:
  Subset() : form_(RowRange()) {}
  Subset(RowRange range) : form_(range) {}  // NOLINT: a range is a subset
  explicit Subset(SortedOffsets offsets) : form_(std::move(offsets)) {}
  Subset(const Subset&) = default;
  Subset(Subset&&) = default;
  Subset& operator=(const Subset&) = default;
  // A range over a range is copied without the variant's dispatch: a join
  // moves a one-row range into an atom's node at every level of a match.
  Subset& operator=(Subset&& other) noexcept(std::is_nothrow_move_assignable_v<std::variant<RowRange, SortedOffsets>>) {
    RowRange* here = std::get_if<RowRange>(&form_);
    const RowRange* there = std::get_if<RowRange>(&other.form_);
    if (here != nullptr && there != nullptr) {
      *here = *there;
      return *this;
    }
    form_ = std::move(other.form_);
    return *this;
  }

  bool is_dense() const { return std::holds_alternative<RowRange>(form_); }
  const RowRange& range() const { return std::get<RowRange>(form_); }
  const SortedOffsets& sorted() const { return std::get<SortedOffsets>(form_); }
  std::size_t size() const { return is_dense() ? range().size() : sorted().size(); }
  bool empty() const { return size() == 0; }

  SubsetView as_view() const {
    if (is_dense()) return range();
    return sorted().view();
  }

  // Appends an offset not below the last: a dense range stays dense while
  // the offsets are contiguous and becomes a list at the first gap.
  void push(RowId row);
  // Replaces the subset by its intersection with `other`.
  void intersect(SubsetView other);
  // Keeps the offsets for which `keep(row)` holds, in order.
  template <class F>
  void retain(F&& keep);

  // The rows, as a list in both forms (for tests and debug output).
  std::vector<RowId> rows() const;

 private:
  std::variant<RowRange, SortedOffsets> form_;
};

// A view copied into a subset of its own form (an empty sparse view gives
// an empty sparse subset). The dense form, which most one-row matches
// carry, is copied inline.
Subset to_owned_sparse(std::span<const RowId> sorted);
inline Subset to_owned(SubsetView view) {
  if (view.is_dense()) return Subset(view.range());
  return to_owned_sparse(view.sorted());
}

template <class F>
std::pair<bool, Offset> SubsetView::for_each_from(Offset start, std::size_t count, F&& visit) const {
  if (is_dense()) {
    const std::size_t s = range().start().index();
    const std::size_t e = range().end().index();
    std::size_t first = s + start;
    std::size_t clipped = count > e ? e : std::min(e, first + count);
    if (first >= clipped) return {first < e, start};
    for (std::size_t r = first; r < clipped; ++r) visit(RowId(static_cast<std::uint32_t>(r)));
    return {clipped < e, clipped - s};
  }
  std::span<const RowId> list = sorted();
  const std::size_t n = list.size();
  const std::size_t stop = count > n ? n : std::min(n, start + count);
  if (start > stop) throw corvane::InternalError("scan start beyond the end of a subset");
  for (std::size_t i = start; i < stop; ++i) visit(list[i]);
  return {count <= n && start + count < n, stop};
}

template <class F>
void Subset::retain(F&& keep) {
  if (is_dense()) {
    RowRange r = range();
    form_ = RowRange();
    for (std::size_t i = r.start().index(); i < r.end().index(); ++i) {
      RowId row(static_cast<std::uint32_t>(i));
      if (keep(row)) push(row);
    }
    return;
  }
  std::vector<RowId>& v = std::get<SortedOffsets>(form_).raw();
  std::size_t out = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (keep(v[i])) v[out++] = v[i];
  }
  v.resize(out);
}

}  // namespace sarvik
