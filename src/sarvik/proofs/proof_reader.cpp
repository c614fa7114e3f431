// Reading proof terms into raw proofs and converting those into a store.
#include "sarvik/proofs/proof_reader.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "sarvik/proofs/proof_normal_form.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace sarvik {

namespace {

// RuleOne and RuleTwo, the rule steps carrying their premises and their
// bare terms as arguments, come before Rule, whose hint their names
// contain.
enum class ProofHead { Fiat, RuleOne, RuleTwo, Rule, Merge, Trans, Sym, Congr };

// One row per proof head: the text looked for in the head's name, the exact number of arguments,
// and the message when that number differs.
struct ProofHeadShape {
  std::string_view hint;
  std::size_t arity;
  const char* arity_message;
};

// The rows follow the order of ProofHead, because proof_head casts a row's index to the enum. A
// new head needs the same position in both.
constexpr std::array<ProofHeadShape, 8> kProofHeads = {{
    {"Fiat", 2, "fiat constructor should have 2 args"},
    {"RuleOne", 4, "rule constructor of one premise should have 4 args"},
    {"RuleTwo", 5, "rule constructor of two premises should have 5 args"},
    {"Rule", 4, "rule constructor should have 4 args"},
    {"Merge", 4, "merge constructor should have 4 args"},
    {"Trans", 2, "trans constructor should have 2 args"},
    {"Sym", 1, "sym constructor should have 1 arg"},
    {"Congr", 3, "congr constructor should have 3 args"},
}};

[[noreturn]] void reader_fault(const std::string& message) { throw corvane::InternalError(message); }

// The checked kind of a proof term.
ProofHead proof_head(const TermDag& dag, TermId term) {
  const Term& t = dag.get(term);
  if (t.kind() != Term::Kind::App) {
    reader_fault(fmt::format("Expected proof term to be an app, got {}. Proof parsing assumes valid proofs.",
                             t.debug_string()));
  }
  // The first row whose hint occurs in the name wins. A name such as "@RuleOne3" contains both
  // "RuleOne" and "Rule" and is taken as RuleOne, since that row is tried earlier.
  for (std::size_t i = 0; i < kProofHeads.size(); ++i) {
    if (t.name().find(kProofHeads[i].hint) == std::string::npos) continue;
    // With the arity checked here, read_proof can index the children by fixed positions without
    // testing their number again.
    if (t.children().size() != kProofHeads[i].arity) reader_fault(kProofHeads[i].arity_message);
    return static_cast<ProofHead>(i);
  }
  reader_fault(fmt::format("Unrecognized proof term head: {}. Proof parsing assumes valid proofs.", t.name()));
}

const std::string& string_literal(const TermDag& dag, TermId term) {
  const Term& t = dag.get(term);
  if (t.kind() != Term::Kind::Lit || t.literal().kind() != Literal::Kind::String) {
    reader_fault(fmt::format("expected string literal in proof term, got {}. Proof parsing expects valid proofs.",
                             t.debug_string()));
  }
  return t.literal().as_string();
}

std::vector<RawProofId> raw_ids(const std::unordered_map<TermId, RawProofId>& memo, const std::vector<TermId>& terms) {
  std::vector<RawProofId> ids;
  ids.reserve(terms.size());
  // The terms must have been read already: at() throws for a term without a raw proof. read_proof
  // meets this by building a step after its premises.
  for (TermId t : terms) ids.push_back(memo.at(t));
  return ids;
}

// The application's children after checking it is `name` applied to
// `arity` arguments.
std::span<const TermId> matched_call_children(const TermDag& dag, const FuncType& func, std::size_t arity,
                                                 TermId term) {
  const Term& t = dag.get(term);
  if (t.kind() != Term::Kind::App) {
    reader_fault(fmt::format(
        "expected function application term for call {}, got {}. Conversion from raw proofs assumes valid proofs "
        "with respect to the program.",
        func.name, t.debug_string()));
  }
  if (t.name() != func.name) {
    reader_fault(fmt::format("function call head mismatch: expected {}, got {}", func.name, t.name()));
  }
  if (t.children().size() != arity) {
    reader_fault(fmt::format("function call arity mismatch for {}: expected {}, got {}", func.name, arity,
                             t.children().size()));
  }
  return t.children();
}

void bind_variable(const TermDag& dag, Substitution& substitution, const std::string& name, TermId term) {
  // emplace leaves an existing binding alone, so a variable met a second time has to stand for the
  // same term id; otherwise the pattern does not fit and reading stops.
  const auto [it, inserted] = substitution.emplace(name, term);
  if (inserted || it->second == term) return;
  reader_fault(fmt::format("conflicting substitutions for variable {}: {} vs {}", name,
                           dag.get(it->second).debug_string(), dag.get(term).debug_string()));
}

// Binds the pattern's variables to the matching sub-terms, on an explicit
// stack; primitive calls and literals are not compared.
void match_pattern(const TermDag& dag, const ResolvedExpr& pattern, TermId term, Substitution& substitution) {
  // The stack holds pointers into the pattern, which nothing changes during the walk. Deep
  // patterns cost heap here, not call frames.
  std::vector<std::pair<const ResolvedExpr*, TermId>> pending{{&pattern, term}};
  while (!pending.empty()) {
    const auto [expr, t] = pending.back();
    pending.pop_back();
    if (expr->is_var()) {
      bind_variable(dag, substitution, expr->as_var().var.name, t);
      continue;
    }
    // Variables under a primitive call are therefore not bound from here; they get a binding only
    // if they also occur elsewhere in the query, outside a primitive.
    if (!expr->is_call() || !expr->as_call().head.is_func()) continue;
    const auto& call = expr->as_call();
    const std::span<const TermId> children = matched_call_children(dag, call.head.as_func(), call.args.size(), t);
    // Pushing from last to first makes the first argument come off the stack first, so variables
    // are bound from left to right. The substitution's texts list the names in binding order.
    for (std::size_t i = call.args.size(); i-- > 0;) pending.push_back({&call.args[i], children[i]});
  }
}

// A linear search in which the first rule of that name wins. It looks at top-level commands alone,
// not inside a fail, and the reference returned points into the program.
const ResolvedCommand::Rule& find_rule(const ProofProgram& program, const std::string& name) {
  for (const ResolvedCommand& command : program) {
    if (command.is<ResolvedCommand::Rule>() && command.as<ResolvedCommand::Rule>().name == name) {
      return command.as<ResolvedCommand::Rule>();
    }
  }
  reader_fault(fmt::format("could not find rule with name {}", name));
}

// The rule's query matched against its premises' propositions.
Substitution rule_substitution(const ProofStore& store, const ResolvedCommand::Rule& rule,
                               const std::vector<ProofId>& premises, const Substitution& globals) {
  const TermDag& dag = store.term_dag;
  Substitution substitution;
  // Premise i proves body fact i, so the lists must have equal length. converted_proof checks that
  // before calling; nothing here does.
  for (std::size_t i = 0; i < rule.body.size(); ++i) {
    const ResolvedFact& fact = rule.body[i];
    const Proposition premise = store.proof(premises[i]).proposition;
    if (!fact.is_eq()) {
      // A fact that is no equality is matched against the right side of its premise's proposition.
      match_pattern(dag, fact.as_fact(), premise.rhs, substitution);
      continue;
    }
    const auto& eq = fact.as_eq();
    if (!is_function_fact(fact)) {
      // For a plain equality each side of the fact is matched against the same side of the
      // proposition.
      match_pattern(dag, eq.left, premise.lhs, substitution);
      match_pattern(dag, eq.right, premise.rhs, substitution);
      continue;
    }
    const auto& call = eq.left.as_call();
    const FuncType& func = call.head.as_func();
    const Term& row = dag.get(premise.rhs);
    if (row.kind() != Term::Kind::App || row.name() != func.name) {
      reader_fault("expected function application term in proof rhs");
    }
    // A function fact is proved by a view-shaped row, the arguments followed by the output, hence
    // one child more than the call has arguments. (= (f x y) v) against f(1, 2, 7) needs 3
    // children and binds v to 7, x to 1 and y to 2.
    if (row.children().size() != call.args.size() + 1) {
      reader_fault(fmt::format("function call arity mismatch for {}: expected {}, got {}", func.name,
                               call.args.size() + 1, row.children().size()));
    }
    const std::span<const TermId> children = row.children();
    // The output variable is bound before the arguments, which fixes its place in the binding
    // order. If it also occurs among the arguments, both places must hold the same term.
    bind_variable(dag, substitution, eq.right.as_var().var.name, children.back());
    for (std::size_t j = 0; j < call.args.size(); ++j) match_pattern(dag, call.args[j], children[j], substitution);
  }
  // Globals take part in the matching as ordinary variables, so one met twice must still agree
  // with itself. Their names are dropped only at the end, leaving the rule's own variables.
  for (const auto& [name, term] : globals) substitution.erase(name);
  return substitution;
}

// These are the ids converted_proof looks up with at(), so a proof kind that refers to another
// proof must list it here or its conversion throws. add_raw_proof converts them in this order.
std::vector<RawProofId> raw_sub_proofs(const RawProof& raw) {
  return std::visit(corvane::Overloaded{
                        [](const RawProof::Fiat&) { return std::vector<RawProofId>{}; },
                        [](const RawProof::Rule& p) { return p.premises; },
                        [](const RawProof::MergeFn& p) { return std::vector<RawProofId>{p.old_proof, p.new_proof}; },
                        [](const RawProof::Trans& p) { return std::vector<RawProofId>{p.left, p.right}; },
                        [](const RawProof::Sym& p) { return std::vector<RawProofId>{p.inner}; },
                        [](const RawProof::Congr& p) { return std::vector<RawProofId>{p.base, p.child}; },
                    },
                    raw.node());
}

// The stored proof of one raw proof, its sub-proofs converted.
Proof converted_proof(ProofStore& store, const ProofProgram& program, const Substitution& globals,
                      const RawProofReader& reader, const RawProof& raw,
                      const std::unordered_map<RawProofId, ProofId>& converted) {
  // Two DAGs are in play. Wrappers are looked up in the reader's, while the resulting term ids are
  // put unchanged into the store's. That works because from_proof_term starts the store's DAG as a
  // copy of the reader's.
  const TermDag& wrapped = reader.term_dag();
  auto id = [&](RawProofId r) { return converted.at(r); };
  return std::visit(
      corvane::Overloaded{
          [&](const RawProof::Fiat& p) {
            return Proof{{unwrap_ast(wrapped, p.lhs), unwrap_ast(wrapped, p.rhs)}, Justification::Fiat{}};
          },
          [&](const RawProof::Rule& p) {
            std::vector<ProofId> premises;
            premises.reserve(p.premises.size());
            for (RawProofId r : p.premises) premises.push_back(id(r));
            const ResolvedCommand::Rule& rule = find_rule(program, p.name);
            // This comes before rule_substitution, which indexes the premises by the position of
            // the body fact.
            if (rule.body.size() != premises.size()) {
              reader_fault(fmt::format("rule {} has {} premises, but got {} premise proofs", p.name, rule.body.size(),
                                       premises.size()));
            }
            Substitution substitution = rule_substitution(store, rule, premises, globals);
            // The two terms are used as they are: read_proof has already unwrapped those of the
            // list form, and the one- and two-premise forms carry bare terms. Fiat and merge terms
            // are still wrapped in the raw proof and are unwrapped here.
            return Proof{{p.lhs, p.rhs}, Justification::Rule{p.name, std::move(premises), std::move(substitution)}};
          },
          [&](const RawProof::MergeFn& p) {
            const TermId merged = unwrap_ast(wrapped, p.merged);
            // A merge step yields a reflexive proposition, merged = merged; the old and new proofs
            // are kept in its justification.
            return Proof{{merged, merged}, Justification::MergeFn{p.function, id(p.old_proof), id(p.new_proof)}};
          },
          [&](const RawProof::Trans& p) {
            const Proposition left = store.proof(id(p.left)).proposition;
            const Proposition right = store.proof(id(p.right)).proposition;
            // From a = b and b = c follows a = c. The two middle terms are compared by id, with no
            // search for another route between them.
            if (left.rhs != right.lhs) reader_fault("transitivity requires matching middle terms");
            return Proof{{left.lhs, right.rhs}, Justification::Trans{id(p.left), id(p.right)}};
          },
          [&](const RawProof::Sym& p) {
            const Proposition inner = store.proof(id(p.inner)).proposition;
            return Proof{{inner.rhs, inner.lhs}, Justification::Sym{id(p.inner)}};
          },
          [&](const RawProof::Congr& p) {
            const Proposition base = store.proof(id(p.base)).proposition;
            const TermId child_rhs = store.proof(id(p.child)).proposition.rhs;
            // The left side of the base is kept and a new right side is made from the base's right
            // side, the index and the child's right side. congruence_term gets the store's DAG,
            // not the reader's, so the id belongs to the DAG the proof is stored with.
            const TermId rhs = congruence_term(store.term_dag, base.rhs, p.child_index, child_rhs);
            return Proof{{base.lhs, rhs}, Justification::Congr{id(p.base), p.child_index, id(p.child)}};
          },
      },
      raw.node());
}

}  // namespace

