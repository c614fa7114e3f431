// SubscriptRows: many constraint subscripts in one array. A family of
// 180,000 rows made one small vector per row for its subscript and then
// kept it in the constraint namespace for the compiler's lifetime: as many
// heap blocks to make, to walk and to free. Here the items of every row lie
// one after the other and a row is the run between two ends. While every
// item is an integer, which is what a family over ranges has, the items are
// kept as bare integers (8 bytes an item instead of a subscript value);
// the first other item turns the array into subscript values for good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "corvane_ast/debug.h"
#include "corvane_model/subscript_value.h"

namespace corvane::compiler {

class SubscriptRows {
 public:
  using Item = model::SubscriptValue;

  SubscriptRows() = default;
  // One row per subscript, in order.
  explicit SubscriptRows(std::vector<std::vector<Item>> rows);

  // Room for `rows` rows of `items` items in all.
  void reserve(std::size_t rows, std::size_t items);
  // Moves the subscript's items in as the last row and leaves the vector
  // empty with its room, so one scratch vector serves every row.
  void push_back_taking(std::vector<Item>& subscript);
  // A row of integer items.
  void push_back_integers(std::span<const std::int64_t> row);
  // Moves row k of `from` in as the last row.
  void push_back_taking(SubscriptRows& from, std::size_t k);

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::size_t row_size(std::size_t k) const { return ends_[k] - begin_of(k); }

  // Whether the rows are held as integers: then `integers` reads them,
  // else `items` does.
  bool holds_integers() const { return integers_; }
  std::span<const std::int64_t> integers(std::size_t k) const {
    return {ints_.data() + begin_of(k), row_size(k)};
  }
  std::span<const Item> items(std::size_t k) const { return {items_.data() + begin_of(k), row_size(k)}; }

  // Row k as a subscript of its own (a copy), in either form.
  std::vector<Item> copy(std::size_t k) const;
  // Whether row k equals `s` item by item, as subscript values compare.
  bool row_equals(std::size_t k, std::span<const Item> s) const;
  // The hash of row k, equal to hash_constraint_subscript of its copy.
  std::uint64_t row_hash(std::size_t k) const;

 private:
  std::size_t begin_of(std::size_t k) const { return k == 0 ? 0 : ends_[k - 1]; }
  // The integers made subscript values, for a row that is not all integers.
  void hold_items();

  bool integers_ = true;
  std::vector<std::int64_t> ints_;
  std::vector<Item> items_;
  // One past the last item of each row.
  std::vector<std::size_t> ends_;
};

// The integer an item stands for when it holds one as an integer (not an
// integral float, which keeps its own form).
const std::int64_t* integer_of(const model::SubscriptValue& item);

// The list of its rows, as the list of subscripts would print: [[..], ..].
void write_debug(ast::DebugOut& o, const SubscriptRows& rows);

}  // namespace corvane::compiler
