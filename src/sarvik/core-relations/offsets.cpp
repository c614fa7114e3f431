// Row ranges, sorted offset lists and the subset operations over them.
#include "sarvik/core-relations/offsets.h"

#include <fmt/format.h>

#include <algorithm>

namespace sarvik {

void offsets_detail::fault_malformed_range(RowId start, RowId end) {
  throw corvane::InternalError(fmt::format("attempting to create malformed range {}..{}", start, end));
}

std::string debug(RowRange r) { return fmt::format("{}..{}", r.start(), r.end()); }

// Only the seam is checked: the slice itself must already be ascending. Equality is allowed, so a
// list ending in 5 accepts a slice starting with 5.
void SortedOffsets::extend_from(std::span<const RowId> slice) {
  if (slice.empty()) return;
  if (!vec_->empty() && slice.front() < vec_->back()) {
    throw corvane::InternalError("attempting to extend with overlapping offsets");
  }
  vec_->insert(vec_->end(), slice.begin(), slice.end());
}

void SortedOffsets::push(RowId row) {
  if (!vec_->empty() && row < vec_->back()) {
    throw corvane::InternalError(
        fmt::format("attempting to push offset {} below the last offset {}", row, vec_->back()));
  }
  vec_->push_back(row);
}

// Returns whether `value` occurs and where: the first of its equal run on a hit, the first greater
// element on a miss. In {2, 5, 5, 9}, looking for 5 from cursor 2 steps back to position 1, and
// looking for 7 from cursor 0 gives a miss at 3. The slice must be ascending.
std::pair<bool, std::size_t> search_from(std::span<const RowId> slice, std::size_t cursor, RowId value) {
  if (cursor > slice.size()) throw corvane::InternalError("search cursor beyond the end of an offset list");
  if (cursor == slice.size()) return {false, slice.size()};
  auto window = slice.subspan(cursor);
  // The last element <= value (the window's first when all exceed it).
  auto upper = std::upper_bound(window.begin(), window.end(), value);
  if (upper != window.begin() && *(upper - 1) == value) {
    // The first of the run of equal neighbours, which may start before the
    // cursor.
    std::size_t p = cursor + static_cast<std::size_t>(upper - window.begin()) - 1;
    while (p > 0 && slice[p - 1] == value) --p;
    return {true, p};
  }
  return {false, cursor + static_cast<std::size_t>(upper - window.begin())};
}

std::optional<RowRange> SubsetView::bounds() const {
  if (is_dense()) return range();
  std::span<const RowId> list = sorted();
  if (list.empty()) return std::nullopt;
  // The end is one past the last row, so {3, 7, 8} gives 3..9.
  return RowRange(list.front(), list.back().next());
}

Subset to_owned_sparse(std::span<const RowId> sorted) {
  SortedOffsets offsets;
  offsets.extend_from(sorted);
  return Subset(std::move(offsets));
}

// Stays a range while rows arrive consecutively: 4..7 becomes 4..8 on 7, but the list 4, 5, 6, 9
// on 9. Pushing 3 throws before `form_` is replaced, leaving the range as it was.
void Subset::push(RowId row) {
  if (auto* list = std::get_if<SortedOffsets>(&form_)) {
    list->push(row);
    return;
  }
  RowRange r = std::get<RowRange>(form_);
  if (r.empty()) {
    form_ = RowRange(row, row.next());
    return;
  }
  if (row == r.end()) {
    form_ = RowRange(r.start(), row.next());
    return;
  }
  SortedOffsets list;
  list.raw().reserve(r.size() + 1);
  // Written through `raw` without the order check, as the rows of a range ascend anyway.
  for (std::size_t i = r.start().index(); i < r.end().index(); ++i) list.raw().push_back(RowId(static_cast<std::uint32_t>(i)));
  list.push(row);
  form_ = std::move(list);
}

void Subset::intersect(SubsetView other) {
  if (is_dense()) {
    RowRange self = range();
    if (other.is_dense()) {
      RowId start = std::max(self.start(), other.range().start());
      // Disjoint ranges must not yield an end below the start: 0..4 with 8..10 gives the empty
      // 8..8.
      RowId end = std::max(start, std::min(self.end(), other.range().end()));
      form_ = RowRange(start, end);
      return;
    }
    std::span<const RowId> view = other.sorted();
    if (view.empty()) {
      form_ = RowRange();
      return;
    }
    // Both bounds use lower_bound because the range excludes its end: {2, 4, 7, 9} cut to 4..9
    // leaves {4, 7}. The result is a list even when its rows are consecutive.
    auto lo = std::lower_bound(view.begin(), view.end(), self.start());
    auto hi = std::lower_bound(view.begin(), view.end(), self.end());
    SortedOffsets list;
    list.extend_from(std::span<const RowId>(lo, hi));
    form_ = std::move(list);
    return;
  }
  std::vector<RowId>& v = std::get<SortedOffsets>(form_).raw();
  if (other.is_dense()) {
    RowRange r = other.range();
    // Cutting the tail first leaves fewer rows to shift when the front is erased.
    v.erase(std::lower_bound(v.begin(), v.end(), r.end()), v.end());
    v.erase(v.begin(), std::lower_bound(v.begin(), v.end(), r.start()));
    return;
  }
  std::span<const RowId> view = other.sorted();
  // Both lists ascend, so each search resumes where the last one ended. For {1, 4, 6} against {4,
  // 5, 6}, 1 misses at 0, 4 hits at 0 and 6 hits at 2, leaving {4, 6}. Survivors are packed in
  // place; `out` never passes `i`, so no unread row is overwritten.
  std::size_t cursor = 0;
  std::size_t out = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto [found, p] = search_from(view, cursor, v[i]);
    if (found) {
      v[out++] = v[i];
      cursor = p + 1;
    } else {
      cursor = p;
    }
  }
  v.resize(out);
}

std::vector<RowId> Subset::rows() const {
  std::vector<RowId> out;
  // The cast gives the largest size_t, so the walk is not cut short.
  as_view().for_each_from(0, static_cast<std::size_t>(-1), [&](RowId r) { out.push_back(r); });
  return out;
}

}  // namespace sarvik
