// Pattern queries and the pattern rewrite, each over an explicit stack.
#include "corvane_ast/pattern_ops.h"

#include <string>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "support/internal_error.h"

namespace corvane::ast {

// Answers questions about lambda patterns and rebuilds them with free variables turned into bound
// ones. Tuples are walked with heap-allocated stacks, whose entries point into the caller's
// pattern, so that pattern must stay alive and unchanged during a walk. PatternVarIter is the lazy
// walk behind vars_by_offset, while bound_var_count sizes the table of vars_by_offset and supplies
// the first new offset in abstract_fvars.
std::uint64_t bound_var_count(const Pattern& p) {
  std::uint64_t count = 0;
  std::vector<const Pattern*> stack{&p};
  while (!stack.empty()) {
    const Pattern* q = stack.back();
    stack.pop_back();
    if (const auto* b = std::get_if<pat::BVar>(&q->v)) {
      if (b->var_offset == UINT64_MAX) throw InternalError("pattern leaf with offset 2^64 - 1 binds too many slots");
      count = std::max(count, b->var_offset + 1);
    } else if (const auto* t = std::get_if<pat::Tuple>(&q->v)) {
      for (const LPattern& c : t->patterns) stack.push_back(&c.inner);
    }
  }
  return count;
}

PatternVarIter::PatternVarIter(const Pattern& p) {
  // At most one of the two starting states is set. An FVar root sets neither, so its walk ends at
  // once.
  if (const auto* b = std::get_if<pat::BVar>(&p.v)) single_ = b;
  if (const auto* t = std::get_if<pat::Tuple>(&p.v)) stack_.push_back(Frame{&t->patterns, 0});
}

PatternVarIter iter_vars(const Pattern& p) { return PatternVarIter(p); }

const pat::BVar* PatternVarIter::advance() {
  if (single_) return std::exchange(single_, nullptr);
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    if (f.next == f.components->size()) {
      stack_.pop_back();
      continue;
    }
    // The index moves on before a nested frame is pushed, because push_back may reallocate the
    // stack and leave f dangling. On return to this frame the walk resumes at the following
    // component.
    const Pattern& c = (*f.components)[f.next++].inner;
    if (const auto* b = std::get_if<pat::BVar>(&c.v)) return b;
    if (const auto* t = std::get_if<pat::Tuple>(&c.v)) stack_.push_back(Frame{&t->patterns, 0});
  }
  return nullptr;
}

std::optional<PatternVarItem> PatternVarIter::next() {
  const pat::BVar* b = advance();
  if (!b) return std::nullopt;
  return PatternVarItem{b->var_offset, b->name_hint};
}

std::size_t PatternVarIter::skip(std::size_t n) {
  std::size_t done = 0;
  while (done < n && advance()) ++done;
  return done;
}

std::optional<PatternVarItem> PatternVarIter::nth(std::size_t n) {
  // Coming up short means the walk ran out. nth(0) skips nothing and equals next(); nth(2) over
  // leaves a, b, c passes a and b and returns c.
  if (skip(n) < n) return std::nullopt;
  return next();
}

SizeHint PatternVarIter::size_hint() const {
  if (single_) return SizeHint{1, 1};
  if (stack_.empty()) return SizeHint{0, 0};
  // A frame may hold only FVar leaves, empty tuples or components already taken, so not even one
  // further item can be promised.
  return SizeHint{0, std::nullopt};
}

std::vector<std::optional<Located<IrrelevantName>>> vars_by_offset(const Pattern& p) {
  std::vector<std::optional<Located<IrrelevantName>>> table(bound_var_count(p));
  PatternVarIter it(p);
  while (auto item = it.next()) {
    if (item->var_offset >= table.size()) {
      throw InternalError("pattern leaf offset " + std::to_string(item->var_offset) + " outside its table of " +
                          std::to_string(table.size()) + " slots");
    }
    // Leaves sharing an offset overwrite one another in walk order, and a later leaf without a
    // hint clears an earlier hint.
    table[item->var_offset] = std::move(item->name_hint);
  }
  return table;
}

Pattern abstract_fvars(const Pattern& p, std::span<const Symbol> ids) {
  const std::uint64_t base = bound_var_count(p);
  absl::flat_hash_map<Symbol, std::uint64_t> positions;
  positions.reserve(ids.size());
  // try_emplace leaves a repeated name alone, so the map size is the next free position: x, y, x,
  // z gives x 0, y 1 and z 2.
  for (Symbol s : ids) positions.try_emplace(s, positions.size());

  auto leaf = [&](const Pattern& q) -> Pattern {
    if (const auto* f = std::get_if<pat::FVar>(&q.v)) {
      if (auto it = positions.find(f->var); it != positions.end()) {
        // Starting at base keeps new offsets clear of existing ones. With a BVar at offset 0 and
        // ids z, y, the base is 1 and an FVar y gets offset 2; offset 1 belongs to z even if z
        // does not occur.
        return Pattern::bvar(base + it->second, Located<IrrelevantName>(IrrelevantName{f->var}), f->ext);
      }
    }
    return q;
  };
  if (!std::holds_alternative<pat::Tuple>(p.v)) return leaf(p);

  // Post-order over the tuples; finished components wait on `done`.
  struct Frame {
    const pat::Tuple* tuple;
    std::size_t next;
    std::size_t done_begin;
  };
  std::vector<Frame> stack{Frame{&std::get<pat::Tuple>(p.v), 0, 0}};
  std::vector<LPattern> done;
  for (;;) {
    Frame& f = stack.back();
    if (f.next < f.tuple->patterns.size()) {
      const LPattern& c = f.tuple->patterns[f.next++];
      if (const auto* t = std::get_if<pat::Tuple>(&c.inner.v)) {
        // done_begin marks where this tuple's components start on the shared list. For (a, (b,
        // c)), the inner frame starts at 1, after a, and later takes just b and c.
        stack.push_back(Frame{t, 0, done.size()});
      } else {
        done.emplace_back(leaf(c.inner), c.src_span);
      }
      continue;
    }
    auto first = done.begin() + static_cast<std::ptrdiff_t>(f.done_begin);
    Pattern rebuilt =
        Pattern::tuple(std::vector<LPattern>(std::make_move_iterator(first), std::make_move_iterator(done.end())),
                       f.tuple->ext);
    done.erase(first, done.end());
    stack.pop_back();
    if (stack.empty()) return rebuilt;
    // The finished tuple is the component just taken by its parent.
    const Frame& parent = stack.back();
    // next was advanced when the parent took this tuple, so next - 1 is its index; the span comes
    // from there because a Pattern carries none of its own.
    done.emplace_back(std::move(rebuilt), parent.tuple->patterns[parent.next - 1].src_span);
  }
}

std::optional<std::vector<Symbol>> fvar_symbols(const Pattern& p) {
  std::vector<Symbol> names;
  absl::flat_hash_set<Symbol> seen;
  std::vector<const Pattern*> stack{&p};
  while (!stack.empty()) {
    const Pattern* q = stack.back();
    stack.pop_back();
    if (std::holds_alternative<pat::BVar>(q->v)) return std::nullopt;
    if (const auto* f = std::get_if<pat::FVar>(&q->v)) {
      if (!seen.insert(f->var).second) return std::nullopt;
      names.push_back(f->var);
      continue;
    }
    const auto& components = std::get<pat::Tuple>(q->v).patterns;
    // Pushed in reverse so that the leftmost component is popped first and the names come out left
    // to right.
    for (auto it = components.rbegin(); it != components.rend(); ++it) stack.push_back(&it->inner);
  }
  return names;
}

}  // namespace corvane::ast
