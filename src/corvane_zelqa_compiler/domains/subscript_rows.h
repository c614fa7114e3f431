// SubscriptRows: many constraint subscripts in one array. A family of
// 180,000 rows made one small vector per row for its subscript and then
// kept it in the constraint namespace for the compiler's lifetime: as many
// heap blocks to make, to walk and to free. Here the items of every row lie
// one after the other and a row is the span between two ends.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_model/subscript_value.h"

namespace corvane::compiler {

class SubscriptRows {
 public:
  using Item = model::SubscriptValue;
  using Row = std::span<const Item>;

  SubscriptRows() = default;
  // One row per subscript, in order.
  explicit SubscriptRows(std::vector<std::vector<Item>> rows);

  // Room for `rows` rows of `items` items in all.
  void reserve(std::size_t rows, std::size_t items) {
    ends_.reserve(rows);
    items_.reserve(items);
  }
  // Moves the subscript's items in as the last row and leaves the vector
  // empty with its room, so one scratch vector serves every row.
  void push_back_taking(std::vector<Item>& subscript);
  // Moves row k of `from` in as the last row.
  void push_back_taking(SubscriptRows& from, std::size_t k);

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  Row operator[](std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
    return Row(items_.data() + begin, ends_[k] - begin);
  }
  // Row k as a subscript of its own (a copy).
  std::vector<Item> copy(std::size_t k) const {
    const Row r = (*this)[k];
    return std::vector<Item>(r.begin(), r.end());
  }

 private:
  std::vector<Item> items_;
  // One past the last item of each row.
  std::vector<std::size_t> ends_;
};

// The list of its rows, as the list of subscripts would print: [[..], ..].
void write_debug(ast::DebugOut& o, const SubscriptRows& rows);

}  // namespace corvane::compiler
