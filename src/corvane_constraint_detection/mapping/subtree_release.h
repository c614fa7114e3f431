// Releasing a hint tree without recursion: a union chain as long as the
// Python loop that built the sum would otherwise take one destructor frame
// per level. Both trees box their children in `Union{left, right}` and
// `Family{..., body}`.
#pragma once

#include <absl/container/inlined_vector.h>

#include <memory>
#include <utility>
#include <variant>

namespace corvane::detection {

// Detaches the children of `root` and of every node below it onto a list,
// so that each node dies with no child left. `variant_of` gives a node's
// variant. The list starts in inline room: a hint's tree is a union of a
// few variables, and growing a heap list from nothing had cost each
// row's tree three blocks.
template <class Node, class VariantOf>
void release_subtrees(typename Node::Variant& root, VariantOf variant_of) {
  absl::InlinedVector<std::unique_ptr<Node>, 8> pending;
  auto detach = [&pending](typename Node::Variant& v) {
    if (auto* u = std::get_if<typename Node::Union>(&v)) {
      if (u->left) pending.push_back(std::move(u->left));
      if (u->right) pending.push_back(std::move(u->right));
    } else if (auto* f = std::get_if<typename Node::Family>(&v)) {
      if (f->body) pending.push_back(std::move(f->body));
    }
  };
  detach(root);
  while (!pending.empty()) {
    std::unique_ptr<Node> node = std::move(pending.back());
    pending.pop_back();
    detach(variant_of(*node));
  }
}

}  // namespace corvane::detection