// The wrapper's name is not examined: an application with exactly one child passes, whatever its
// head.
TermId unwrap_ast(const TermDag& dag, TermId term) {
  const Term& t = dag.get(term);
  if (t.kind() != Term::Kind::App) reader_fault("expected ast wrapper application");
  if (t.children().size() != 1) {
    reader_fault(fmt::format("ast wrapper should have exactly one child, got {}", t.children().size()));
  }
  return t.children()[0];
}

std::size_t congruence_index(const TermDag& dag, TermId term) {
  const Term& t = dag.get(term);
  // The kinds are tested first, so as_int is reached only for an integer literal. The sign is
  // tested before the cast below, where -1 would turn into the largest std::size_t.
  if (t.kind() != Term::Kind::Lit || t.literal().kind() != Literal::Kind::Int || t.literal().as_int() < 0) {
    reader_fault(fmt::format("expected non-negative integer literal for congruence index, got {}", t.debug_string()));
  }
  return static_cast<std::size_t>(t.literal().as_int());
}

const RawProof& RawProofReader::raw_proof(RawProofId id) const {
  if (id.index() >= raw_proofs_.size()) reader_fault(fmt::format("no raw proof {}", id.raw()));
  // A raw proof's id is its position in the insertion-ordered set, the same number read_proof
  // derives when it inserts.
  return *raw_proofs_.nth(id.index());
}

