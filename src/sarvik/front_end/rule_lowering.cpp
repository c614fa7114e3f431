// Facts to query, rule lowering and canonicalisation.
#include "sarvik/front_end/rule_lowering.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <span>

#include "sarvik/front_end/groundedness.h"
#include "support/internal_error.h"

namespace sarvik {

namespace rule_lowering_detail {

// One expression's atoms in post-order, with an explicit stack.
AnnotatedExpr expr_to_query(const ResolvedExpr& root, const TypeInfo& type_info, SymbolGen& symbol_gen,
                            std::vector<ResolvedAtom>& atoms) {
  // Literals and variables stand for themselves: they add no atom and draw no fresh name.
  auto leaf = [](const ResolvedExpr& e) {
    return e.is_lit() ? AnnotatedExpr::lit(e.span(), e.as_lit().lit) : AnnotatedExpr::var(e.span(), e.as_var().var);
  };
  if (!root.is_call()) return leaf(root);
  // A call whose arguments are still being visited. `next` is the argument to visit next, `terms`
  // the atom's arguments so far, and `children` the annotated forms of the same arguments. `expr`
  // points into the tree under `root`, which must stay alive during the walk.
  struct Frame {
    const ResolvedExpr* expr;
    std::size_t next;
    ResolvedVar result;
    std::vector<AtomTerm> terms;
    std::vector<AnnotatedExpr> children;
  };
  std::vector<Frame> stack;
  // For f(g(x), 1), f draws r1 here, then g draws r2 when it is reached. The atoms come out as
  // g(x, r2), then f(r2, 1, r1).
  stack.push_back(Frame{&root, 0, fresh_from_display(symbol_gen, root.as_call().head), {}, {}});
  while (true) {
    Frame& frame = stack.back();
    const auto& call = frame.expr->as_call();
    if (frame.next < call.args.size()) {
      const ResolvedExpr& child = call.args[frame.next++];
      if (child.is_call()) {
        // Growing the stack can move its frames and leave `frame` dangling, so the loop restarts
        // at once and takes the top again.
        stack.push_back(Frame{&child, 0, fresh_from_display(symbol_gen, child.as_call().head), {}, {}});
        continue;
      }
      AnnotatedExpr done = leaf(child);
      frame.terms.push_back(value_atom(done, type_info));
      frame.children.push_back(std::move(done));
      continue;
    }
    // The result goes in after the inputs are complete; `merge_same_input_atoms` relies on the
    // last term being the output. It is copied because the annotation below still needs it.
    frame.terms.push_back(AtomTerm::var(call.span, frame.result));
    atoms.push_back(ResolvedAtom{call.span, AtomHead(call.head), std::move(frame.terms)});
    // Built before the pop, which destroys the frame whose result and children are moved from
    // here.
    AnnotatedExpr done = AnnotatedExpr::call(call.span, ResolvedCallAnnotation{call.head, std::move(frame.result)},
                                             std::move(frame.children));
    stack.pop_back();
    if (stack.empty()) return done;
    // The term is read before `done` is moved into the children.
    stack.back().terms.push_back(value_atom(done, type_info));
    stack.back().children.push_back(std::move(done));
  }
}

bool is_var(const AtomTerm& t) { return t.kind() == AtomTerm::Kind::Var; }

}  // namespace rule_lowering_detail

// The facts append to one shared atom list in body order, while `annotated` gets exactly one entry
// per fact. A fact that is not an equality adds only the atoms of its calls, so a bare variable or
// literal adds none.
std::pair<CoreQuery, std::vector<AnnotatedFact>> facts_to_query(const std::vector<ResolvedFact>& facts,
                                                                const TypeInfo& type_info, SymbolGen& symbol_gen) {
  CoreQuery query;
  std::vector<AnnotatedFact> annotated;
  for (const auto& fact : facts) {
    if (!fact.is_eq()) {
      annotated.push_back(
          AnnotatedFact::fact(rule_lowering_detail::expr_to_query(fact.as_fact(), type_info, symbol_gen, query.atoms)));
      continue;
    }
    const auto& eq = fact.as_eq();
    AnnotatedExpr left = rule_lowering_detail::expr_to_query(eq.left, type_info, symbol_gen, query.atoms);
    // Taken before `left` is moved into the annotated fact. For f(x) = 3 the atoms are f(x, r),
    // then the equality of r and 3.
    AtomTerm left_term = value_atom(left, type_info);
    AnnotatedExpr right = rule_lowering_detail::expr_to_query(eq.right, type_info, symbol_gen, query.atoms);
    query.atoms.push_back(ResolvedAtom{eq.span, EqHead{}, {std::move(left_term), value_atom(right, type_info)}});
    annotated.push_back(AnnotatedFact::eq(eq.span, std::move(left), std::move(right)));
  }
  return {std::move(query), std::move(annotated)};
}

// `term` must not refer into the rule's body: the loop overwrites arguments there and could change
// it midway.
void substitute(CoreRule& rule, const ResolvedVar& var, const AtomTerm& term) {
  for (auto& atom : rule.body.atoms) {
    for (auto& arg : atom.args) {
      if (rule_lowering_detail::is_var(arg) && arg.variable() == var) arg = term;
    }
  }
  // The actions are not rewritten; this binding lets them keep using the old name. Inserting at
  // the front keeps chains in order: replacing x by y, then y by z, gives let y = z before let x =
  // y, so y is bound when x needs it.
  rule.head.insert(rule.head.begin(), CoreAction(CoreAction::LetTerm{term.span(), var, term}));
}

// Each round removes one variable from the whole body, so the loop ends. The equality it came from
// then has two identical sides, is passed over by the search, and is dropped in the second half.
CoreRule canonicalize(CoreRule rule, const PrimitiveEntry& value_eq, const TypeInfo& type_info) {
  using rule_lowering_detail::is_var;
  while (true) {
    const ResolvedAtom* chosen = nullptr;
    for (const auto& atom : rule.body.atoms) {
      if (!std::holds_alternative<EqHead>(atom.head) || atom.args.size() != 2) continue;
      if (atom.args[0] == atom.args[1]) continue;
      if (is_var(atom.args[0]) || is_var(atom.args[1])) {
        chosen = &atom;
        break;
      }
    }
    if (chosen == nullptr) break;
    bool first = is_var(chosen->args[0]);
    // Both are copied because `chosen` points into the atoms that `substitute` rewrites. With two
    // variables the left one goes: a = b replaces a by b, while 3 = b replaces b by 3.
    ResolvedVar x = chosen->args[first ? 0 : 1].variable();
    AtomTerm y = chosen->args[first ? 1 : 0];
    substitute(rule, x, y);
  }
  std::vector<ResolvedAtom> atoms;
  atoms.reserve(rule.body.atoms.size());
  // A missing Unit is an error only if an equality of two different non-variable terms turns up
  // below.
  SortPtr unit = type_info.get_sort_by_name("Unit");
  for (auto& atom : rule.body.atoms) {
    if (!std::holds_alternative<EqHead>(atom.head)) {
      atoms.push_back(std::move(atom));
      continue;
    }
    if (atom.args.size() != 2) throw corvane::InternalError("an equality atom must have exactly two terms");
    // Equal terms constrain nothing, so the atom disappears.
    if (atom.args[0] == atom.args[1]) continue;
    if (is_var(atom.args[0]) && is_var(atom.args[1])) {
      throw corvane::InternalError("an equality of two different variables should have been canonicalized");
    }
    if (is_var(atom.args[0]) || is_var(atom.args[1])) {
      throw corvane::InternalError("equalities between variable and non-variable arguments should have been canonicalized");
    }
    if (!unit) throw corvane::InternalError("the built-in sort Unit is not registered");
    SpecializedPrimitive prim{value_eq,
                              {atom_term_sort(type_info, atom.args[0]), atom_term_sort(type_info, atom.args[1])},
                              unit};
    // The unit literal fills the result position that call atoms keep last. An equality such as 1
    // = 2 is not rejected here; it stays in the query as a value-eq call.
    std::vector<AtomTerm> args{atom.args[0], atom.args[1], AtomTerm::literal(atom.span, Literal::unit())};
    atoms.push_back(ResolvedAtom{atom.span, AtomHead(ResolvedCall::primitive(std::move(prim))), std::move(args)});
  }
  rule.body.atoms = std::move(atoms);
  return rule;
}

namespace rule_lowering_detail {

// A call atom by its head and its inputs (every term but the last), read
// in place: a pass meets each atom once, and copying the head and inputs
// out of every atom for its key was most of what merging cost.
struct AtomInputs {
  const ResolvedAtom* atom;
  const ResolvedCall& head() const { return std::get<ResolvedCall>(atom->head); }
  // Needs at least one argument, since the length minus one would wrap around on an empty list;
  // the merge loop skips such atoms before making a key.
  std::span<const AtomTerm> inputs() const { return std::span(atom->args).first(atom->args.size() - 1); }
};
// Goes over the same parts as `AtomInputsEq`, leaving out the output, so that atoms differing only
// in their result land on the same key.
struct AtomInputsHash {
  std::size_t operator()(const AtomInputs& key) const {
    corvane::Hasher h;
    hash_name(h, key.head());
    for (const auto& input : key.inputs()) h.u64(AtomTermHash<ResolvedVar>()(input));
    return static_cast<std::size_t>(h.finish());
  }
};
struct AtomInputsEq {
  bool operator()(const AtomInputs& a, const AtomInputs& b) const {
    const auto x = a.inputs();
    const auto y = b.inputs();
    return a.head() == b.head() && std::equal(x.begin(), x.end(), y.begin(), y.end());
  }
};

}  // namespace rule_lowering_detail

// Repeats because one merge can expose another. Given f(x, a), f(x, b), g(a, c) and g(b, d), the
// first pass equates a with b; after canonicalising, both g atoms have input b, and the second
// pass merges them and equates c with d.
CoreRule merge_same_input_atoms(CoreRule rule, const PrimitiveEntry& value_eq, const TypeInfo& type_info) {
  using rule_lowering_detail::AtomInputs;
  while (true) {
    // The outputs of each head and inputs, by first appearance; the map
    // only finds a key's place among them.
    std::vector<std::vector<AtomTerm>> outputs;
    absl::flat_hash_map<AtomInputs, std::size_t, rule_lowering_detail::AtomInputsHash,
                        rule_lowering_detail::AtomInputsEq>
        place;
    std::vector<bool> keep(rule.body.atoms.size(), true);
    for (std::size_t i = 0; i < rule.body.atoms.size(); ++i) {
      const ResolvedAtom& atom = rule.body.atoms[i];
      if (!std::holds_alternative<ResolvedCall>(atom.head) || atom.args.empty()) continue;
      // A new key gets the index its outputs are about to take, so the order of the equalities
      // follows the body and not the hash map.
      auto [it, inserted] = place.try_emplace(AtomInputs{&atom}, outputs.size());
      if (inserted) {
        outputs.push_back({atom.args.back()});
      } else {
        outputs[it->second].push_back(atom.args.back());
        keep[i] = false;
      }
    }
    std::vector<ResolvedAtom> created;
    for (const std::vector<AtomTerm>& terms : outputs) {
      for (std::size_t i = 1; i < terms.size(); ++i) {
        // Outputs are tied to the first one: a, b, c give a = b and a = c. An output identical to
        // the first needs no equality.
        if (!(terms[i] == terms[0])) created.push_back(ResolvedAtom{rule.span, EqHead{}, {terms[0], terms[i]}});
      }
    }
    // The keys point at atoms that are moved out just below, so the map must not be used past
    // here.
    place.clear();
    std::vector<ResolvedAtom> kept;
    kept.reserve(rule.body.atoms.size() + created.size());
    for (std::size_t i = 0; i < rule.body.atoms.size(); ++i) {
      if (keep[i]) kept.push_back(std::move(rule.body.atoms[i]));
    }
    rule.body.atoms = std::move(kept);
    // Checked after the body is replaced, so exact duplicates are dropped even when they produce
    // no equality.
    if (created.empty()) return rule;
    for (auto& atom : created) rule.body.atoms.push_back(std::move(atom));
    // Turns the equalities just added into substitutions or value-eq calls, so the returned body
    // is canonical again.
    rule = canonicalize(std::move(rule), value_eq, type_info);
  }
}

corvane::Result<CanonicalCoreRule, TypeError> lower_rule(const ResolvedCommand::Rule& rule, const TypeInfo& type_info,
                                                         SymbolGen& symbol_gen, bool constructor_unions_as_sets) {
  const auto* value_eqs = type_info.get_prims("value-eq");
  if (value_eqs == nullptr || value_eqs->empty()) throw corvane::InternalError("the primitive value-eq is not registered");
  const PrimitiveEntry& value_eq = value_eqs->front();
  auto [query, annotated] = facts_to_query(rule.body, type_info, symbol_gen);
  // Collected while `query` is still whole; it is moved into the core rule further down. These are
  // the variables the body already binds when the actions are lowered.
  ResolvedVarSet bound = query.variables();
  LoweringContext<ResolvedCall, ResolvedVar> ctx{type_info, bound, symbol_gen, constructor_unions_as_sets};
  LoweredActions<ResolvedCall, ResolvedVar> lowered = CORVANE_TRY(to_core_actions<false>(rule.head, ctx));
  CoreRule core{rule.span, std::move(query), std::move(lowered.core)};
  // Runs before canonicalising, which takes variables out of the body and adds bindings to the
  // actions. A type error here or in the actions ends the lowering.
  CORVANE_TRY(check_groundedness(core));
  // The inner call is needed even when nothing merges: merging canonicalises only after creating
  // equalities of its own, so one from the rule's facts would otherwise reach the check below and
  // throw.
  core = merge_same_input_atoms(canonicalize(std::move(core), value_eq, type_info), value_eq, type_info);
  CanonicalCoreRule out{core.span, {}, std::move(core.head)};
  out.body.atoms.reserve(core.body.atoms.size());
  for (auto& atom : core.body.atoms) {
    auto* head = std::get_if<ResolvedCall>(&atom.head);
    if (head == nullptr) throw corvane::InternalError("a canonical rule has no equality atoms");
    out.body.atoms.push_back(CanonicalAtom{atom.span, std::move(*head), std::move(atom.args)});
  }
  return out;
}

}  // namespace sarvik
