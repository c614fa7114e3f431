// PendingArguments: the types of the arguments an expression is about to be
// applied to, innermost application first. A persistent singly linked list:
// versions share their tails, so copying, pushing in front and popping the
// front are O(1). Cells are counted without atomics (a list never leaves
// the thread that built it) and released iteratively, so dropping a list a
// million long needs no deep C stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_ast/type.h"

namespace corvane::typing {

class PendingArguments {
 public:
  PendingArguments() = default;
  PendingArguments(const PendingArguments& o) : head_(o.head_), size_(o.size_) { retain(head_); }
  PendingArguments(PendingArguments&& o) noexcept
      : head_(std::exchange(o.head_, nullptr)), size_(std::exchange(o.size_, 0)) {}
  PendingArguments& operator=(PendingArguments o) noexcept {
    std::swap(head_, o.head_);
    std::swap(size_, o.size_);
    return *this;
  }
  ~PendingArguments() { release(head_); }

  bool empty() const { return head_ == nullptr; }
  std::size_t size() const { return size_; }

  // A new list with `t` in front of this one; this list stays valid.
  PendingArguments push_front(ast::Type t) const {
    PendingArguments out;
    out.head_ = new Cell{std::move(t), head_, 1};
    retain(head_);
    out.size_ = size_ + 1;
    return out;
  }
  // Takes the first type off this list; none when it is empty.
  std::optional<ast::Type> pop_front() {
    if (!head_) return std::nullopt;
    ast::Type first = head_->type;
    Cell* rest = head_->tail;
    retain(rest);
    release(head_);
    head_ = rest;
    --size_;
    return first;
  }
  // The first type; only for a non-empty list.
  const ast::Type* front() const { return head_ ? &head_->type : nullptr; }
  // The list without its first element (empty stays empty).
  PendingArguments rest() const {
    PendingArguments out(*this);
    out.pop_front();
    return out;
  }
  // The types in list order.
  std::vector<ast::Type> to_vector() const {
    std::vector<ast::Type> out;
    out.reserve(size_);
    for (const Cell* c = head_; c; c = c->tail) out.push_back(c->type);
    return out;
  }

 private:
  struct Cell {
    ast::Type type;
    Cell* tail;
    std::uint32_t refs;
  };
  static void retain(Cell* c) {
    if (c) ++c->refs;
  }
  // Frees the cells whose count drops to zero one after another, never
  // recursing down the tail.
  static void release(Cell* c) noexcept {
    while (c && --c->refs == 0) {
      Cell* next = c->tail;
      delete c;
      c = next;
    }
  }
  Cell* head_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace corvane::typing
