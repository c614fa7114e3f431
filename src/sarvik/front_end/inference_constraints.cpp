// The constraints of queries and actions, and their errors as type errors.
#include "sarvik/front_end/inference_constraints.h"

#include "sarvik/front_end/type_constraint.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace sarvik {

// Turns query atoms and core actions into a flat list of sort constraints, and turns a failed
// solve back into a type error. add_query and add_actions are the way in: they collect the
// constraints of the atoms or actions, append them to the problem, and record in its range the
// terms that must end up with a sort. Whatever has the shape of a call goes through typed_call,
// which expects the arguments and then the result in one list, so forms that lack a result term
// are completed first. The order of the list matters, because it decides which conflict is
// reported.
std::optional<TypeConstraintBox> term_constraint(const PlainAtomTerm& term, const TypeInfo& type_info) {
  switch (term.kind()) {
    case PlainAtomTerm::Kind::Var:
      return std::nullopt;
    case PlainAtomTerm::Kind::Literal:
      return assign_constraint(term, literal_sort(type_info, term.lit()));
    case PlainAtomTerm::Kind::Global: {
      auto it = type_info.global_sorts().find(term.variable());
      if (it == type_info.global_sorts().end()) {
        throw corvane::InternalError("All global variables should be bound before type checking");
      }
      return assign_constraint(term, it->second);
    }
  }
  return std::nullopt;
}

namespace inference_constraints_detail {

// Variables contribute nothing, so `out` may grow by less than terms.size(): the terms x, 1, x add
// one constraint, the literal's.
void append_term_constraints(std::vector<TypeConstraintBox>& out, const std::vector<PlainAtomTerm>& terms,
                             const TypeInfo& type_info) {
  for (const auto& term : terms) {
    if (auto c = term_constraint(term, type_info)) out.push_back(std::move(*c));
  }
}

// The term constraints of `terms`, then the call's.
corvane::Result<std::vector<TypeConstraintBox>, TypeError> typed_call(const std::string& head,
                                                                      const std::vector<PlainAtomTerm>& terms,
                                                                      const Span& span, const TypeInfo& type_info) {
  std::vector<TypeConstraintBox> out;
  append_term_constraints(out, terms, type_info);
  std::vector<TypeConstraintBox> call = CORVANE_TRY(call_constraints(head, terms, span, type_info));
  for (auto& c : call) out.push_back(std::move(c));
  return out;
}

// A global is shown by its name, exactly like a variable; a literal alone keeps its value in the
// error.
Expr term_expr(const PlainAtomTerm& term) {
  if (term.kind() == PlainAtomTerm::Kind::Literal) return Expr::lit(term.span(), term.lit());
  return Expr::var(term.span(), term.variable());
}

}  // namespace inference_constraints_detail

corvane::Result<std::vector<TypeConstraintBox>, TypeError> call_constraints(const std::string& head,
                                                                            const std::vector<PlainAtomTerm>& terms,
                                                                            const Span& span,
                                                                            const TypeInfo& type_info) {
  // Each entry is a list of constraints that must hold together. The declared function gives at
  // most one entry, and each primitive registered under the name gives one more.
  std::vector<std::vector<TypeConstraintBox>> alternatives;
  if (const FuncType* func = type_info.get_func_type(head)) {
    std::vector<TypeConstraintBox> signature;
    // The result is the last term, hence the one extra. A function with two inputs needs three
    // terms: terms[0] and terms[1] take the input sorts and terms.back() the output sort.
    if (terms.size() == func->input.size() + 1) {
      for (std::size_t i = 0; i < func->input.size(); ++i) signature.push_back(assign_constraint(terms[i], func->input[i]));
      signature.push_back(assign_constraint(terms.back(), func->output));
    } else {
      // A wrong count is not returned as an error here. It becomes an alternative that cannot
      // hold, so that a primitive with the same name may still be the one that matches.
      signature.push_back(failing_constraint(ArityMismatch{{span, head, terms}, func->input.size() + 1}));
    }
    alternatives.push_back(std::move(signature));
  }
  if (const auto* prims = type_info.get_prims(head)) {
    for (const auto& entry : *prims) {
      alternatives.push_back(entry.primitive->get_type_constraints(span)->get(terms, type_info));
    }
  }
  if (alternatives.empty()) return corvane::err(TypeError::named(TypeError::Kind::UnboundFunction, head, span));
  if (alternatives.size() == 1) return std::move(alternatives.front());
  // With several alternatives each list is first folded into one constraint, so that its members
  // stand or fall together. A function and two primitives of the same name give a choice among
  // three, and the caller receives a vector with that single constraint.
  std::vector<TypeConstraintBox> choice;
  for (auto& alternative : alternatives) choice.push_back(all_constraint(std::move(alternative)));
  std::vector<TypeConstraintBox> out;
  out.push_back(exactly_one_constraint(std::move(choice)));
  return out;
}

