// Function defaults and merge functions: debug forms, and the copy, drop
// and dependency walks of merge trees, all on explicit stacks.
#include "sarvik/sarvik-bridge/function_config.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "sarvik/sarvik-bridge/backend_egraph.h"

namespace sarvik_bridge {

namespace {

// Each node owns its arguments by value, so the factories move whole argument trees in without
// copying them. The copy constructor fills one argument list at a time, copy assignment hands a
// finished copy to move assignment, and move assignment leaves the old tree to the destructor. The
// dependency walk only reads the tree and inserts through this helper, which needs the set sorted
// on entry: adding 5 to {3, 7} gives {3, 5, 7}, and adding 5 again changes nothing.
void add_sorted(std::vector<TableId>& set, TableId table) {
  auto it = std::lower_bound(set.begin(), set.end(), table);
  if (it == set.end() || *it != table) set.insert(it, table);
}

}  // namespace

std::string FunctionDefault::debug() const {
  switch (tag) {
    case Tag::FreshId:
      return "FreshId";
    case Tag::Fail:
      return "Fail";
    case Tag::Const:
      return fmt::format("Const({})", value);
  }
  return "?";
}

MergeFn MergeFn::primitive(ExternalFunctionId prim, std::vector<MergeFn> args) {
  MergeFn out(Tag::Primitive);
  out.prim_ = prim;
  out.args_ = std::move(args);
  return out;
}

MergeFn MergeFn::function(FunctionId func, std::vector<MergeFn> args) {
  MergeFn out(Tag::Function);
  out.func_ = func;
  out.args_ = std::move(args);
  return out;
}

MergeFn MergeFn::unite(FunctionId index) {
  MergeFn out(Tag::Unite);
  out.func_ = index;
  return out;
}

MergeFn MergeFn::link(FunctionId edges) {
  MergeFn out(Tag::Link);
  out.func_ = edges;
  return out;
}

MergeFn MergeFn::constant(Value v) {
  MergeFn out(Tag::Const);
  out.value_ = v;
  return out;
}

MergeFn::MergeFn(const MergeFn& other)
    : tag_(other.tag_), prim_(other.prim_), func_(other.func_), value_(other.value_) {
  // Each pair is a copied node whose arguments are still to be copied.
  std::vector<std::pair<const MergeFn*, MergeFn*>> todo{{&other, this}};
  while (!todo.empty()) {
    auto [src, dst] = todo.back();
    todo.pop_back();
    dst->args_.reserve(src->args_.size());
    for (const MergeFn& child : src->args_) {
      // Built from the tag alone, since copying `child` whole would call this constructor again,
      // once per level. For f(g(x), y) the first round places bare g and y; x follows when g's
      // pair is popped.
      MergeFn copy(child.tag_);
      copy.prim_ = child.prim_;
      copy.func_ = child.func_;
      copy.value_ = child.value_;
      dst->args_.push_back(std::move(copy));
    }
    // After the whole argument list is in place, so the pointers stay valid.
    for (std::size_t i = 0; i < src->args_.size(); ++i) todo.emplace_back(&src->args_[i], &dst->args_[i]);
  }
}

MergeFn& MergeFn::operator=(const MergeFn& other) {
  // The copy is complete before the old tree is dropped, so `other` may be a node inside this
  // tree.
  if (this != &other) *this = MergeFn(other);
  return *this;
}

MergeFn& MergeFn::operator=(MergeFn&& other) noexcept {
  if (this == &other) return *this;
  // The old arguments go through the destructor's walk.
  MergeFn old(std::move(*this));
  tag_ = other.tag_;
  prim_ = other.prim_;
  func_ = other.func_;
  value_ = other.value_;
  args_ = std::move(other.args_);
  other.args_.clear();
  return *this;
}

MergeFn::~MergeFn() {
  // Leaves and moved-from nodes stop here, so the emptied nodes popped below need no walk of their
  // own.
  if (args_.empty()) return;
  std::vector<MergeFn> stack = std::move(args_);
  while (!stack.empty()) {
    MergeFn node = std::move(stack.back());
    stack.pop_back();
    for (MergeFn& child : node.args_) stack.push_back(std::move(child));
    // Every argument has been moved out, so dropping the node recurses
    // no further.
    node.args_.clear();
  }
}

void MergeFn::fill_deps(const BackendEGraph& egraph, std::vector<TableId>& reads, std::vector<TableId>& writes) const {
  std::vector<const MergeFn*> todo{this};
  while (!todo.empty()) {
    const MergeFn* node = todo.back();
    todo.pop_back();
    switch (node->tag_) {
      case Tag::Function: {
        const TableId table = egraph.function_info(node->func_).table;
        add_sorted(reads, table);
        add_sorted(writes, table);
        break;
      }
      case Tag::UnionId:
        // With tracing on, `run` keeps the old value and stages no union, so no write is declared.
        if (!egraph.tracing()) add_sorted(writes, egraph.uf_table());
        break;
      case Tag::Unite:
        add_sorted(reads, egraph.function_info(node->func_).table);
        add_sorted(writes, egraph.function_info(node->func_).table);
        break;
      case Tag::Link:
        // `run` stages the edge without looking one up, hence no read.
        add_sorted(writes, egraph.function_info(node->func_).table);
        break;
      // These tags name no table themselves, but a Primitive's arguments may, and they are still
      // pushed below.
      default:
        break;
    }
    for (const MergeFn& child : node->args_) todo.push_back(&child);
  }
}

}  // namespace sarvik_bridge
