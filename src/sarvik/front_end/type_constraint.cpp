// The constraints each kind of primitive gives for a call.
#include "sarvik/front_end/type_constraint.h"

#include "support/internal_error.h"

namespace sarvik {

namespace type_constraint_detail {

// Turns the terms of one call, the result last, into constraints on their sorts, to be solved
// later. A wrong number of terms is answered with a lone failing constraint from the shared
// helper, so nothing else is said about that call. Otherwise terms are tied to known sorts or to
// each other. Of the three get methods, only the function-value one reads the type registry, to
// find the declared function that a string literal names.
std::vector<TypeConstraintBox> arity_failure(const Span& span, const std::string& name,
                                             const std::vector<PlainAtomTerm>& terms, std::size_t expected) {
  std::vector<TypeConstraintBox> out;
  out.push_back(failing_constraint(ArityMismatch{{span, name, terms}, expected}));
  return out;
}

}  // namespace type_constraint_detail

std::vector<TypeConstraintBox> SimpleTypeConstraint::get(const std::vector<PlainAtomTerm>& terms,
                                                         const TypeInfo&) const {
  // The signature counts the result, so a primitive with two arguments has three entries and a bad
  // call reports 3 as expected. Equal sizes also keep signature_[i] in range below.
  if (terms.size() != signature_.size()) {
    return type_constraint_detail::arity_failure(span_, name_, terms, signature_.size());
  }
  std::vector<TypeConstraintBox> out;
  for (std::size_t i = 0; i < terms.size(); ++i) out.push_back(assign_constraint(terms[i], signature_[i]));
  return out;
}

std::vector<TypeConstraintBox> SameSortTypeConstraint::get(const std::vector<PlainAtomTerm>& terms,
                                                           const TypeInfo&) const {
  // Has to come first, since terms.back() below needs at least one term.
  if (terms.empty()) throw corvane::InternalError("all arguments should have length > 0");
  if (exact_length_ && *exact_length_ != terms.size()) {
    return type_constraint_detail::arity_failure(span_, name_, terms, *exact_length_);
  }
  std::vector<TypeConstraintBox> out;
  std::size_t inputs = terms.size();
  // With an output sort the result is split off, so 4 terms leave 3 inputs. Without one the result
  // stays among the inputs and must share their sort.
  if (output_sort_) {
    out.push_back(assign_constraint(terms.back(), output_sort_));
    --inputs;
  }
  if (all_arguments_sort_) {
    for (std::size_t i = 0; i < inputs; ++i) out.push_back(assign_constraint(terms[i], all_arguments_sort_));
  } else {
    // Ties each later input to the first: three inputs give two equalities, and a single input
    // gives none.
    for (std::size_t i = 1; i < inputs; ++i) out.push_back(equal_constraint(terms[i], terms[0]));
  }
  return out;
}

std::vector<TypeConstraintBox> FunctionValueTypeConstraint::get(const std::vector<PlainAtomTerm>& terms,
                                                                const TypeInfo& type_info) const {
  // The function name and the result are the least a call can have; this also keeps size() - 2
  // below from wrapping.
  if (terms.size() < 2) return type_constraint_detail::arity_failure(span_, name_, terms, 2);
  // A copy of the pointer, so the moves below leave the member in place for the next call.
  SortPtr function_sort = function_sort_;
  const PlainAtomTerm& first = terms.front();
  const FuncType* func = nullptr;
  if (first.kind() == PlainAtomTerm::Kind::Literal && first.lit().kind() == Literal::Kind::String) {
    func = type_info.get_func_type(first.lit().as_string());
  }
  std::vector<TypeConstraintBox> out;
  if (func == nullptr) {
    SortPtr string_sort = type_info.get_sort_by_name("String");
    if (!string_sort) throw corvane::InternalError("the built-in sort String is not registered");
    out.push_back(assign_constraint(first, std::move(string_sort)));
    out.push_back(assign_constraint(terms.back(), std::move(function_sort)));
    return out;
  }
  const std::vector<SortPtr>& fn_inputs = function_sort_->inputs();
  std::size_t leading = terms.size() - 2;
  // A function with fewer inputs than the function sort can never fit:
  // its signature differs, and the arity count below would go negative.
  if (func->input.size() < fn_inputs.size()) {
    out.push_back(failing_constraint(FunctionMismatch{function_sort_->output(), fn_inputs, func->output, func->input}));
    return out;
  }
  // Declared inputs are the leading arguments followed by the function sort's inputs. With 3
  // declared and 1 in the function sort, 2 must lead, which makes 4 terms with name and result: 3
  // - 1 + 2.
  if (leading + fn_inputs.size() != func->input.size()) {
    return type_constraint_detail::arity_failure(span_, name_, terms, func->input.size() - fn_inputs.size() + 2);
  }
  bool fits = func->output->name() == function_sort_->output()->name();
  for (std::size_t i = 0; fits && i < fn_inputs.size(); ++i) {
    fits = func->input[leading + i]->name() == fn_inputs[i]->name();
  }
  if (!fits) {
    std::vector<SortPtr> actual_input(func->input.begin() + static_cast<std::ptrdiff_t>(leading), func->input.end());
    out.push_back(failing_constraint(
        FunctionMismatch{function_sort_->output(), fn_inputs, func->output, std::move(actual_input)}));
    return out;
  }
  out.push_back(assign_constraint(terms.back(), std::move(function_sort)));
  // The shift by one skips the function name, so terms[1] gets the sort of input[0].
  for (std::size_t i = 0; i < leading; ++i) out.push_back(assign_constraint(terms[i + 1], func->input[i]));
  return out;
}

}  // namespace sarvik