corvane::Result<std::vector<TypeConstraintBox>, TypeError> query_constraints(
    const std::vector<PlainQueryAtom>& query, const TypeInfo& type_info) {
  std::vector<TypeConstraintBox> out;
  for (const auto& atom : query) {
    if (std::holds_alternative<EqHead>(atom.head)) {
      // Both sides are indexed below, so another count must stop here; it is an internal fault and
      // not an error in the user's program.
      if (atom.args.size() != 2) throw corvane::InternalError("an equality atom must have exactly two terms");
      inference_constraints_detail::append_term_constraints(out, atom.args, type_info);
      // This links the two sides without naming a sort. In an equality of x and 1, the literal's
      // constraint fixes the sort of 1 and this one carries it over to x.
      out.push_back(equal_constraint(atom.args[0], atom.args[1]));
      continue;
    }
    std::vector<TypeConstraintBox> call = CORVANE_TRY(inference_constraints_detail::typed_call(
        std::get<std::string>(atom.head), atom.args, atom.span, type_info));
    for (auto& c : call) out.push_back(std::move(c));
  }
  return out;
}

corvane::Result<std::vector<TypeConstraintBox>, TypeError> action_constraints(const PlainCoreAction& action,
                                                                              const TypeInfo& type_info,
                                                                              SymbolGen& symbol_gen) {
  using A = PlainCoreAction;
  using Out = corvane::Result<std::vector<TypeConstraintBox>, TypeError>;
  return std::visit(
      corvane::Overloaded{
          [&](const A::Let& let) -> Out {
            // A let keeps its variable apart from its arguments, while typed_call wants the result
            // last: binding v to a call on a and b gives the terms a, b, v.
            std::vector<PlainAtomTerm> terms = let.args;
            terms.push_back(PlainAtomTerm::var(let.span, let.var));
            return inference_constraints_detail::typed_call(let.head, terms, let.span, type_info);
          },
          [&](const A::LetTerm& let) -> Out {
            std::vector<TypeConstraintBox> out;
            if (auto c = term_constraint(let.term, type_info)) out.push_back(std::move(*c));
            out.push_back(equal_constraint(PlainAtomTerm::var(let.span, let.var), let.term));
            return out;
          },
          [&](const A::Set& set) -> Out {
            // The constructor test comes before any constraint is built, so setting a constructor
            // gets its own error even when the sorts would fit. An undeclared head passes this
            // test and is left to call_constraints.
            const FuncType* func = type_info.get_func_type(set.head);
            if (func != nullptr && func->subtype == DeclSubtype::Constructor) {
              return corvane::err(TypeError::named(TypeError::Kind::SetConstructorDisallowed, set.head, set.span));
            }
            std::vector<PlainAtomTerm> terms = set.args;
            terms.push_back(set.value);
            return inference_constraints_detail::typed_call(set.head, terms, set.span, type_info);
          },
          [&](const A::Change& change) -> Out {
            std::vector<PlainAtomTerm> terms = change.args;
            // A change has no result term, yet the signature check counts one. The fresh variable
            // fills that place; without it a correct change would fail as an arity mismatch. It is
            // not put in the problem's range.
            terms.push_back(PlainAtomTerm::var(change.span, symbol_gen.fresh(change.head)));
            return inference_constraints_detail::typed_call(change.head, terms, change.span, type_info);
          },
          [&](const A::Union& u) -> Out {
            std::vector<TypeConstraintBox> out;
            if (auto c = term_constraint(u.left, type_info)) out.push_back(std::move(*c));
            if (auto c = term_constraint(u.right, type_info)) out.push_back(std::move(*c));
            out.push_back(equal_constraint(u.left, u.right));
            return out;
          },
          [&](const A::Panic&) -> Out { return std::vector<TypeConstraintBox>(); },
      },
      action.node());
}

