// PrintContext: scopes of bound-variable names, name-use counts and the
// made-up names.
#include "corvane_ast/print_context.h"

#include <string>
#include <utility>

#include "corvane_ast/pattern_display_names.h"
#include "corvane_ast/pattern_ops.h"

namespace corvane::ast {

// Numbers repeated variable names along a path of nested lambdas. Entering a pattern's scope reads
// how often a base name is in use, stores that as the entry's counter and raises the count in a
// copied context. Later lookups find the entry by binder and offset and turn base and counter into
// a name: counter 0 of x gives x, counter 2 gives x_2.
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
  std::vector<ScopeEntry> entries;
  for (Symbol base : pattern_var_display_names(vars_by_offset(p))) {
    const std::uint64_t* found = c.counts_.find(base);
    std::uint64_t count = found ? *found : 0;
    // With x already bound once on the path, count is 1: this entry prints as x_1 and the stored
    // count becomes 2. The raise happens inside the loop, so a base repeated within one pattern is
    // numbered too.
    entries.push_back(ScopeEntry{base, count});
    c.counts_ = c.counts_.set(base, count + 1);
  }
  // Pushed even when the pattern binds nothing, so such a lambda still takes one scope level.
  c.scopes_ = scopes_.push(std::move(entries));
  return c;
}

std::size_t PrintContext::scope_depth() const { return scopes_.depth(); }

std::uint64_t PrintContext::name_count(Symbol base) const {
  const std::uint64_t* found = counts_.find(base);
  return found ? *found : 0;
}

std::optional<ScopeEntry> PrintContext::bound_var_entry(const BoundVar& v) const {
  const std::vector<ScopeEntry>* scope = scopes_.scope_at(v.binder_index);
  if (scope == nullptr || v.var_offset >= scope->size()) return std::nullopt;
  return (*scope)[v.var_offset];
}

std::optional<Symbol> PrintContext::bound_var_name(const BoundVar& v) const {
  auto e = bound_var_entry(v);
  if (!e) return std::nullopt;
  return e->display_name();
}

std::optional<std::vector<ScopeEntry>> PrintContext::innermost_scope() const {
  const std::vector<ScopeEntry>* scope = scopes_.innermost();
  if (scope == nullptr) return std::nullopt;
  return *scope;
}

std::optional<ScopeEntry> PrintContext::innermost_entry(std::uint64_t offset) const {
  const std::vector<ScopeEntry>* scope = scopes_.innermost();
  if (scope == nullptr || offset >= scope->size()) return std::nullopt;
  return (*scope)[offset];
}

}  // namespace corvane::ast
