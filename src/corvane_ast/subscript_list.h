// SubscriptList: the index expressions of a Subscript node.
//
// Almost every subscript a model builds has one index (`x[i]` in a loop of
// a million steps), so the list keeps a single index inside the node and
// moves to a heap block only from two indices on: the common node needs no
// second allocation. Its count sits after the inline slot and leaves four
// bytes of tail padding, which Located<SubscriptList> fills with its span.
// It reads as a contiguous sequence of located expressions, is built from a
// vector or a range, and grows only at the end (there is no removal, so a
// list of two or more indices is always on the heap).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "corvane_ast/type.h"

namespace corvane::ast {

class SubscriptList {
 public:
  using value_type = LExpr;
  using iterator = LExpr*;
  using const_iterator = const LExpr*;

  SubscriptList() noexcept {}
  SubscriptList(std::initializer_list<LExpr> items) : SubscriptList(items.begin(), items.end()) {}
  SubscriptList(std::vector<LExpr>&& items)
      : SubscriptList(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())) {}
  SubscriptList(const std::vector<LExpr>& items) : SubscriptList(items.begin(), items.end()) {}
  template <class It>
  SubscriptList(It first, It last) {
    const auto n = static_cast<std::size_t>(std::distance(first, last));
    if (n == 1) new (&storage_.one) LExpr(*first);
    if (n > 1) {
      storage_.heap.items = std::allocator<LExpr>().allocate(n);
      storage_.heap.capacity = static_cast<std::uint32_t>(n);
      std::uninitialized_copy(first, last, storage_.heap.items);
    }
    size_ = static_cast<std::uint32_t>(n);
  }
  SubscriptList(const SubscriptList& o) : SubscriptList(o.begin(), o.end()) {}
  SubscriptList(SubscriptList&& o) noexcept { take(std::move(o)); }
  SubscriptList& operator=(const SubscriptList& o) {
    if (this != &o) *this = SubscriptList(o);
    return *this;
  }
  SubscriptList& operator=(SubscriptList&& o) noexcept {
    if (this != &o) {
      release();
      take(std::move(o));
    }
    return *this;
  }
  ~SubscriptList() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  LExpr* data() { return on_heap() ? storage_.heap.items : &storage_.one; }
  const LExpr* data() const { return on_heap() ? storage_.heap.items : &storage_.one; }
  LExpr* begin() { return data(); }
  LExpr* end() { return data() + size_; }
  const LExpr* begin() const { return data(); }
  const LExpr* end() const { return data() + size_; }
  LExpr& operator[](std::size_t i) { return data()[i]; }
  const LExpr& operator[](std::size_t i) const { return data()[i]; }
  // Checked access, as std::vector gives it: readers written against the list's earlier
  // vector form keep compiling and keep their bounds check.
  const LExpr& at(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("SubscriptList::at");
    return data()[i];
  }
  const LExpr& front() const { return data()[0]; }
  const LExpr& back() const { return data()[size_ - 1]; }

  void push_back(LExpr item) {
    if (size_ == 0) {
      new (&storage_.one) LExpr(std::move(item));
    } else {
      if (size_ == 1 || size_ == storage_.heap.capacity) reserve_heap(std::max<std::size_t>(4, 2 * size_));
      new (storage_.heap.items + size_) LExpr(std::move(item));
    }
    ++size_;
  }

  // Whether the list lives inside its owner (no heap block of its own).
  bool is_inline() const { return !on_heap(); }

  friend bool operator==(const SubscriptList& a, const SubscriptList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  bool on_heap() const { return size_ > 1; }

  // Moves the items into a heap block of `capacity` slots; push_back then
  // adds the item that makes the list two or more long.
  void reserve_heap(std::size_t capacity) {
    LExpr* items = std::allocator<LExpr>().allocate(capacity);
    LExpr* old = data();
    for (std::uint32_t i = 0; i < size_; ++i) {
      new (items + i) LExpr(std::move(old[i]));
      old[i].~LExpr();
    }
    if (on_heap()) std::allocator<LExpr>().deallocate(old, storage_.heap.capacity);
    storage_.heap.items = items;
    storage_.heap.capacity = static_cast<std::uint32_t>(capacity);
  }

  void take(SubscriptList&& o) noexcept {
    size_ = o.size_;
    if (on_heap()) {
      storage_.heap = o.storage_.heap;
    } else if (size_ == 1) {
      new (&storage_.one) LExpr(std::move(o.storage_.one));
      o.storage_.one.~LExpr();
    }
    o.size_ = 0;
  }

  void release() noexcept {
    if (on_heap()) {
      for (std::uint32_t i = 0; i < size_; ++i) storage_.heap.items[i].~LExpr();
      std::allocator<LExpr>().deallocate(storage_.heap.items, storage_.heap.capacity);
    } else if (size_ == 1) {
      storage_.one.~LExpr();
    }
    size_ = 0;
  }

  union Storage {
    Storage() noexcept {}
    ~Storage() {}
    LExpr one;
    struct {
      LExpr* items;
      std::uint32_t capacity;
    } heap;
  } storage_;
  std::uint32_t size_ = 0;
};

}  // namespace corvane::ast