std::vector<TermId> RawProofReader::proof_list_terms(TermId term) const {
  // The spine is walked in a loop: a list of a million premises is as
  // deep as it is long.
  std::vector<TermId> items;
  // Each round takes one item and moves on to the tail: PCons(p1, PCons(p2, PNil)) gives p1, p2.
  // The items are returned as terms, not yet read, and duplicates stay.
  for (;;) {
    const Term& t = dag_.get(term);
    if (t.kind() != Term::Kind::App) {
      reader_fault(fmt::format("expected proof list, got {}. Proof parsing assumes valid proofs.", t.debug_string()));
    }
    if (t.name().find("PNil") != std::string::npos) {
      if (!t.children().empty()) reader_fault("pnil should not have arguments");
      return items;
    }
    if (t.name().find("PCons") == std::string::npos) {
      reader_fault(
          fmt::format("expected proof list constructor, got {}. Proof parsing assumes valid proofs.", t.name()));
    }
    if (t.children().size() != 2) reader_fault("pcons should have 2 arguments");
    items.push_back(t.children()[0]);
    term = t.children()[1];
  }
}

std::vector<RawProofId> RawProofReader::read_proof_list(TermId term) {
  const std::vector<TermId> items = proof_list_terms(term);
  std::vector<RawProofId> ids;
  ids.reserve(items.size());
  // The reads share the memo, so a proof term listed twice is read once and its id appears twice,
  // which keeps the result aligned with the list.
  for (TermId item : items) ids.push_back(read_proof(item));
  return ids;
}