corvane::Result<corvane::Unit, TypeError> add_query(TypeProblem& problem, const std::vector<PlainQueryAtom>& query,
                                                    const TypeInfo& type_info) {
  // The whole query is translated before the problem is touched, so an early return leaves nothing
  // half added.
  std::vector<TypeConstraintBox> constraints = CORVANE_TRY(query_constraints(query, type_info));
  for (auto& c : constraints) problem.constraints.push_back(std::move(c));
  for (const auto& atom : query) {
    for (const auto& term : atom.args) problem.range.insert(term);
  }
  return corvane::Unit{};
}

corvane::Result<corvane::Unit, TypeError> add_actions(TypeProblem& problem,
                                                      const std::vector<PlainCoreAction>& actions,
                                                      const TypeInfo& type_info, SymbolGen& symbol_gen) {
  for (const auto& action : actions) {
    std::vector<TypeConstraintBox> constraints = CORVANE_TRY(action_constraints(action, type_info, symbol_gen));
    for (auto& c : constraints) problem.constraints.push_back(std::move(c));
    // Just the two let forms introduce a variable of their own, so the other actions add
    // constraints and leave the range as it is.
    if (const auto* let = std::get_if<PlainCoreAction::Let>(&action.node())) {
      problem.range.insert(PlainAtomTerm::var(let->span, let->var));
    } else if (const auto* let_term = std::get_if<PlainCoreAction::LetTerm>(&action.node())) {
      problem.range.insert(PlainAtomTerm::var(let_term->span, let_term->var));
    }
  }
  return corvane::Unit{};
}

// Fixes a variable's sort from outside the query and actions. The constraint supplies the sort,
// and the range entry makes the variable one of those that must receive it.
void assign_local_var_type(TypeProblem& problem, const std::string& name, const Span& span, SortPtr sort) {
  problem.constraints.push_back(assign_constraint(PlainAtomTerm::var(span, name), std::move(sort)));
  problem.range.insert(PlainAtomTerm::var(span, name));
}

TypeError to_type_error(const TypeConstraintError& error) {
  using K = TypeConstraintError::Kind;
  switch (error.kind()) {
    case K::InconsistentConstraint:
      // Both entries are read without a size check, so an inconsistency must carry two sorts, and
      // their order must be kept for expected and actual not to trade places.
      return TypeError::mismatch(inference_constraints_detail::term_expr(error.var()), error.values()[0],
                                 error.values()[1]);
    case K::UnconstrainedVar:
      return TypeError::inference_failure(inference_constraints_detail::term_expr(error.var()));
    case K::NoConstraintSatisfied: {
      std::vector<TypeError> errors;
      errors.reserve(error.errors().size());
      // A choice can hold another choice, so the inner errors are converted recursively, in the
      // order of the alternatives.
      for (const auto& inner : error.errors()) errors.push_back(to_type_error(inner));
      return TypeError::all_alternative_failed(std::move(errors));
    }
    case K::ImpossibleCaseIdentified:
      return std::visit(
          corvane::Overloaded{
              [](const ArityMismatch& m) { return TypeError::arity(atom_to_expr(m.atom), m.expected - 1); },
              [](const FunctionMismatch& m) {
                return TypeError::function_type_mismatch(m.expected_output, m.expected_input, m.actual_output,
                                                         m.actual_input);
              },
          },
          error.impossible_case());
  }
  throw corvane::InternalError("unknown constraint error");
}

}  // namespace sarvik
