// PrintContext: scopes of bound-variable names, name-use counts and the
// made-up names.
#include "corvane_ast/print_context.h"

#include <string>
#include <utility>

#include "corvane_ast/pattern_display_names.h"
#include "corvane_ast/pattern_ops.h"

namespace corvane::ast {

using print_detail::CountNode;
using print_detail::ScopeNode;

namespace {

// The heap order of the treap: a bijective mix of the name's id, so two
// names never share a priority and the tree stays balanced in expectation
// whatever order the names come in.
std::uint64_t priority(Symbol s) {
  std::uint64_t z = s.id() + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Rc<const CountNode> count_node(Symbol base, std::uint64_t count, Rc<const CountNode> left,
                               Rc<const CountNode> right) {
  auto* n = new CountNode();
  Rc<const CountNode> node(n);
  n->base = base;
  n->count = count;
  n->left = std::move(left);
  n->right = std::move(right);
  return node;
}

std::optional<std::uint64_t> lookup_count(const CountNode* n, Symbol base) {
  while (n != nullptr) {
    if (n->base == base) return n->count;
    n = base.id() < n->base.id() ? n->left.get() : n->right.get();
  }
  return std::nullopt;
}

// The names of `n` below `key` and above it (`key` is not in `n`), copying
// the split path. Recursion is as deep as the treap, O(log names).
std::pair<Rc<const CountNode>, Rc<const CountNode>> split(const Rc<const CountNode>& n, Symbol key) {
  if (!n) return {};
  if (n->base.id() < key.id()) {
    auto [lo, hi] = split(n->right, key);
    return {count_node(n->base, n->count, n->left, std::move(lo)), std::move(hi)};
  }
  auto [lo, hi] = split(n->left, key);
  return {std::move(lo), count_node(n->base, n->count, std::move(hi), n->right)};
}

// `n` with `base` counted `count` times.
Rc<const CountNode> set_count(const Rc<const CountNode>& n, Symbol base, std::uint64_t count) {
  if (!n) return count_node(base, count, nullptr, nullptr);
  if (n->base == base) return count_node(base, count, n->left, n->right);
  // Every name below `n` has a lower priority than n's own: a name that
  // outranks `n` is not in this subtree and becomes its new root.
  if (priority(base) > priority(n->base)) {
    auto [lo, hi] = split(n, base);
    return count_node(base, count, std::move(lo), std::move(hi));
  }
  if (base.id() < n->base.id()) return count_node(n->base, n->count, set_count(n->left, base, count), n->right);
  return count_node(n->base, n->count, n->left, set_count(n->right, base, count));
}

const ScopeNode* ancestor_at_depth(const ScopeNode* n, std::size_t depth) {
  while (n != nullptr && n->depth > depth) {
    n = (n->jump && n->jump->depth >= depth) ? n->jump.get() : n->parent.get();
  }
  return n;
}

}  // namespace

Symbol numbered_name(Symbol base, std::uint64_t counter) {
  if (counter == 0) return base;
  std::string text(base.str());
  text += '_';
  text += std::to_string(counter);
  return Symbol::intern(text);
}

Symbol ScopeEntry::display_name() const { return numbered_name(base, counter); }

Symbol dangling_name(std::uint64_t binder_index) {
  return Symbol::intern("__dangling_" + std::to_string(binder_index));
}

PrintContext PrintContext::enter_pattern_scope(const Pattern& p) const {
  PrintContext c = *this;
  auto* scope = new ScopeNode();
  Rc<const ScopeNode> node(scope);
  for (Symbol base : pattern_var_display_names(vars_by_offset(p))) {
    std::uint64_t count = lookup_count(c.counts_.get(), base).value_or(0);
    scope->entries.push_back(ScopeEntry{base, count});
    c.counts_ = set_count(c.counts_, base, count + 1);
  }
  scope->parent = scopes_;
  if (scopes_) {
    scope->depth = scopes_->depth + 1;
    const ScopeNode* par = scopes_.get();
    const ScopeNode* pj = par->jump.get();
    if (pj != nullptr && pj->jump && par->depth - pj->depth == pj->depth - pj->jump->depth) {
      scope->jump = pj->jump;
    } else {
      scope->jump = scopes_;
    }
  }
  c.scopes_ = std::move(node);
  return c;
}

std::size_t PrintContext::scope_depth() const { return scopes_ ? scopes_->depth : 0; }

std::uint64_t PrintContext::name_count(Symbol base) const { return lookup_count(counts_.get(), base).value_or(0); }

std::optional<ScopeEntry> PrintContext::bound_var_entry(const BoundVar& v) const {
  std::size_t d = scope_depth();
  if (v.binder_index >= d) return std::nullopt;
  const ScopeNode* scope = ancestor_at_depth(scopes_.get(), d - v.binder_index);
  if (scope == nullptr || v.var_offset >= scope->entries.size()) return std::nullopt;
  return scope->entries[v.var_offset];
}

std::optional<Symbol> PrintContext::bound_var_name(const BoundVar& v) const {
  auto e = bound_var_entry(v);
  if (!e) return std::nullopt;
  return e->display_name();
}

std::optional<std::vector<ScopeEntry>> PrintContext::innermost_scope() const {
  if (!scopes_) return std::nullopt;
  return scopes_->entries;
}

std::optional<ScopeEntry> PrintContext::innermost_entry(std::uint64_t offset) const {
  if (!scopes_ || offset >= scopes_->entries.size()) return std::nullopt;
  return scopes_->entries[offset];
}

}  // namespace corvane::ast