// A term is normally handled twice: the first visit marks it expanded and pushes its unread
// sub-proofs, the second finds them in the memo and builds the raw proof. The memo outlives the
// call, so later reads reuse what earlier ones made.
RawProofId RawProofReader::read_proof(TermId root) {
  // Post-order on an explicit stack: a term's proof terms are read, in
  // order, before the raw proof of the term itself is made.
  struct Frame {
    TermId term;
    bool expanded;
  };
  std::vector<Frame> stack{{root, false}};
  // Terms expanded but not yet built, that is, the path from the root to the current term. Meeting
  // one of them again unexpanded means a cycle, which would otherwise keep the loop running
  // without end.
  std::unordered_set<TermId> open;
  // A rule step's premises: its own one or two arguments, or its list.
  auto premise_terms = [&](ProofHead head, std::span<const TermId> children) -> std::vector<TermId> {
    if (head == ProofHead::RuleOne) return {children[1]};
    if (head == ProofHead::RuleTwo) return {children[1], children[2]};
    return proof_list_terms(children[1]);
  };
  while (!stack.empty()) {
    // A copy, because the pushes below may reallocate the stack. The expanded flag is therefore
    // set through stack.back(), and before anything is pushed.
    const Frame frame = stack.back();
    // A term shared by several steps can be on the stack more than once; after the first copy is
    // built, the others are dropped here.
    if (memo_.contains(frame.term)) {
      stack.pop_back();
      continue;
    }
    const ProofHead head = proof_head(dag_, frame.term);
    const std::span<const TermId> children = dag_.get(frame.term).children();
    if (!frame.expanded) {
      if (!open.insert(frame.term).second) reader_fault("proof term contains itself");
      stack.back().expanded = true;
      std::vector<TermId> sub_terms;
      switch (head) {
        // Both children of a fiat are wrapped terms, not proofs, so it is a leaf.
        case ProofHead::Fiat:
          break;
        // The name in the first argument is checked on the way down, so a malformed step stops the
        // reading before its premises are looked at.
        case ProofHead::Rule:
        case ProofHead::RuleOne:
        case ProofHead::RuleTwo:
          (void)string_literal(dag_, children[0]);
          sub_terms = premise_terms(head, children);
          break;
        case ProofHead::Merge:
          (void)string_literal(dag_, children[0]);
          // Child 3 is the merged term in its wrapper, not a proof, and is not followed.
          sub_terms = {children[1], children[2]};
          break;
        case ProofHead::Trans:
          sub_terms = {children[0], children[1]};
          break;
        case ProofHead::Sym:
          sub_terms = {children[0]};
          break;
        case ProofHead::Congr:
          // Child 1 is the index literal; it is checked when the step is built.
          sub_terms = {children[0], children[2]};
          break;
      }
      // Pushed in reverse so that the first sub-proof is on top, is read first and gets the lower
      // id.
      for (auto it = sub_terms.rbegin(); it != sub_terms.rend(); ++it) {
        if (!memo_.contains(*it)) stack.push_back({*it, false});
      }
      continue;
    }
    stack.pop_back();
    open.erase(frame.term);
    std::optional<RawProof> raw;
    switch (head) {
      case ProofHead::Fiat:
        raw.emplace(RawProof::Fiat{children[0], children[1]});
        break;
      case ProofHead::Rule:
      case ProofHead::RuleOne:
      case ProofHead::RuleTwo: {
        // The rule's two terms are its last two arguments, wrapped in the
        // list form only.
        const std::size_t n = children.size();
        const bool wrapped = head == ProofHead::Rule;
        // RuleOne has 4 arguments, so its terms are children 2 and 3; RuleTwo has 5, so they are 3
        // and 4; the list form has 4 again, and its children 2 and 3 are unwrapped. Past this
        // point the three forms are the same kind of raw proof.
        raw.emplace(RawProof::Rule{string_literal(dag_, children[0]), raw_ids(memo_, premise_terms(head, children)),
                                   wrapped ? unwrap_ast(dag_, children[n - 2]) : children[n - 2],
                                   wrapped ? unwrap_ast(dag_, children[n - 1]) : children[n - 1]});
        break;
      }
      case ProofHead::Merge:
        raw.emplace(RawProof::MergeFn{string_literal(dag_, children[0]), memo_.at(children[1]),
                                      memo_.at(children[2]), children[3]});
        break;
      case ProofHead::Trans:
        raw.emplace(RawProof::Trans{memo_.at(children[0]), memo_.at(children[1])});
        break;
      case ProofHead::Sym:
        raw.emplace(RawProof::Sym{memo_.at(children[0])});
        break;
      case ProofHead::Congr:
        raw.emplace(RawProof::Congr{memo_.at(children[0]), congruence_index(dag_, children[1]),
                                    memo_.at(children[2])});
        break;
    }
    // Inserting into a set merges equal raw proofs. A RuleOne step and a list-form step with the
    // same name, premise and terms are different proof terms but get one entry; the insert then
    // returns the existing position, and the memo maps both terms to that id.
    const auto [it, inserted] = raw_proofs_.insert(std::move(*raw));
    const RawProofId id = RawProofId::from_usize(static_cast<std::size_t>(it - raw_proofs_.begin()));
    memo_.emplace(frame.term, id);
  }
  return memo_.at(root);
}

