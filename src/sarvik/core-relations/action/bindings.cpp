// The column layout of action batches.
#include "sarvik/core-relations/action/bindings.h"

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "support/internal_error.h"

namespace sarvik {

std::size_t Bindings::push_general(const DenseIdMap<Variable, Value>& match, std::span<const Variable> used) {
  if (inserted_) throw corvane::InternalError("assertion failed: a match pushed into a batch whose program has begun");
  if (matches_ > 0) {
    if (matches_ >= max_batch_size_) throw corvane::InternalError("assertion failed: self.matches < self.max_batch_size");
    if (matches_ == width_) widen();
    write_found(match, used);
  } else {
    width_ = first_match_width();
    std::size_t columns = 0;
    for (auto it = match.begin(); it != match.end(); ++it) ++columns;
    std::size_t at = size_;
    extend(columns * width_);
    Value* data = data_->data();
    for (const auto& [v, value] : match) {
      offsets_.insert(v, at);
      data[at] = value;
      // A column the later matches leave alone reads stale past its first
      // match; the columns of `used` are written at every match before
      // they are read, so what an earlier batch left in them stays.
      if (std::find(used.begin(), used.end(), v) == used.end()) {
        std::fill(data + at + 1, data + at + width_, kStaleValue);
      } else {
        unpadded_ = true;
      }
      at += width_;
    }
    // The later matches of the batch fill these same columns.
    used_offsets(used);
  }
  return ++matches_;
}

void Bindings::write_found(const DenseIdMap<Variable, Value>& match, std::span<const Variable> used) {
  const std::size_t* offsets = used_offsets_.data();
  if (!knows_offsets_of(used)) {
    // Another `used` may leave columns of the first one unwritten at
    // this match: those slots must read stale.
    if (unpadded_) pad();
    offsets = used_offsets(used).data();
  }
  // The slots of this match; the writes leave the count unchanged.
  Value* at = data_->data() + matches_;
  for (std::size_t k = 0; k < used.size(); ++k) {
    const Value* value = match.get(used[k]);
    if (value == nullptr) {
      throw corvane::InternalError(fmt::format("a match leaves the used variable {} unbound", used[k]));
    }
    // offset_of faults on the variable without a column.
    const std::size_t offset = offsets[k] == kNoColumn ? offset_of(used[k]) : offsets[k];
    at[offset] = *value;
  }
}

std::span<const std::size_t> Bindings::used_offsets(std::span<const Variable> used) {
  used_vars_.assign(used.begin(), used.end());
  used_offsets_.clear();
  for (Variable v : used) {
    const std::size_t* offset = offsets_.get(v);
    used_offsets_.push_back(offset == nullptr ? kNoColumn : *offset);
  }
  used_all_columns_ = std::find(used_offsets_.begin(), used_offsets_.end(), kNoColumn) == used_offsets_.end();
  used_known_ = true;
  return used_offsets_;
}

std::size_t Bindings::push_rows(std::span<const Variable> used, std::span<const Value> rows) {
  if (inserted_) throw corvane::InternalError("assertion failed: a match pushed into a batch whose program has begun");
  if (used.empty() || rows.size() % used.size() != 0) {
    throw corvane::InternalError("assertion failed: rows of a batch are whole matches of at least one value");
  }
  const std::size_t count = rows.size() / used.size();
  if (count == 0) return matches_;
  if (matches_ + count > max_batch_size_) {
    throw corvane::InternalError("assertion failed: self.matches < self.max_batch_size");
  }
  if (matches_ == 0) {
    // The columns `push` makes for the first match: one per variable, in
    // variable order.
    width_ = first_match_width();
    std::vector<Variable> order(used.begin(), used.end());
    std::sort(order.begin(), order.end());
    if (std::adjacent_find(order.begin(), order.end()) != order.end()) {
      throw corvane::InternalError("assertion failed: a batch's rows name a variable twice");
    }
    used_known_ = false;
    for (Variable v : order) {
      offsets_.insert(v, size_);
      extend(width_);
      std::fill(data_->data() + size_ - width_, data_->data() + size_, kStaleValue);
    }
  }
  while (matches_ + count > width_) widen();
  // The columns' starts, looked up once for all the rows.
  absl::InlinedVector<Value*, 8> columns;
  for (Variable v : used) columns.push_back(data_->data() + offset_of(v) + matches_);
  for (std::size_t r = 0; r < count; ++r) {
    const Value* row = rows.data() + r * used.size();
    for (std::size_t k = 0; k < used.size(); ++k) columns[k][r] = row[k];
  }
  matches_ += count;
  return matches_;
}

void Bindings::widen() {
  const std::size_t width = std::min(2 * width_, max_batch_size_);
  const std::size_t columns = size_ / width_;
  extend(columns * (width - width_));
  // Column k moves from k * width_ to k * width, the last first, so that no
  // column is overwritten before it has moved; every slot past the matches
  // reads stale again.
  for (std::size_t k = columns; k-- > 0;) {
    const auto from = data_->begin() + static_cast<std::ptrdiff_t>(k * width_);
    const auto to = data_->begin() + static_cast<std::ptrdiff_t>(k * width);
    std::copy_backward(from, from + static_cast<std::ptrdiff_t>(matches_), to + static_cast<std::ptrdiff_t>(matches_));
    std::fill(to + static_cast<std::ptrdiff_t>(matches_), to + static_cast<std::ptrdiff_t>(width), kStaleValue);
  }
  std::vector<std::pair<Variable, std::size_t>> moved;
  moved.reserve(columns);
  for (const auto& [v, offset] : offsets_) moved.emplace_back(v, offset / width_ * width);
  for (const auto& [v, offset] : moved) offsets_.insert(v, offset);
  width_ = width;
  used_known_ = false;
  unpadded_ = false;
}

void Bindings::pad() {
  const std::size_t columns = size_ / width_;
  Value* data = data_->data();
  for (std::size_t k = 0; k < columns; ++k) {
    std::fill(data + k * width_ + matches_, data + (k + 1) * width_, kStaleValue);
  }
  unpadded_ = false;
}

void Bindings::extend(std::size_t n) {
  size_ += n;
  if (data_->size() < size_) data_->resize(size_);
}

void Bindings::insert(Variable v, std::span<const Value> column) {
  // Once any variable was bound (even one taken out since) the batch has
  // its match count.
  if (offsets_.slot_count() > 0) {
    if (column.size() != matches_) {
      throw corvane::InternalError(
          fmt::format("assertion failed: a column of {} values bound in a batch of {} matches", column.size(), matches_));
    }
  } else {
    matches_ = column.size();
  }
  // A column read from this batch itself would not survive its growth.
  if (!column.empty() && column.data() >= data_->data() && column.data() < data_->data() + data_->size()) {
    const std::vector<Value> copy(column.begin(), column.end());
    return insert(v, copy);
  }
  const std::size_t start = size_;
  extend(column.size());
  std::copy(column.begin(), column.end(), data_->begin() + static_cast<std::ptrdiff_t>(start));
  offsets_.insert(v, start);
  used_known_ = false;
  inserted_ = true;
}

std::size_t Bindings::offset_of(Variable v) const {
  const std::size_t* offset = offsets_.get(v);
  if (offset == nullptr) throw corvane::InternalError(fmt::format("{} is not bound in this batch", v));
  return *offset;
}

std::span<const Value> Bindings::column(Variable v) const { return {data_->data() + offset_of(v), matches_}; }

std::span<Value> Bindings::column_mut(Variable v) { return {data_->data() + offset_of(v), matches_}; }

std::optional<ExtractedBinding> Bindings::take(Variable v) {
  const std::size_t* offset = offsets_.get(v);
  if (offset == nullptr) return std::nullopt;
  ExtractedBinding out{Pooled<kValueVecs>(), *offset, v};
  out.vals->assign(data_->begin() + static_cast<std::ptrdiff_t>(*offset),
                   data_->begin() + static_cast<std::ptrdiff_t>(*offset + matches_));
  offsets_.take(v);
  used_known_ = false;
  return out;
}

void Bindings::replace(ExtractedBinding binding) {
  if (binding.vals->size() != matches_) {
    throw corvane::InternalError(fmt::format("assertion failed: a column of {} values put back in a batch of {} matches",
                                             binding.vals->size(), matches_));
  }
  std::copy(binding.vals->begin(), binding.vals->end(), data_->begin() + static_cast<std::ptrdiff_t>(binding.offset));
  offsets_.insert(binding.var, binding.offset);
  used_known_ = false;
}

void Bindings::clear() {
  // The next batch of a run is most likely as large as this one: a run of
  // full batches widens none of them after the first.
  first_width_ = std::bit_ceil(std::max(matches_, kFirstWidth));
  size_ = 0;
  unpadded_ = false;
  offsets_.clear();
  used_known_ = false;
  matches_ = 0;
  inserted_ = false;
}

}  // namespace sarvik
