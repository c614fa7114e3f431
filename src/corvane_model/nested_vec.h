// NestedVec<T>: the materialised form of a jagged array, a tree of ordered
// lists whose leaves hold one value each. A NestedVec owns its whole tree;
// copying copies every node. Instance data can nest a million levels deep,
// so every walk here (release, copy, equality, the pre-order visit behind
// JSON and hashing, the conversion from a dense array, the leaf-depth
// check) runs on an explicit stack, never on the C stack.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_ast/nd_array.h"
#include "corvane_model/jagged_levels.h"
#include "corvane_model/value_hash.h"
#include "support/internal_error.h"
#include "support/result.h"

namespace corvane::model {

template <class T>
class NestedVec {
 public:
  using List = std::vector<NestedVec>;

  // An empty list.
  NestedVec() : v_(List{}) {}
  static NestedVec leaf(T value) { return NestedVec(std::make_unique<T>(std::move(value))); }
  static NestedVec list(List children) { return NestedVec(std::move(children)); }

  NestedVec(const NestedVec& other) : v_(List{}) { copy_from(other); }
  NestedVec(NestedVec&& other) noexcept = default;
  NestedVec& operator=(const NestedVec& other) {
    if (this != &other) {
      NestedVec copy(other);
      swap(copy);
    }
    return *this;
  }
  NestedVec& operator=(NestedVec&& other) noexcept {
    NestedVec old(std::move(*this));
    swap(other);
    return *this;
  }
  ~NestedVec() { release(); }
  void swap(NestedVec& other) noexcept { v_.swap(other.v_); }

  bool is_leaf() const { return v_.index() == 0; }
  const T& leaf_value() const {
    const auto* p = std::get_if<0>(&v_);
    if (p == nullptr || *p == nullptr) throw InternalError("a nested list was read as a leaf");
    return **p;
  }
  const List& children() const {
    const auto* l = std::get_if<1>(&v_);
    if (l == nullptr) throw InternalError("a nested-list leaf was read as a list");
    return *l;
  }
  List& children() {
    auto* l = std::get_if<1>(&v_);
    if (l == nullptr) throw InternalError("a nested-list leaf was read as a list");
    return *l;
  }

  // Pre-order visit: v.leaf(const T&) for a leaf; v.enter(n) for a list of
  // n children, v.between() between two children, v.exit() after the last.
  template <class V>
  void visit(V&& v) const {
    struct Frame {
      const List* list;
      std::size_t next;
    };
    std::vector<Frame> stack;
    const NestedVec* at = this;
    for (;;) {
      if (at->is_leaf()) {
        v.leaf(at->leaf_value());
      } else {
        const List& l = at->children();
        v.enter(l.size());
        if (!l.empty()) {
          stack.push_back(Frame{&l, 1});
          at = &l[0];
          continue;
        }
        v.exit();
      }
      // Climb to the next sibling, closing the lists that are done.
      for (;;) {
        if (stack.empty()) return;
        Frame& f = stack.back();
        if (f.next < f.list->size()) {
          v.between();
          at = &(*f.list)[f.next++];
          break;
        }
        stack.pop_back();
        v.exit();
      }
    }
  }

  // Equal shapes and equal leaves under `eq(const T&, const T&)`.
  template <class Eq>
  bool equals(const NestedVec& other, Eq&& eq) const {
    std::vector<std::pair<const NestedVec*, const NestedVec*>> todo{{this, &other}};
    while (!todo.empty()) {
      auto [a, b] = todo.back();
      todo.pop_back();
      if (a->is_leaf() != b->is_leaf()) return false;
      if (a->is_leaf()) {
        if (!eq(a->leaf_value(), b->leaf_value())) return false;
        continue;
      }
      const List& la = a->children();
      const List& lb = b->children();
      if (la.size() != lb.size()) return false;
      for (std::size_t i = la.size(); i-- > 0;) todo.emplace_back(&la[i], &lb[i]);
    }
    return true;
  }

  // Whether every leaf lies exactly `depth` lists below the root and no
  // list lies that deep; the walk never goes below that depth.
  bool leaves_at_depth(std::uint64_t depth) const {
    std::vector<std::pair<const NestedVec*, std::uint64_t>> todo{{this, 0}};
    while (!todo.empty()) {
      auto [n, d] = todo.back();
      todo.pop_back();
      if (n->is_leaf()) {
        if (d != depth) return false;
        continue;
      }
      if (d >= depth) return false;  // a list where leaves belong
      for (const NestedVec& c : n->children()) todo.emplace_back(&c, d + 1);
    }
    return true;
  }