ProofId add_raw_proof(ProofStore& store, const ProofProgram& program, const Substitution& globals,
                      const RawProofReader& reader, RawProofId root) {
  // Post-order over raw proof ids, each converted once; the store's memo
  // by value also covers raw proofs converted by earlier calls.
  std::unordered_map<RawProofId, ProofId> converted;
  // A hit in the store's memo is copied into `converted`, since converted_proof and the final
  // return look ids up there and not in the store. The test thus has a side effect the loop relies
  // on.
  auto known = [&](RawProofId r) {
    if (converted.contains(r)) return true;
    const auto found = store.proof_id.find(reader.raw_proof(r));
    if (found == store.proof_id.end()) return false;
    converted.emplace(r, found->second);
    return true;
  };
  struct Frame {
    RawProofId raw;
    bool expanded;
  };
  std::vector<Frame> stack{{root, false}};
  while (!stack.empty()) {
    const Frame frame = stack.back();
    // If the root was converted by an earlier call, the loop ends here without adding a proof.
    if (known(frame.raw)) {
      stack.pop_back();
      continue;
    }
    const RawProof& raw = reader.raw_proof(frame.raw);
    if (!frame.expanded) {
      stack.back().expanded = true;
      // No cycle check is needed as in read_proof: a raw proof is made after the ones it refers
      // to, so its references cannot lead back to it.
      const std::vector<RawProofId> children = raw_sub_proofs(raw);
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!known(*it)) stack.push_back({*it, false});
      }
      continue;
    }
    stack.pop_back();
    // By this second visit the sub-proofs pushed above it have been converted, so their lookups
    // succeed and their propositions can be read from the store.
    Proof proof = converted_proof(store, program, globals, reader, raw, converted);
    const ProofId id = store.add_proof(std::move(proof));
    // Recorded by value under the raw proof, so that a later call, even with another numbering of
    // raw ids, finds it.
    store.proof_id.emplace(raw, id);
    converted.emplace(frame.raw, id);
  }
  return converted.at(root);
}

std::pair<ProofStore, ProofId> ProofStore::from_proof_term(TermDag dag, TermId proof_term,
                                                           const ProofProgram& program) {
  RawProofReader reader(std::move(dag));
  const RawProofId raw_root = reader.read_proof(proof_term);
  ProofStore store;
  // The store gets its DAG after the proof is read and before anything is converted, so the term
  // ids in the raw proofs mean the same terms in the store.
  store.term_dag = reader.term_dag();
  // The globals are evaluated in the store's DAG ahead of the conversion, because
  // rule_substitution needs their names to leave them out. A failure here is an InternalError, not
  // a check result handed back.
  auto globals = check_global_actions(program, store.term_dag);
  if (!globals.ok()) throw corvane::InternalError("failed to gather globals from program");
  const ProofId root = add_raw_proof(store, program, globals.value(), reader, raw_root);
  // The root is an id, not a pointer into the store, so it stays usable after the store is moved
  // out.
  return {std::move(store), root};
}

}  // namespace sarvik
