// Flattening of query expressions with an explicit stack.
#include "sarvik/front_end/flatten_query.h"

#include <optional>

#include "support/print_quote.h"

namespace sarvik {

// Turns nested expressions into a flat list of atoms and, alongside it, a copy of each tree whose
// calls carry their result variables. flatten_query_expr handles one expression;
// plain_facts_to_query runs it over a list of facts and gathers everything in one PlainQuery. Call
// arguments and the sides of an equality both get their terms from plain_term_for, so a subtree is
// named the same way in either place.
void append_name(std::string& out, const PlainCallAnnotation& a) { out += a.head; }

// Unlike append_name this also prints the result variable, which tells two calls of the same head
// apart.
void append_name_debug(std::string& out, const PlainCallAnnotation& a) {
  out += "{ call: ";
  corvane::quote_debug_string(out, a.head);
  out += ", result: ";
  corvane::quote_debug_string(out, a.result);
  out += " }";
}

// Covers both fields that equality compares, so equal annotations hash alike.
void hash_name(corvane::Hasher& h, const PlainCallAnnotation& a) {
  h.str(a.head);
  h.str(a.result);
}

PlainAtomTerm plain_term_for(const PlainAnnotatedExpr& e, const TypeInfo& type_info) {
  if (e.is_lit()) return PlainAtomTerm::literal(e.span(), e.as_lit().lit);
  if (e.is_call()) return PlainAtomTerm::var(e.span(), e.as_call().head.result);
  const std::string& name = e.as_var().var;
  // Decided by name alone: a variable whose name is a declared global becomes the global term.
  return type_info.is_global(name) ? PlainAtomTerm::global(e.span(), name) : PlainAtomTerm::var(e.span(), name);
}

std::pair<std::vector<PlainAtom>, PlainAnnotatedExpr> flatten_query_expr(const Expr& root, const TypeInfo& type_info,
                                                                          SymbolGen& symbol_gen) {
  using Term = GenericAtomTerm<std::string>;
  // One call still being flattened. terms and children grow together, one entry per finished
  // argument, and next is the argument to visit next. expr points into the caller's tree.
  struct Frame {
    const Expr* expr;
    std::size_t next;
    std::string result;
    std::vector<Term> terms;
    std::vector<PlainAnnotatedExpr> children;
  };
  std::vector<PlainAtom> atoms;
  std::vector<Frame> stack;
  auto term_of = [&](const PlainAnnotatedExpr& e) { return plain_term_for(e, type_info); };
  // A leaf's annotated form, or none after opening a call frame.
  auto start = [&](const Expr& e) -> std::optional<PlainAnnotatedExpr> {
    if (e.is_var()) return PlainAnnotatedExpr::var(e.span(), e.as_var().var);
    if (e.is_lit()) return PlainAnnotatedExpr::lit(e.span(), e.as_lit().lit);
    stack.push_back(Frame{&e, 0, symbol_gen.fresh(e.as_call().head), {}, {}});
    return std::nullopt;
  };
  // A bare variable or literal yields no atoms at all.
  if (auto leaf = start(root)) return {std::move(atoms), std::move(*leaf)};
  while (true) {
    Frame& frame = stack.back();
    const auto& call = frame.expr->as_call();
    if (frame.next < call.args.size()) {
      // The index advances before start runs, because start may push a frame and reallocate the
      // stack, leaving the frame reference dangling.
      const Expr& child = call.args[frame.next++];
      if (auto leaf = start(child)) {
        stack.back().terms.push_back(term_of(*leaf));
        stack.back().children.push_back(std::move(*leaf));
      }
      continue;
    }
    // The result goes last, after the arguments. With r0 drawn for f and r1 for g, (f (g x) 1)
    // gives g(x, r1) and then f(r1, 1, r0).
    frame.terms.push_back(Term::var(call.span, frame.result));
    atoms.push_back(PlainAtom{call.span, call.head, std::move(frame.terms)});
    PlainAnnotatedExpr done = PlainAnnotatedExpr::call(call.span, PlainCallAnnotation{call.head, std::move(frame.result)},
                                                       std::move(frame.children));
    stack.pop_back();
    if (stack.empty()) return {std::move(atoms), std::move(done)};
    stack.back().terms.push_back(term_of(done));
    stack.back().children.push_back(std::move(done));
  }
}

namespace flatten_query_detail {

PlainAnnotatedExpr append_atoms(PlainQuery& out, const Expr& e, const TypeInfo& type_info, SymbolGen& symbol_gen) {
  auto [atoms, annotated] = flatten_query_expr(e, type_info, symbol_gen);
  for (auto& atom : atoms) out.atoms.push_back({atom.span, std::move(atom.head), std::move(atom.args)});
  // A structured binding is not moved implicitly on return; without the move the tree would be
  // copied.
  return std::move(annotated);
}

}  // namespace flatten_query_detail

PlainQuery plain_facts_to_query(const std::vector<Fact>& facts, const TypeInfo& type_info, SymbolGen& symbol_gen) {
  PlainQuery out;
  for (const auto& fact : facts) {
    if (!fact.is_eq()) {
      out.facts.push_back(PlainAnnotatedFact::fact(
          flatten_query_detail::append_atoms(out, fact.as_fact(), type_info, symbol_gen)));
      continue;
    }
    const auto& eq = fact.as_eq();
    // The sides are flattened in separate statements, which fixes the order of their atoms and
    // fresh names.
    PlainAnnotatedExpr left = flatten_query_detail::append_atoms(out, eq.left, type_info, symbol_gen);
    PlainAnnotatedExpr right = flatten_query_detail::append_atoms(out, eq.right, type_info, symbol_gen);
    // Built before both sides are moved into the fact below. For (= x (f y)) the atoms are f(y,
    // r0) and then the equality of x and r0.
    out.atoms.push_back({eq.span, EqHead{}, {plain_term_for(left, type_info), plain_term_for(right, type_info)}});
    out.facts.push_back(PlainAnnotatedFact::eq(eq.span, std::move(left), std::move(right)));
  }
  return out;
}

}  // namespace sarvik
