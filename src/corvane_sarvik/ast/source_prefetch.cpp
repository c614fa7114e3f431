// The read-ahead of the trees a conversion reads next.
#include "corvane_sarvik/ast/source_prefetch.h"

#include "corvane_ast/children.h"
#include "corvane_ast/extension.h"

namespace corvane::sarvik_ast {

namespace {

// Prefetches expression trees a level at a time, so that memory requested in one step is likely
// cached when a later step follows its pointers. step advances the trees already in the ring, then
// seeds the next slot with new roots. Frontiers hold raw pointers into the expressions, which must
// stay alive until their tree finishes or its slot is reused.
void ask(const void* at) { __builtin_prefetch(at, 0, 3); }

// A node's lines: a node is a few dozen bytes, its extension last, and
// straddles two lines as often as not.
void ask_node(const void* node) {
  ask(node);
  ask(static_cast<const char*>(node) + 64);
}

// The type a node's extension holds inline, or its evidence block.
struct ExtensionParts {
  const void* type = nullptr;
  const void* block = nullptr;
};

// An inline type can be requested at once; a type behind an evidence block needs the block loaded
// first, so it waits for the next step.
ExtensionParts extension_parts(const ast::Expr& e) {
  // An evaluated value has no extension to read.
  if (e.kind() == ast::ExprKind::Ext) return {};
  const ast::Extension& ext = ast::node_extension(e);
  if (const auto* block = ext.get_if<ast::WithTypeAndDictionary>()) return {nullptr, block};
  if (const auto* w = ext.get_if<ast::WithType>()) return {w->type_.node(), nullptr};
  return {};
}

}  // namespace

// Covers at most four 64-byte strides: 100 bytes gives two requests, 1000 gives four, and size 0
// gives none.
void SourcePrefetch::ask_object(const void* at, std::size_t size) {
  constexpr std::size_t kMaxLines = 4;
  const auto* first = static_cast<const char*>(at);
  for (std::size_t offset = 0; offset < size && offset < kMaxLines * 64; offset += 64) ask(first + offset);
}

SourcePrefetch::SourcePrefetch() : trees_(kAhead) {
  for (Tree& tree : trees_) tree.frontier.reserve(kNodes);
  scratch_.reserve(kNodes);
}

// Older trees advance first, so new roots are not followed in the step that requests them. Reusing
// a slot drops whatever its old tree had left.
void SourcePrefetch::step(std::span<const ast::Expr* const> roots) {
  for (Tree& tree : trees_) {
    if (!tree.frontier.empty()) advance(tree);
  }
  Tree& fresh = trees_[next_];
  next_ = (next_ + 1) % trees_.size();
  fresh.frontier.clear();
  fresh.nodes = 0;
  fresh.steps = 0;
  for (const ast::Expr* root : roots) {
    if (root == nullptr || root->empty() || fresh.frontier.size() >= kNodes) continue;
    ask_node(root->node());
    fresh.frontier.push_back(Item{Kind::Node, root});
    ++fresh.nodes;
  }
}

void SourcePrefetch::advance(Tree& tree) {
  scratch_.clear();
  // The last step requests memory but queues nothing, so the swap leaves an empty frontier and
  // step skips the tree from then on.
  const bool last = ++tree.steps >= kLevels;
  for (const Item& item : tree.frontier) {
    switch (item.kind) {
      case Kind::Handle: {
        const auto* handle = static_cast<const ast::LExpr*>(item.at);
        if (handle->inner.empty()) break;
        ask_node(handle->inner.node());
        if (!last) scratch_.push_back(Item{Kind::Node, &handle->inner});
        break;
      }
      case Kind::Node: {
        const auto* e = static_cast<const ast::Expr*>(item.at);
        const ExtensionParts parts = extension_parts(*e);
        if (parts.type != nullptr) ask(parts.type);
        if (parts.block != nullptr) {
          ask(parts.block);
          if (!last) scratch_.push_back(Item{Kind::Evidence, parts.block});
        }
        if (last) break;
        children_.clear();
        ast::append_children(*e, children_);
        for (const ast::LExpr* child : children_) {
          // The budget counts roots and children; a Handle that becomes a Node is not counted
          // again.
          if (tree.nodes >= kNodes) break;
          ask(child);
          scratch_.push_back(Item{Kind::Handle, child});
          ++tree.nodes;
        }
        break;
      }
      case Kind::Evidence: {
        const auto* block = static_cast<const ast::WithTypeAndDictionary*>(item.at);
        if (!block->type_.empty()) ask(block->type_.node());
        break;
      }
    }
  }
  tree.frontier.swap(scratch_);
}

}  // namespace corvane::sarvik_ast
