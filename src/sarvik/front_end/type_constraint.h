// TypeConstraint: what a primitive answers for a call: asked with the
// call's terms (the arguments, then the result) it gives the constraints
// relating their sorts. It never fails; a call that cannot fit gets a
// failing constraint, so its alternative fails when solved.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sarvik/front_end/constraint.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/span.h"
#include "sarvik/sort.h"

namespace sarvik {

class TypeConstraint {
 public:
  virtual ~TypeConstraint() = default;
  virtual std::vector<TypeConstraintBox> get(const std::vector<PlainAtomTerm>& terms,
                                             const TypeInfo& type_info) const = 0;
};

// A fixed signature: the argument sorts, then the result sort.
class SimpleTypeConstraint final : public TypeConstraint {
 public:
  SimpleTypeConstraint(std::string name, std::vector<SortPtr> signature, Span span)
      : name_(std::move(name)), signature_(std::move(signature)), span_(std::move(span)) {}
  // Moves the constraint into the box.
  std::unique_ptr<TypeConstraint> into_box() { return std::make_unique<SimpleTypeConstraint>(std::move(*this)); }

  std::vector<TypeConstraintBox> get(const std::vector<PlainAtomTerm>& terms, const TypeInfo&) const override;

 private:
  std::string name_;
  std::vector<SortPtr> signature_;
  Span span_;
};

// Inputs of one sort (all_arguments_sort) or mutually equal, an optional
// result sort (the result then is no input), an optional exact number of
// terms (the result included).
class SameSortTypeConstraint final : public TypeConstraint {
 public:
  SameSortTypeConstraint(std::string name, Span span) : name_(std::move(name)), span_(std::move(span)) {}
  SameSortTypeConstraint& with_exact_length(std::size_t n) { exact_length_ = n; return *this; }
  SameSortTypeConstraint& with_all_arguments_sort(SortPtr sort) { all_arguments_sort_ = std::move(sort); return *this; }
  SameSortTypeConstraint& with_output_sort(SortPtr sort) { output_sort_ = std::move(sort); return *this; }
  // Moves the constraint into the box.
  std::unique_ptr<TypeConstraint> into_box() {
    return std::make_unique<SameSortTypeConstraint>(std::move(*this));
  }

  // No terms at all is an internal fault: a call carries its result.
  std::vector<TypeConstraintBox> get(const std::vector<PlainAtomTerm>& terms, const TypeInfo&) const override;

 private:
  std::string name_;
  Span span_;
  std::optional<std::size_t> exact_length_;
  SortPtr all_arguments_sort_;
  SortPtr output_sort_;
};

// A function value: the first term names a declared function, the terms
// after it are leading arguments, and the result has the function sort,
// whose inputs the declared function's remaining inputs must match.
class FunctionValueTypeConstraint final : public TypeConstraint {
 public:
  FunctionValueTypeConstraint(std::string name, std::shared_ptr<const FunctionSortBase> function_sort, Span span)
      : name_(std::move(name)), function_sort_(std::move(function_sort)), span_(std::move(span)) {}

  std::vector<TypeConstraintBox> get(const std::vector<PlainAtomTerm>& terms,
                                     const TypeInfo& type_info) const override;

 private:
  std::string name_;
  std::shared_ptr<const FunctionSortBase> function_sort_;
  Span span_;
};

}  // namespace sarvik