  // The nesting of a dense array: a zero-axis array is a leaf; otherwise a
  // list of the sub-arrays along the first axis. The element order is the
  // row-major order of the logical indices whatever the memory layout.
  // More than kMaxJaggedLevels axes are refused.
  static Result<NestedVec, typing::ConversionError> from_array(const ast::NdArray<T>& a) {
    const auto& shape = a.shape();
    if (shape.size() > kMaxJaggedLevels) return err(too_many_jagged_levels(shape.size()));
    NestedVec root;
    std::vector<std::pair<NestedVec*, std::vector<std::size_t>>> todo;
    todo.emplace_back(&root, std::vector<std::size_t>{});
    while (!todo.empty()) {
      auto [dst, prefix] = std::move(todo.back());
      todo.pop_back();
      if (prefix.size() == shape.size()) {
        dst->v_.template emplace<0>(std::make_unique<T>(a.at(prefix)));
        continue;
      }
      List& l = dst->v_.template emplace<1>(shape[prefix.size()]);
      for (std::size_t i = l.size(); i-- > 0;) {
        std::vector<std::size_t> next = prefix;
        next.push_back(i);
        todo.emplace_back(&l[i], std::move(next));
      }
    }
    return root;
  }

  // Compact JSON: a list as "[" children "," "]", a leaf by
  // `leaf(std::string&, const T&)`.
  template <class LeafJson>
  void write_json(std::string& out, LeafJson&& leaf) const {
    struct Writer {
      std::string& out;
      LeafJson& leaf_json;
      void leaf(const T& x) { leaf_json(out, x); }
      void enter(std::size_t) { out.push_back('['); }
      void between() { out.push_back(','); }
      void exit() { out.push_back(']'); }
    };
    visit(Writer{out, leaf});
  }

  // The hash stream: per node its variant (0 leaf, 1 list); a leaf then
  // its element stream (`leaf(HashStream&, const T&)`), a list its length
  // and its children.
  template <class LeafHash>
  void hash(HashStream& s, LeafHash&& leaf) const {
    struct Writer {
      HashStream& s;
      LeafHash& leaf_hash;
      void leaf(const T& x) {
        s.word(0);
        leaf_hash(s, x);
      }
      void enter(std::size_t n) {
        s.word(1);
        s.word(n);
      }
      void between() {}
      void exit() {}
    };
    visit(Writer{s, leaf});
  }

 private:
  explicit NestedVec(std::unique_ptr<T> leaf) : v_(std::move(leaf)) {}
  explicit NestedVec(List children) : v_(std::move(children)) {}

  void copy_from(const NestedVec& other) {
    std::vector<std::pair<const NestedVec*, NestedVec*>> todo{{&other, this}};
    while (!todo.empty()) {
      auto [src, dst] = todo.back();
      todo.pop_back();
      if (src->is_leaf()) {
        dst->v_.template emplace<0>(std::make_unique<T>(src->leaf_value()));
        continue;
      }
      const List& from = src->children();
      // Sized once, so the addresses queued below stay valid.
      List& to = dst->v_.template emplace<1>(from.size());
      for (std::size_t i = from.size(); i-- > 0;) todo.emplace_back(&from[i], &to[i]);
    }
  }

  // Frees the tree without recursion: the children of every list are moved
  // onto one pending list before the emptied list dies. Should that list
  // fail to grow, the nodes not yet moved are freed by their own
  // destructors, each of which runs this loop again.
  void release() noexcept {
    auto* l = std::get_if<1>(&v_);
    if (l == nullptr || l->empty()) return;
    try {
      List pending = std::move(*l);
      l->clear();
      while (!pending.empty()) {
        NestedVec n = std::move(pending.back());
        pending.pop_back();
        if (auto* c = std::get_if<1>(&n.v_)) {
          for (NestedVec& x : *c) pending.push_back(std::move(x));
          c->clear();
        }
      }
    } catch (...) {
    }
  }

  // Leaf (a boxed value), or list.
  std::variant<std::unique_ptr<T>, List> v_;
};

}  // namespace corvane::model
