// Resolving a call against the declared functions and the primitives.
#include "sarvik/front_end/call_resolution.h"

#include "sarvik/front_end/constraint.h"
#include "sarvik/front_end/type_constraint.h"
#include "support/internal_error.h"
#include "support/print_quote.h"

namespace sarvik {

// Finds a call's single target from sorts already fixed, listed arguments first and result last.
// primitive_accepts tries a primitive by solving a small throwaway type problem, while
// resolve_call compares a declared function's signature by sort name, adds each accepting
// primitive, and insists on exactly one candidate.
bool primitive_accepts(const PrimitiveEntry& entry, const std::vector<SortPtr>& sorts, const TypeInfo& type_info) {
  std::vector<PlainAtomTerm> placeholders;
  placeholders.reserve(sorts.size());
  TypeProblem problem;
  for (std::size_t i = 0; i < sorts.size(); ++i) {
    // The literals 0, 1, 2 and so on give each position its own term, so two arguments of the same
    // sort stay separate in the assignment.
    placeholders.push_back(PlainAtomTerm::literal(Span(), Literal::integer(static_cast<std::int64_t>(i))));
    problem.constraints.push_back(assign_constraint(placeholders.back(), sorts[i]));
  }
  for (auto& c : entry.primitive->get_type_constraints(Span())->get(placeholders, type_info)) {
    problem.constraints.push_back(std::move(c));
  }
  // The problem's range stays empty, so solve fails only on a contradiction, not on a term left
  // without a sort.
  return std::move(problem).solve(sort_key).ok();
}

ResolvedCall resolve_call(const std::string& head, const std::vector<SortPtr>& sorts, const TypeInfo& type_info) {
  std::vector<ResolvedCall> candidates;
  if (const FuncType* func = type_info.get_func_type(head)) {
    // The extra one is the result: two inputs need three sorts. An empty list never matches, which
    // keeps back() below from being reached.
    bool matches = func->input.size() + 1 == sorts.size();
    for (std::size_t i = 0; matches && i < func->input.size(); ++i) matches = func->input[i]->name() == sorts[i]->name();
    if (matches && func->output->name() == sorts.back()->name()) candidates.push_back(ResolvedCall::func(*func));
  }
  if (const auto* prims = type_info.get_prims(head)) {
    for (const auto& entry : *prims) {
      if (!primitive_accepts(entry, sorts, type_info)) continue;
      // Must come before the specialisation, which takes back() and end() - 1 of the list.
      if (sorts.empty()) throw corvane::InternalError("a primitive without a result sort cannot be specialised");
      candidates.push_back(ResolvedCall::primitive(
          SpecializedPrimitive{entry, std::vector<SortPtr>(sorts.begin(), sorts.end() - 1), sorts.back()}));
    }
  }
  if (candidates.size() != 1) throw corvane::InternalError("Ambiguous resolution for " + corvane::quoted(head));
  return std::move(candidates.front());
}

}  // namespace sarvik
