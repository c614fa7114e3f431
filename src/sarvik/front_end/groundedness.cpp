// Groundedness as a fixpoint over the body's atoms.
#include "sarvik/front_end/groundedness.h"

#include <tsl/ordered_map.h>

#include "support/internal_error.h"

namespace sarvik {

namespace {

// Equal variables share a class; a class is grounded once any member is.
class GroundedClasses {
 public:
  // Looked up before it is added: every variable is added once up front
  // and met again at each of its uses, and an emplace builds its entry, a
  // copy of the variable's name and sort, before it finds the one there.
  std::size_t id(const ResolvedVar& var) {
    if (auto it = ids_.find(var); it != ids_.end()) return it->second;
    const std::size_t id = parent_.size();
    ids_.emplace(var, id);
    parent_.push_back(id);
    grounded_.push_back(false);
    return id;
  }
  std::size_t find(std::size_t x) {
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }
  void unite(std::size_t a, std::size_t b) {
    a = find(a);
    b = find(b);
    if (a == b) return;
    parent_[b] = a;
    grounded_[a] = grounded_[a] || grounded_[b];
  }
  bool ground(std::size_t x) {
    x = find(x);
    if (grounded_[x]) return false;
    grounded_[x] = true;
    return true;
  }
  bool grounded(std::size_t x) { return grounded_[find(x)]; }

 private:
  tsl::ordered_map<ResolvedVar, std::size_t, ResolvedVarHash> ids_;
  std::vector<std::size_t> parent_;
  std::vector<bool> grounded_;
};

}  // namespace

corvane::Result<corvane::Unit, TypeError> check_groundedness(const CoreRule& rule) {
  GroundedClasses classes;
  const ResolvedVarSet variables = rule.body.variables();
  for (const ResolvedVar& var : variables) classes.id(var);
  // A term is grounded when it is no variable (literals and globals always
  // are) or when its class is.
  auto term_grounded = [&](const AtomTerm& term) {
    return term.kind() != AtomTerm::Kind::Var || classes.grounded(classes.id(term.variable()));
  };
  auto ground_term = [&](const AtomTerm& term) {
    return term.kind() == AtomTerm::Kind::Var && classes.ground(classes.id(term.variable()));
  };
  for (const ResolvedAtom& atom : rule.body.atoms) {
    if (std::holds_alternative<EqHead>(atom.head)) {
      if (atom.args.size() != 2) throw corvane::InternalError("an equality atom without exactly two terms");
      const AtomTerm& a = atom.args[0];
      const AtomTerm& b = atom.args[1];
      if (a.kind() == AtomTerm::Kind::Var && b.kind() == AtomTerm::Kind::Var) {
        classes.unite(classes.id(a.variable()), classes.id(b.variable()));
      } else {
        // A variable equal to a literal or a global is grounded.
        ground_term(a);
        ground_term(b);
      }
      continue;
    }
    const ResolvedCall& call = std::get<ResolvedCall>(atom.head);
    if (call.is_primitive() && atom.args.empty()) throw corvane::InternalError("a primitive atom without terms");
    if (call.is_func()) {
      for (const AtomTerm& term : atom.args) ground_term(term);
    }
  }
  // Primitives ground their result once all their inputs are, repeatedly
  // until nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (const ResolvedAtom& atom : rule.body.atoms) {
      const auto* call = std::get_if<ResolvedCall>(&atom.head);
      if (call == nullptr || !call->is_primitive()) continue;
      bool inputs = true;
      for (std::size_t i = 0; i + 1 < atom.args.size(); ++i) inputs = inputs && term_grounded(atom.args[i]);
      if (inputs && ground_term(atom.args.back())) changed = true;
    }
  }
  for (const ResolvedVar& var : variables) {
    if (!classes.grounded(classes.id(var))) {
      return corvane::Err<TypeError>{TypeError::named(TypeError::Kind::Ungrounded, var.name, rule.span)};
    }
  }
  return corvane::Unit{};
}

}  // namespace sarvik
