// The non-template pieces of the primitive mechanism.
#include "sarvik/sort/primitive_templates.h"

namespace sarvik {

// Supplies the arity check that fixed-signature primitives run before they index their arguments,
// and two factories whose closures own a name and its sorts, so that a type constraint can be
// built later for whichever span a call has.
void primitive_templates_detail::expect_arity(std::span<const Value> args, std::size_t arity) {
  if (args.size() != arity) throw corvane::InternalError("wrong number of arguments");
}

ConstraintFactory simple_constraint(std::string name, std::vector<SortPtr> signature) {
  // The lambda is not mutable, so its captures stay const and the factory can be called for any
  // number of spans.
  return [name = std::move(name), signature = std::move(signature)](const Span& span) {
    return SimpleTypeConstraint(name, signature, span).into_box();
  };
}

ConstraintFactory uniform_constraint(std::string name, SortPtr argument_sort, SortPtr result_sort) {
  return [name = std::move(name), argument_sort = std::move(argument_sort),
          result_sort = std::move(result_sort)](const Span& span) {
    return SameSortTypeConstraint(name, span)
        .with_all_arguments_sort(argument_sort)
        .with_output_sort(result_sort)
        .into_box();
  };
}

}  // namespace sarvik
