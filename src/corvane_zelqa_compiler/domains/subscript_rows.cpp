// SubscriptRows: filling the rows, reading them in either form, and their
// debug form.
#include "corvane_zelqa_compiler/domains/subscript_rows.h"

#include <utility>

#include "support/hasher.h"

namespace corvane::compiler {

namespace {

// Keeps many rows of subscript items in one array, as bare integers until a row with another kind
// of item arrives, then as subscript values. Both forms share ends_: an append adds the items
// first and then the new end. Copying, comparing and hashing wrap an integer where a subscript
// value is needed, so a row gives the same answer in either form.
model::SubscriptValue integer_item(std::int64_t v) { return model::SubscriptValue::constant(ast::Number(v)); }

}  // namespace

// Null when the item is no number, or is a number not held as int64. The pointer leads into the
// item, so it must not outlive it.
const std::int64_t* integer_of(const model::SubscriptValue& item) {
  const auto* n = std::get_if<ast::Number>(&item.v);
  return n == nullptr ? nullptr : std::get_if<std::int64_t>(&n->value());
}

SubscriptRows::SubscriptRows(std::vector<std::vector<Item>> rows) {
  std::size_t items = 0;
  for (const auto& r : rows) items += r.size();
  reserve(rows.size(), items);
  for (auto& r : rows) push_back_taking(r);
}

void SubscriptRows::reserve(std::size_t rows, std::size_t items) {
  ends_.reserve(rows);
  if (integers_) {
    ints_.reserve(items);
  } else {
    items_.reserve(items);
  }
}

// ends_ stays valid as it is, because each integer becomes exactly one item at the same position.
// The reserved room carries over to items_.
void SubscriptRows::hold_items() {
  if (!integers_) return;
  items_.reserve(ints_.capacity());
  for (std::int64_t v : ints_) items_.push_back(integer_item(v));
  std::vector<std::int64_t>().swap(ints_);
  integers_ = false;
}

void SubscriptRows::push_back_taking(std::vector<Item>& subscript) {
  if (integers_) {
    bool all = true;
    // The whole row is checked before anything is stored, so a mixed row such as [1, "a"] leaves
    // no stray 1 in ints_. An empty row passes and just repeats the last end.
    for (const Item& item : subscript) all = all && integer_of(item) != nullptr;
    if (all) {
      for (const Item& item : subscript) ints_.push_back(*integer_of(item));
      subscript.clear();
      ends_.push_back(ints_.size());
      return;
    }
    hold_items();
  }
  for (Item& item : subscript) items_.push_back(std::move(item));
  subscript.clear();
  ends_.push_back(items_.size());
}

void SubscriptRows::push_back_integers(std::span<const std::int64_t> row) {
  if (integers_) {
    ints_.insert(ints_.end(), row.begin(), row.end());
    ends_.push_back(ints_.size());
    return;
  }
  for (std::int64_t v : row) items_.push_back(integer_item(v));
  ends_.push_back(items_.size());
}

// Row k keeps its place and size in from, but its items are left moved-from when from holds
// subscript values. An all-integer row from such a source still lands as bare integers if this
// array holds integers.
void SubscriptRows::push_back_taking(SubscriptRows& from, std::size_t k) {
  if (from.integers_) {
    push_back_integers(from.integers(k));
    return;
  }
  std::vector<Item> row;
  row.reserve(from.row_size(k));
  for (std::size_t j = from.begin_of(k); j < from.ends_[k]; ++j) row.push_back(std::move(from.items_[j]));
  push_back_taking(row);
}

std::vector<SubscriptRows::Item> SubscriptRows::copy(std::size_t k) const {
  if (!integers_) {
    const std::span<const Item> r = items(k);
    return std::vector<Item>(r.begin(), r.end());
  }
  std::vector<Item> out;
  out.reserve(row_size(k));
  for (std::int64_t v : integers(k)) out.push_back(integer_item(v));
  return out;
}

bool SubscriptRows::row_equals(std::size_t k, std::span<const Item> s) const {
  if (row_size(k) != s.size()) return false;
  if (!integers_) {
    const std::span<const Item> r = items(k);
    for (std::size_t j = 0; j < s.size(); ++j) {
      if (!(r[j] == s[j])) return false;
    }
    return true;
  }
  const std::span<const std::int64_t> r = integers(k);
  for (std::size_t j = 0; j < s.size(); ++j) {
    // An integral float equals the integer: compare as subscript values.
    const std::int64_t* v = integer_of(s[j]);
    // A row item 3 against an integer 3 compares directly; against 3.0 integer_of gives null and
    // the subscript value comparison decides.
    if (v != nullptr ? *v != r[j] : !(integer_item(r[j]) == s[j])) return false;
  }
  return true;
}

std::uint64_t SubscriptRows::row_hash(std::size_t k) const {
  Hasher h;
  h.u64(row_size(k));
  if (!integers_) {
    for (const Item& item : items(k)) model::hash_subscript_value(h, item);
    return h.finish();
  }
  for (std::int64_t v : integers(k)) model::hash_subscript_value(h, integer_item(v));
  return h.finish();
}

void write_debug(ast::DebugOut& o, const SubscriptRows& rows) {
  ast::DebugList list = o.list();
  for (std::size_t k = 0; k < rows.size() && o.ok(); ++k) list.entry(rows.copy(k));
  list.finish();
}

}  // namespace corvane::compiler
