// zelqa::VariableMap: an instance's decision variables by id, as records
// and as blocks (runs of elements of one array, see variable_block.h).
// What knows blocks (the size, membership, the id set, the encoder's walk)
// reads them in place; everything else sees records only, and the first
// such access makes the blocks' records once. That access may come through
// a const reference, so a map holding blocks must not be read from two
// threads at once before it has been made whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "support/internal_error.h"
#include "zelqa/decision_variable.h"
#include "zelqa/id_map.h"
#include "zelqa/sorted_id_set.h"
#include "zelqa/variable_block.h"

namespace zelqa {

class VariableMap {
 public:
  using Records = IdMap<VariableID, DecisionVariable>;
  using key_type = Records::key_type;
  using mapped_type = Records::mapped_type;
  using value_type = Records::value_type;
  using iterator = Records::iterator;
  using const_iterator = Records::const_iterator;

  VariableMap() = default;
  VariableMap(Records records) : records_(std::move(records)) {}  // NOLINT: a map of records is one

  static VariableMap from_entries(std::vector<value_type> entries) {
    return VariableMap(Records::from_entries(std::move(entries)));
  }

  // Adds a block whose ids all lie past every id present; an empty block
  // adds nothing.
  void append_block(VariableBlock block) {
    if (block.size() == 0) return;
    if (!records_.empty() && !(std::prev(records_.end())->first < block.first_id()))
      throw corvane::InternalError("a variable block was added before a record it should follow");
    if (!blocks_.empty() && !(blocks_.back().last_id() < block.first_id()))
      throw corvane::InternalError("a variable block was added before a block it should follow");
    block_elements_ += block.size();
    blocks_.push_back(std::move(block));
  }

  // Read in place, blocks included.
  std::size_t size() const { return records_.size() + block_elements_; }
  bool empty() const { return size() == 0; }
  bool contains(const VariableID& id) const { return records_.contains(id) || block_of(id) != nullptr; }
  std::size_t count(const VariableID& id) const { return contains(id) ? 1 : 0; }
  void clear() {
    records_.clear();
    std::vector<VariableBlock>().swap(blocks_);
    block_elements_ = 0;
  }
  void reserve(std::size_t n) { records_.reserve(n); }

  // The records that are not in a block; blocks are consistent by
  // construction (each element's id is its key, none is fixed), so the
  // builder's checks of ids and fixed values need only these.
  const Records& records() const { return records_; }

  // Every id, ascending.
  SortedIdSet id_set() const {
    if (empty()) return SortedIdSet();
    return SortedIdSet::of_ids(first_id().value, last_id().value, size(), [this](auto add) {
      walk([&](const value_type& entry) { add(entry.first.value); },
           [&](const VariableBlock& b) {
             for (std::uint64_t id = b.first_id().value; id <= b.last_id().value; ++id) add(id);
           });
    });
  }

  // Hands each entry of a record to `on_record` and each block to
  // `on_block`, in id order, without making the blocks' records.
  template <class OnRecord, class OnBlock>
  void walk(OnRecord&& on_record, OnBlock&& on_block) const {
    auto record = records_.begin();
    for (const VariableBlock& block : blocks_) {
      for (; record != records_.end() && record->first < block.first_id(); ++record) on_record(*record);
      on_block(block);
    }
    for (; record != records_.end(); ++record) on_record(*record);
  }

  // Everything below reads or changes records, made whole first.
  iterator begin() { return whole().begin(); }
  iterator end() { return whole().end(); }
  const_iterator begin() const { return whole().begin(); }
  const_iterator end() const { return whole().end(); }
  iterator find(const VariableID& id) { return whole().find(id); }
  const_iterator find(const VariableID& id) const { return whole().find(id); }
  DecisionVariable& at(const VariableID& id) { return whole().at(id); }
  const DecisionVariable& at(const VariableID& id) const { return whole().at(id); }
  iterator lower_bound(const VariableID& id) { return whole().lower_bound(id); }
  const_iterator lower_bound(const VariableID& id) const { return whole().lower_bound(id); }

  // A record past every block joins the records as it is, so that records
  // made after a block leave it a block.
  template <class... Args>
  std::pair<iterator, bool> emplace(const VariableID& id, Args&&... args) {
    return records_for(id).emplace(id, std::forward<Args>(args)...);
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const VariableID& id, Args&&... args) {
    return records_for(id).try_emplace(id, std::forward<Args>(args)...);
  }
  template <class... Args>
  iterator emplace_hint(const_iterator hint, const VariableID& id, Args&&... args) {
    return records_for(id).emplace_hint(hint, id, std::forward<Args>(args)...);
  }
  std::pair<iterator, bool> insert(value_type entry) { return records_for(entry.first).insert(std::move(entry)); }
  template <class V>
  std::pair<iterator, bool> insert_or_assign(const VariableID& id, V&& value) {
    return records_for(id).insert_or_assign(id, std::forward<V>(value));
  }
  iterator erase(const_iterator it) { return whole().erase(it); }
  iterator erase(const_iterator first, const_iterator last) { return whole().erase(first, last); }
  std::size_t erase(const VariableID& id) { return whole().erase(id); }

 private:
  VariableID first_id() const {
    if (blocks_.empty()) return records_.begin()->first;
    if (records_.empty()) return blocks_.front().first_id();
    return std::min(records_.begin()->first, blocks_.front().first_id());
  }
  VariableID last_id() const {
    if (blocks_.empty()) return std::prev(records_.end())->first;
    if (records_.empty()) return blocks_.back().last_id();
    return std::max(std::prev(records_.end())->first, blocks_.back().last_id());
  }

  const VariableBlock* block_of(const VariableID& id) const {
    auto it = std::partition_point(blocks_.begin(), blocks_.end(),
                                   [&](const VariableBlock& b) { return b.last_id() < id; });
    return it != blocks_.end() && it->contains(id) ? &*it : nullptr;
  }

  // The records, to add `id` to: made whole unless the id lies past every
  // block.
  Records& records_for(const VariableID& id) {
    if (blocks_.empty() || blocks_.back().last_id() < id) return records_;
    return whole();
  }

  // The records with every block's elements made and merged in. Whatever
  // may fail to allocate comes first: the map is left as it was.
  Records& whole() const {
    if (blocks_.empty()) return records_;
    std::vector<value_type> made;
    made.reserve(block_elements_);
    for (const VariableBlock& b : blocks_)
      b.for_each([&](const VariableElement& e) { made.emplace_back(e.id, b.record(e)); });
    std::vector<value_type> all;
    all.reserve(size());
    // Moving the records out no longer allocates; records_ is replaced
    // right after.
    auto record = records_.begin();
    for (auto& element : made) {
      for (; record != records_.end() && record->first < element.first; ++record) all.push_back(std::move(*record));
      all.push_back(std::move(element));
    }
    for (; record != records_.end(); ++record) all.push_back(std::move(*record));
    records_ = Records::from_entries(std::move(all));
    std::vector<VariableBlock>().swap(blocks_);
    block_elements_ = 0;
    return records_;
  }

  mutable Records records_;
  mutable std::vector<VariableBlock> blocks_;
  mutable std::size_t block_elements_ = 0;
};

// A map holding blocks is made whole, then walked and freed as records.
template <class Take>
void drain_into(VariableMap& map, Take&& take) {
  for (auto& [key, record] : map) take(key, record);
  map.clear();
}

}  // namespace zelqa
