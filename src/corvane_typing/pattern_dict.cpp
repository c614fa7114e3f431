// PatternDict: equality, hashing, debug form and the evidence node.
#include "corvane_typing/pattern_dict.h"

#include <utility>

#include "corvane_ast/debug.h"
#include "corvane_ast/structural.h"
#include "support/overloaded.h"

namespace corvane::typing {

namespace pd = pattern_dict;

// kNames is indexed by the position of the active alternative, so its order must match the Variant
// list: a Jagged record has index 2 and reads "Jagged".
std::string_view PatternDict::variant_name() const {
  static constexpr std::string_view kNames[] = {"WriteTo", "Tensor", "Jagged", "Tuple", "Discard"};
  return kNames[v.index()];
}

// The generic lambda takes whatever the two leaf overloads don't, so an alternative added without
// a components field needs an overload of its own to compile. The pointer leads into this record
// and lives no longer than it.
const std::vector<PatternDict>* PatternDict::components() const {
  return std::visit(Overloaded{
                        [](const pd::WriteTo&) -> const std::vector<PatternDict>* { return nullptr; },
                        [](const pd::Discard&) -> const std::vector<PatternDict>* { return nullptr; },
                        [](const auto& x) -> const std::vector<PatternDict>* { return &x.components; },
                    },
                    v);
}

bool operator==(const PatternDict& a, const PatternDict& b) {
  std::vector<std::pair<const PatternDict*, const PatternDict*>> stack{{&a, &b}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    // Equal indexes are what make the std::get below valid, and they also mean that xs and ys are
    // either both null or both set.
    if (x->v.index() != y->v.index()) return false;
    if (const auto* w = x->dyn<pd::WriteTo>()) {
      const auto& u = std::get<pd::WriteTo>(y->v);
      if (w->var_offset != u.var_offset || !ast::structural_eq(w->type, u.type)) return false;
      continue;
    }
    const auto* xs = x->components();
    const auto* ys = y->components();
    if (!xs) continue;  // Discard
    // The sizes must agree before the loop, which indexes ys with the bounds of xs.
    if (xs->size() != ys->size()) return false;
    for (std::size_t i = 0; i < xs->size(); ++i) stack.emplace_back(&(*xs)[i], &(*ys)[i]);
  }
  return true;
}

// Feeds in just what equality compares, so equal records hash alike; a type's spans must stay out
// of both.
void hash_into(Hasher& h, const PatternDict& d) {
  std::vector<const PatternDict*> stack{&d};
  while (!stack.empty()) {
    const PatternDict* x = stack.back();
    stack.pop_back();
    h.byte(static_cast<std::uint8_t>(x->v.index()));
    if (const auto* w = x->dyn<pd::WriteTo>()) {
      h.u64(w->var_offset);
      ast::hash_into(h, w->type);
      continue;
    }
    const auto* xs = x->components();
    if (!xs) continue;
    // The count marks where a nested record ends; without it Tuple([Tuple([]), Discard]) and
    // Tuple([Tuple([Discard])]) would feed the same bytes.
    h.u64(xs->size());
    // Pushed last to first so that components are popped in order: a Tuple of two WriteTo leaves
    // feeds 3, 2, then 0 with the first leaf's offset and type, then 0 with the second's.
    for (auto it = xs->rbegin(); it != xs->rend(); ++it) stack.push_back(&*it);
  }
}

void write_debug(ast::DebugOut& o, const PatternDict& d) {
  ast::DebugOut::DepthGuard guard(o);
  std::visit(Overloaded{
                 [&](const pd::WriteTo& x) { ast::write_tuple(o, "WriteTo", x.var_offset, x.type); },
                 [&](const pd::Tensor& x) { ast::write_tuple(o, "Tensor", x.components); },
                 [&](const pd::Jagged& x) { ast::write_tuple(o, "Jagged", x.components); },
                 [&](const pd::Tuple& x) { ast::write_tuple(o, "Tuple", x.components); },
                 [&](const pd::Discard&) { o.unit("Discard"); },
             },
             d.v);
}

ast::Evidence make_evidence(PatternDict d) {
  return record_evidence(std::move(d));
}

}  // namespace corvane::typing
