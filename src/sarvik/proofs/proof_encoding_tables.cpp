// The term encoding of sorts and functions: the union-find tables of each
// sort, the view and request tables of each function, the rules that keep
// them canonical, and the three text builders that read a view row, write
// one and union two terms.
#include <fmt/format.h>

#include <algorithm>

#include "sarvik/proofs/proof_encoding.h"
#include "support/internal_error.h"

namespace sarvik {
namespace {

// The view columns c0_, c1_, ...
std::vector<std::string> column_names(std::size_t count) {
  std::vector<std::string> cols;
  cols.reserve(count);
  for (std::size_t i = 0; i < count; ++i) cols.push_back(fmt::format("c{}_", i));
  return cols;
}

std::string sort_list(const std::vector<SortPtr>& sorts) {
  std::vector<std::string> names;
  names.reserve(sorts.size());
  for (const SortPtr& sort : sorts) names.push_back(sort->name());
  return join_texts(names, " ");
}

// "(head a b)", or "(head)" without columns.
std::string applied(const std::string& head, const std::vector<std::string>& cols) {
  if (cols.empty()) return "(" + head + ")";
  return "(" + head + " " + join_texts(cols, " ") + ")";
}

// Whether a column of these sorts can be rebuilt. A constructor without
// such an input needs no congruence rule: its view rows only ever hold
// their inputs as made, and every output of the same inputs starts as the
// constructor's one term and is rebuilt to that term's leaders, so such a
// rule could only unite terms already in one class. Its search over the
// views, a row's every same-first-input row, had been most of a closure.
bool any_eq_sort(const std::vector<SortPtr>& sorts) {
  return std::any_of(sorts.begin(), sorts.end(), [](const SortPtr& sort) { return sort->is_eq_sort(); });
}

std::vector<std::string> with(std::vector<std::string> cols, std::string last) {
  cols.push_back(std::move(last));
  return cols;
}

}  // namespace

std::string ProofEncoding::declare_sort(const std::string& sort) {
  const std::string u = fresh("uf");
  const std::string uf = c_.names.uf_name(gen(), sort);
  const std::string uff = c_.names.uf_function_name(gen(), sort);
  const std::string upd = fresh("uf_update");
  const std::string ix = fresh("uf_function_index");
  std::string p1, p2, sp, ufp;
  if (c_.proofs) {
    p1 = fresh("p1");
    p2 = fresh("p2");
    sp = c_.names.proof_func_name(gen(), sort);
    ufp = c_.names.uf_proof_name(gen(), sort);
    if (c_.names.sort_to_ast_constructor.contains(sort)) {
      throw corvane::InternalError(
          "assertion failed: self.proof_names().sort_to_ast_constructor.get(sort_name).is_none()");
    }
  }
  c_.names.unheld_outputs.insert(uf);
  const ProofNames& n = c_.names;
  std::string out;
  out += fmt::format("(sort {})\n", u);
  out += fmt::format("(constructor {} ({} {}) {} :internal-hidden)\n", uf, sort, sort, u);
  // The index keeps the smallest parent a term ever had. Parents only
  // shrink (edges point from the larger term to the smaller, and path
  // compression replaces a parent by a smaller one), so once every term
  // has one parent this is that parent.
  out += fmt::format("(function {} ({}) {} :merge (ordering-min old new) :internal-hidden)\n", uff, sort, sort);
  out += declare_ast_constructor(sort) + "\n";
  // The edges' proofs are read by the actions, once the match has passed
  // its inequality: every edge is written with its proof, so a match finds
  // them, and as query atoms they had been joined for every pair of edges
  // the inequality then dropped, nine in ten of path compression's (a
  // term's edge to a leader beside the leader's self edge) and half of
  // re-pointing's, which had made the two rules over a third of an AC
  // proofs run.
  std::string compress_proof, single_proof;
  if (c_.proofs) {
    out += fmt::format("(function {} ({}) {} :merge old :internal-hidden)\n", sp, sort, n.proof);
    out += fmt::format("(function {} ({} {}) {} :merge old :internal-hidden)\n", ufp, sort, sort, n.proof);
    compress_proof = fmt::format(" (let {0} ({1} a b)) (let {2} ({1} b c)) (set ({1} a c) ({3} {0} {2}))", p1, ufp,
                                 p2, n.trans);
    single_proof = fmt::format(" (let {0} ({1} a b)) (let {2} ({1} a c)) (set ({1} b c) ({3} ({4} {0}) {2}))", p1,
                               ufp, p2, n.trans, n.sym);
  }
  if (!c_.proofs) {
    // Without proofs the index is the union-find: each term's entry is its
    // parent, and the edges are only the parents a write lowered past (see
    // the index's merge), each set as its term's entry in turn, which may
    // leave another. Compression then reads entries alone; with parents
    // kept as edges, every entry it lowered had been an edge that
    // re-pointing read again, a third of the union-find rules' time.
    //
    // A written entry takes its parent's entry at once, read by key: a
    // union's larger side is often a term that lost its leader before (a
    // term made again, a global), and a chain of such unions had each left
    // a row one more link to walk, one rebuild pass per link. An entry
    // left behind by a parent put under another parent is not followed:
    // rows are at their leaders, so the rebuild moves them one link, and
    // finding a parent's children needs an index of entries by value that
    // every entry write had kept up, over half of the union-find rules'
    // time. A literal relation's terms have no entry to read (see
    // declare_function), so their sorts keep the full compression.
    if (n.non_unionable_sorts.contains(sort)) {
      out += fmt::format("(rule ((= b ({0} a)) (= c ({0} b)) (!= b c)) ((set ({0} a) c)) :ruleset {1} :name {2})\n",
                         uff, n.parent, generated_string_literal(upd));
    } else {
      out += fmt::format("(rule ((= b ({0} a)) (!= a b)) ((set ({0} a) ({0} b))) :ruleset {1} :name {2})\n", uff,
                         n.parent, generated_string_literal(upd));
    }
    out += fmt::format("(rule (({0} a b)) ((delete ({0} a b)) (set ({1} a) b)) :ruleset {2} :name {3})\n", uf, uff,
                       n.single_parent, generated_string_literal("singleparent" + upd));
    return out;
  }
  // Path compression: each term points to the representative, and the
  // index follows the edge it adds, which the view rules read next (left
  // stale, it would move rows to a non-leader, costing the loop more
  // unions and passes). With proofs every other edge is indexed by the
  // single-parent rule set, which runs first; a pass of its own over the
  // edges added since the last rebuild had read every one of those again
  // (267,000 over an AC saturation of nine variables) to index the few
  // that compression added.
  out += fmt::format(
      "(rule (({0} a b) ({0} b c) (!= b c)) ((delete ({0} a b)) ({0} a c) (set ({4} a) c){1}) :ruleset {2} "
      ":name {3})\n",
      uf, compress_proof, n.parent, generated_string_literal(upd), uff);
  // One parent per term: every parent larger than the smallest one the
  // index has seen is re-pointed to it. Pairing the parents with each
  // other instead matched every pair, quadratic in a term's parent count.
  // The index is kept up to date within the same rule set, so that a
  // settled term never waits for a later pass to lose a parent.
  out += fmt::format(
      "(rule (({0} a b) (= c ({4} a)) (!= b c) (= (ordering-max b c) b)) ((delete ({0} a b)) ({0} b c){1}) "
      ":ruleset {2} :name {3})\n",
      uf, single_proof, n.single_parent, generated_string_literal("singleparent" + upd), uff);
  out += fmt::format("(rule (({} a b)) ((set ({} a) b)) :ruleset {} :name {})\n", uf, uff, n.single_parent,
                     generated_string_literal("singleparent" + ix));
  return out;
}

std::string ProofEncoding::declare_ast_constructor(const std::string& sort) {
  if (!c_.proofs || c_.names.sort_to_ast_constructor.contains(sort)) return "";
  const std::string ast = fresh("Ast" + sort);
  c_.names.sort_to_ast_constructor.insert({sort, ast});
  return fmt::format("(constructor {} ({}) {} :internal-hidden)", ast, sort, c_.names.ast);
}

const std::string& ProofEncoding::rule_head(const std::string& ast, std::size_t premises) const {
  ProofNames& n = c_.names;
  ProofNames::NameCache& heads = premises == 1 ? n.rule_one_heads : n.rule_two_heads;
  if (auto found = heads.find(ast); found != heads.end()) return found->second;
  const std::string* sort = nullptr;
  for (const auto& [s, wrapper] : n.sort_to_ast_constructor) {
    if (wrapper == ast) sort = &s;
  }
  if (sort == nullptr) throw corvane::InternalError(fmt::format("the term encoding has no sort wrapped by {}", ast));
  const std::string head = c_.parser.symbol_gen().fresh(premises == 1 ? "RuleOne" : "RuleTwo");
  const std::string proofs = premises == 1 ? n.proof : n.proof + " " + n.proof;
  pending_heads_.push_back(
      fmt::format("(constructor {} (String {} {} {}) {} :internal-hidden)", head, proofs, *sort, *sort, n.proof));
  return heads.insert({ast, head}).first->second;
}

std::string ProofEncoding::declare_function(const ResolvedFunctionDecl& decl) {
  const FuncType& type = decl.resolved_schema.as_func();
  const bool custom = decl.subtype == DeclSubtype::Custom;
  if (custom && !decl.merge) throw corvane::InternalError("Proofs don't support :no-merge");
  const std::string vs = fresh("view");
  const std::string view = c_.names.view_name(gen(), decl.name);
  const std::string del = c_.names.to_delete_name(gen(), decl.name);
  const std::string sub = c_.names.to_subsume_name(gen(), decl.name);
  const std::string dr = fresh("delete_rule");
  for (const std::string* name : {&view, &del, &sub}) c_.names.unheld_outputs.insert(*name);
  const std::vector<std::string> inputs = column_names(type.input.size());
  const std::string cost = decl.cost ? fmt::format(" :cost {}", *decl.cost) : "";
  std::string flags = cost;
  if (decl.unextractable) flags += " :unextractable";
  if (decl.internal_hidden) flags += " :internal-hidden";
  if (decl.internal_let) flags += " :internal-let";
  const std::string term_sort = custom ? vs : type.output->name();
  if (c_.proofs) c_.names.function_to_sort.insert_or_assign(decl.name, term_sort);
  const std::string ins = sort_list(type.input);
  const std::string ins_out = ins.empty() ? type.output->name() : ins + " " + type.output->name();

  std::string out;
  out += fmt::format("(sort {})\n", vs);
  out += declare_ast_constructor(term_sort) + "\n";
  if (custom) {
    out += fmt::format("(constructor {} ({}) {}{} :internal-hidden :unextractable)\n", decl.name, ins_out, vs, cost);
  } else {
    out += fmt::format("(constructor {} ({}) {}{} :internal-hidden :unextractable)\n", decl.name, ins,
                       type.output->name(), cost);
  }
  // A relation's terms, in a sort that is not unionable, are left as made:
  // the union that writes the term at the leaders is refused there.
  if (!custom && !c_.proofs && any_eq_sort(type.input) && !c_.names.non_unionable_sorts.contains(type.output->name())) {
    c_.names.rebuilt_terms.insert(decl.name);
  }
  out += fmt::format("(constructor {} ({}) {} :term-constructor {}{})\n", view, ins_out, vs, decl.name, flags);
  out += fmt::format("(constructor {} ({}) {} :internal-hidden)\n", del, ins, vs);
  out += fmt::format("(constructor {} ({}) {} :internal-hidden)\n", sub, ins, vs);
  // A constructor over literals into a sort that is not unionable (a
  // relation): only a global's union reaches such a sort, so each class
  // holds at most one row of it. Its terms need no self edge: a term
  // without edges is its own leader to every reader of the union-find, as
  // one whose only edge is its self edge, and a closure's self edges had
  // cost its union-find and rebuild rules a search per new path. With
  // proofs the row's term alone keys the row's proof. A rule then reads
  // the proof by the term it has bound; keyed by the whole row, the proof
  // table had been joined column by column, leading ones first, and a
  // closure's step rule read every row one column left, once per match.
  const bool literal =
      !custom && !any_eq_sort(type.input) && c_.names.non_unionable_sorts.contains(type.output->name());
  if (literal) c_.names.literal_relations.insert(decl.name);
  if (c_.proofs) {
    out += fmt::format("(function {} ({}) {} :merge old :internal-hidden)\n", c_.names.view_proof_name(gen(), decl.name),
                       literal ? type.output->name() : ins_out, c_.names.proof);
  }
  // A rebuilt term's table unites two terms met at one key (see
  // EGraph::declare_function), which is all its congruence search found.
  if (custom) {
    out += merge_rules(decl, type, inputs);
  } else if (any_eq_sort(type.input) && !c_.names.rebuilt_terms.contains(decl.name)) {
    out += congruence_rule(type, inputs, vs);
  }
  const std::string request = applied(del, inputs);
  const std::string row = applied(view, with(inputs, "out"));
  out += fmt::format("(rule ({} {}) ((delete {}) (delete {})) :ruleset {} :name {})\n", request, row, row, request,
                     c_.names.delete_subsume_ruleset, generated_string_literal(dr));
  out += fmt::format("(rule ({} {}) ((subsume {})) :ruleset {} :name {})\n", applied(sub, inputs), row, row,
                     c_.names.delete_subsume_ruleset, generated_string_literal(dr + "_subsume"));
  return out;
}

std::string ProofEncoding::merge_rules(const ResolvedFunctionDecl& decl, const FuncType& type,
                                       const std::vector<std::string>& cols) {
  const std::string mr = fresh("merge_rule");
  const std::string mc = fresh("merge_cleanup");
  const std::string p1 = fresh("p1");
  const std::string p2 = fresh("p2");
  const std::string v = fresh("v");
  const std::string mcf = fresh("mergecleanup");
  const std::string mcs = fresh("mergecleanupsort");
  const std::string& out_sort = type.output->name();
  c_.names.unheld_outputs.insert(mcf);
  c_.names.cleanup_rules = true;
  c_.names.merge_rules = true;
  std::vector<std::string> lines;
  const std::string merged =
      encode_action_expr(*decl.merge, lines, {ActionJustification::Merge{decl.name, p1, p2}});
  const std::string view = c_.names.view_name(gen(), decl.name);
  // The two rows' proofs are read by the actions, once the pair has
  // passed its inequality: each row is written with its proof, and as
  // query atoms they had been joined for every row paired with itself.
  std::string let, proof_lets;
  if (c_.proofs) {
    // The merged term's wrapper applies the hidden term constructor.
    let = fmt::format("(let {} ({} {} {} {} ({} {})))", v, c_.names.merge, generated_string_literal(decl.name), p1,
                      p2, function_ast_constructor(decl.name), applied(decl.name, with(cols, merged)));
    const std::string& vp = c_.names.view_proof_name(gen(), decl.name);
    proof_lets = fmt::format("(let {} {}) (let {} {}) ", p1, applied(vp, with(cols, "old")), p2,
                             applied(vp, with(cols, "new")));
  }
  const std::string ins = view_insert(decl.name, with(cols, merged), v);
  std::string out;
  out += fmt::format("(sort {})\n(constructor {} ({} {}) {} :internal-hidden)\n", mcs, mcf, out_sort, out_sort, mcs);
  out += fmt::format(
      "(rule ({} {} (!= old new) (= (ordering-max old new) new)) ({}{} {} {} ({} {} old) ({} {} new)) :ruleset {} "
      ":name {})\n",
      applied(view, with(cols, "old")), applied(view, with(cols, "new")), proof_lets, join_texts(lines, "\n"), let,
      ins, mcf, merged, mcf, merged, c_.names.rebuilding, generated_string_literal(mr));
  out += fmt::format(
      "(rule (({} merged old) {} {} (!= merged old)) ((delete {})) :ruleset {} :name {})\n", mcf,
      applied(view, with(cols, "merged")), applied(view, with(cols, "old")), applied(view, with(cols, "old")),
      c_.names.rebuilding_cleanup, generated_string_literal(mc));
  return out;
}

std::string ProofEncoding::congruence_rule(const FuncType& type, const std::vector<std::string>& cols,
                                           const std::string& view_sort) {
  const std::string cr = fresh("congruence_rule");
  if (!c_.proofs) {
    auto [new_row, pnew] = view_lookup(type.name, with(cols, "new"));
    auto [old_row, pold] = view_lookup(type.name, with(cols, "old"));
    const std::string u = encode_union(type.output->name(), "new", "old", {ActionJustification::Given{""}});
    // In the clean-up, which runs after the rebuild rules (see
    // rebuild_schedule), so that it pairs rows already moved to their
    // leaders.
    c_.names.cleanup_rules = true;
    return fmt::format("(rule ({} {} (!= old new) (= (ordering-max old new) new)) ({}) :ruleset {} :name {})\n",
                       new_row, old_row, u, c_.names.rebuilding_cleanup, generated_string_literal(cr));
  }
  // With proofs, the two rows' proof rows joined into the search made it
  // the costliest rule of a closure although it almost never matches. So
  // the search over the views records each pair it finds, and a rule of
  // the next pass's clean-up, which runs before that pass settles new
  // edges, joins the few recorded pairs with their proofs and unites them.
  // The search runs in the clean-up too, after the rebuild rules, for
  // the same reason as without proofs: beside them it had recorded over
  // half its pairs between two terms of one class.
  const std::string pending = fresh("congruence_pending");
  c_.names.cleanup_rules = true;
  c_.names.unheld_outputs.insert(pending);
  const std::string& view = c_.names.view_name(gen(), type.name);
  const std::string& view_proof = c_.names.view_proof_name(gen(), type.name);
  const std::string& out_sort = type.output->name();
  const std::string pair = applied(pending, with(with(cols, "new"), "old"));
  const std::string pnew = fresh("v");
  const std::string pold = fresh("v");
  const std::string proof = fmt::format("({} {} ({} {}))", c_.names.trans, pnew, c_.names.sym, pold);
  const std::string u = encode_union(out_sort, "new", "old", {ActionJustification::Given{proof}});
  const std::string ins = sort_list(type.input);
  std::string out = fmt::format("(constructor {} ({}{} {}) {} :internal-hidden)\n", pending, ins.empty() ? "" : ins + " ",
                                out_sort, out_sort, view_sort);
  out += fmt::format("(rule ({} {} (!= old new) (= (ordering-max old new) new)) ({}) :ruleset {} :name {})\n",
                     applied(view, with(cols, "new")), applied(view, with(cols, "old")), pair,
                     c_.names.rebuilding_cleanup, generated_string_literal(cr));
  out += fmt::format("(rule ({} (= {} {}) (= {} {})) ({}\n(delete {})) :ruleset {} :name {})\n", pair, pnew,
                     applied(view_proof, with(cols, "new")), pold, applied(view_proof, with(cols, "old")), u, pair,
                     c_.names.rebuilding_cleanup, generated_string_literal(cr + "_proof"));
  return out;
}

std::string ProofEncoding::rebuild_rules(const ResolvedFunctionDecl& decl) {
  const FuncType& type = decl.resolved_schema.as_func();
  std::vector<SortPtr> sorts = type.input;
  sorts.push_back(type.output);
  if (!any_eq_sort(sorts)) return "";
  const std::string rr = fresh("rebuild_rule");
  c_.names.rebuild_rules.insert(rr);
  const std::vector<std::string> cols = column_names(sorts.size());
  const std::string row = applied(c_.names.view_name(gen(), decl.name), cols);
  std::vector<std::string> atoms, guards, lets, updated = cols;
  std::vector<std::pair<std::size_t, std::string>> edge_proofs;
  // The row's and the edges' proofs are read by the actions, once the
  // guard has passed: each was written with its row or edge, so a match
  // finds them, and as query atoms they had been joined for every row the
  // guard then dropped.
  std::string p;
  if (c_.proofs) {
    p = fresh("v");
    lets.push_back(fmt::format("(let {} {})", p,
                               applied(c_.names.view_proof_name(gen(), decl.name), view_proof_key(decl.name, cols))));
  }
  for (std::size_t i = 0; i < sorts.size(); ++i) {
    if (!sorts[i]->is_eq_sort()) continue;
    const std::string& name = sorts[i]->name();
    const std::string leader = fmt::format("c{}_leader_", i);
    atoms.push_back(fmt::format("(= {} ({} {}))", leader, c_.names.uf_function_name(gen(), name), cols[i]));
    if (c_.proofs) {
      const std::string vi = fresh("v");
      lets.push_back(fmt::format("(let {} ({} {} {}))", vi, c_.names.uf_proof_name(gen(), name), cols[i], leader));
      edge_proofs.emplace_back(i, vi);
    }
    guards.push_back(fmt::format("(bool-!= {} {})", cols[i], leader));
    updated[i] = leader;
  }
  const bool custom = decl.subtype == DeclSubtype::Custom;
  for (const auto& [i, vi] : edge_proofs) {
    const std::string q = fresh("v");
    if (custom || i + 1 != sorts.size()) {
      lets.push_back(fmt::format("(let {} ({} {} {} {}))", q, c_.names.congr, p, i, vi));
    } else {
      lets.push_back(fmt::format("(let {} ({} ({} {}) {}))", q, c_.names.trans, c_.names.sym, vi, p));
    }
    p = q;
  }
  std::string ins = view_insert(decl.name, updated, p);
  // The hidden term at the leaders becomes the row's term, unless one is
  // there already: an action over the leaders, as every match of a view
  // row binds, then finds it. Keyed only by the ids a term was made from,
  // rewrites over new leaders had made a fresh term each, and each its
  // own row, entry and congruence pair, uniting it with the term it
  // already had: on an AC saturation over fifteen times the rows it kept.
  if (c_.names.rebuilt_terms.contains(decl.name)) {
    std::vector<std::string> inputs = updated;
    inputs.pop_back();
    ins += fmt::format("\n(union {} {})", updated.back(), applied(decl.name, inputs));
  }
  return fmt::format("(rule ({}\n{}\n(guard (or {}))) ({}\n{}\n(delete {})) :ruleset {} :name {})\n", row,
                     join_texts(atoms, "\n"), join_texts(guards, " "), join_texts(lets, "\n"), ins,
                     applied(c_.names.view_name(gen(), decl.name), cols), c_.names.rebuilding,
                     generated_string_literal(rr));
}

std::pair<std::string, std::string> ProofEncoding::view_lookup(const std::string& function,
                                                               const std::vector<std::string>& cols) {
  std::string atoms = applied(c_.names.view_name(gen(), function), cols);
  if (!c_.proofs) return {atoms, ""};
  const std::string v = fresh("v");
  atoms += fmt::format("\n(= {} {})", v, applied(c_.names.view_proof_name(gen(), function), view_proof_key(function, cols)));
  return {atoms, v};
}

std::string ProofEncoding::view_insert(const std::string& function, const std::vector<std::string>& cols,
                                       const std::string& proof) {
  std::string out = applied(c_.names.view_name(gen(), function), cols);
  if (c_.proofs) {
    out += fmt::format("\n(set {} {})", applied(c_.names.view_proof_name(gen(), function), view_proof_key(function, cols)),
                       proof);
  }
  return out;
}

std::vector<std::string> ProofEncoding::view_proof_key(const std::string& function,
                                                       const std::vector<std::string>& cols) const {
  if (cols.empty() || !c_.names.literal_relations.contains(function)) return cols;
  return {cols.back()};
}

std::string ProofEncoding::encode_union(const std::string& sort, const std::string& t1, const std::string& t2,
                                        const ActionJustification& justification, std::string_view smaller) {
  // A term's self edge, made with every constructed term, needs no
  // ordering: four primitive calls fewer per term a rule builds.
  const bool self = t1 == t2;
  const std::string max = self ? t1 : fmt::format("(ordering-max {} {})", t1, t2);
  std::string min = self ? t1 : std::string(smaller);
  if (min.empty()) min = fmt::format("(ordering-min {} {})", t1, t2);
  // Without proofs the union is the larger's entry alone: the entry it
  // lowers, if any, the index's merge leaves as an edge (see declare_sort).
  if (!c_.proofs) return fmt::format("(set ({} {}) {})", c_.names.uf_function_name(gen(), sort), max, min);
  const std::string edge = fmt::format("({} {} {})", c_.names.uf_name(gen(), sort), max, min);
  std::string out = edge;
  const std::string& ast = ast_constructor(sort);
  out += fmt::format("\n(set ({} {} {}) {})", c_.names.uf_proof_name(gen(), sort), max, min,
                     justification_proof(justification, ast, max, min));
  return out;
}

std::string ProofEncoding::justification_proof(const ActionJustification& justification, const std::string& ast,
                                               const std::string& lhs, const std::string& rhs) const {
  const ProofNames& n = c_.names;
  if (const auto* rule = std::get_if<ActionJustification::Rule>(&justification.node)) {
    if (rule->listed) {
      return fmt::format("({} {} {} ({} {}) ({} {}))", n.rule, generated_string_literal(rule->name),
                         rule->premises.front(), ast, lhs, ast, rhs);
    }
    return fmt::format("({} {} {} {} {})", rule_head(ast, rule->premises.size()), generated_string_literal(rule->name),
                       join_texts(rule->premises, " "), lhs, rhs);
  }
  if (const auto* given = std::get_if<ActionJustification::Given>(&justification.node)) return given->proof;
  if (std::holds_alternative<ActionJustification::Merge>(justification.node)) {
    throw corvane::InternalError("Merge functions do not include union actions, so proof should not be by merge");
  }
  return fmt::format("({} ({} {}) ({} {}))", n.fiat, ast, lhs, ast, rhs);
}

}  // namespace sarvik
