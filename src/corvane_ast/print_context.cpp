// PrintContext: scopes of bound-variable names, name-use counts and the
// made-up names.
#include "corvane_ast/print_context.h"

#include <string>

#include "corvane_ast/pattern_ops.h"

namespace corvane::ast {

using print_detail::CountMap;
using print_detail::CountNode;
using print_detail::ScopeNode;

namespace {

constexpr std::uint32_t kSnapshotEvery = 32;

std::optional<std::uint64_t> lookup_count(const CountNode* n, Symbol base) {
  for (; n != nullptr; n = n->parent.get()) {
    if (n->base == base) return n->count;
    if (n->snapshot) {
      auto it = n->snapshot->find(base);
      if (it == n->snapshot->end()) return std::nullopt;
      return it->second;
    }
  }
  return std::nullopt;
}

Rc<const CountNode> add_count(const Rc<const CountNode>& parent, Symbol base, std::uint64_t count) {
  auto* n = new CountNode();
  Rc<const CountNode> node(n);
  n->base = base;
  n->count = count;
  n->parent = parent;
  n->since_snapshot = parent ? parent->since_snapshot + 1 : 1;
  if (n->since_snapshot >= kSnapshotEvery) {
    // Collect the updates back to the last snapshot, then apply them
    // oldest first on a copy of it.
    std::vector<const CountNode*> path;
    const CountNode* q = n;
    for (; q != nullptr && !q->snapshot; q = q->parent.get()) path.push_back(q);
    auto map = q ? std::make_shared<CountMap>(*q->snapshot) : std::make_shared<CountMap>();
    for (auto it = path.rbegin(); it != path.rend(); ++it) (*map)[(*it)->base] = (*it)->count;
    n->snapshot = std::move(map);
    n->since_snapshot = 0;
  }
  return node;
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
  static const Symbol kDefaultBase = Symbol::intern("x");
  PrintContext c = *this;
  auto* scope = new ScopeNode();
  Rc<const ScopeNode> node(scope);
  for (const auto& hint : vars_by_offset(p)) {
    Symbol base = hint && !hint->inner.name.is_none() ? hint->inner.name : kDefaultBase;
    std::uint64_t count = lookup_count(c.counts_.get(), base).value_or(0);
    scope->entries.push_back(ScopeEntry{base, count});
    c.counts_ = add_count(c.counts_, base, count + 1);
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
