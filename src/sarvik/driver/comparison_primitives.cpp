// The comparison primitives: their type constraints, their results on
// value ids and their validators on terms.
#include "sarvik/driver/comparison_primitives.h"

#include <algorithm>

#include "sarvik/core-relations/action/value_comparison.h"
#include "sarvik/front_end/termdag.h"
#include "sarvik/front_end/type_constraint.h"
#include "support/internal_error.h"

namespace sarvik {
namespace {

class ComparisonPrimitive final : public Primitive {
 public:
  ComparisonPrimitive(ValueComparison kind, SortPtr output) : kind_(kind), output_(std::move(output)) {}

  std::string name() const override {
    switch (kind_) {
      case ValueComparison::NotEqual:
        return "!=";
      case ValueComparison::BoolNotEqual:
        return "bool-!=";
      case ValueComparison::Equal:
        return "value-eq";
      case ValueComparison::Min:
        return "ordering-min";
      case ValueComparison::Max:
        return "ordering-max";
    }
    throw corvane::InternalError("unknown comparison primitive");
  }

  // Two arguments of one sort; the output is fixed except for the two
  // orderings, whose result has the arguments' sort.
  std::unique_ptr<TypeConstraint> get_type_constraints(const Span& span) const override {
    SameSortTypeConstraint constraint(name(), span);
    constraint.with_exact_length(3);
    if (output_) constraint.with_output_sort(output_);
    return constraint.into_box();
  }

  bool fails_on_equal_arguments() const override { return kind_ == ValueComparison::NotEqual; }
  // The orderings compare ids and always give one of them.
  bool is_pure() const override { return kind_ == ValueComparison::Min || kind_ == ValueComparison::Max; }

  std::optional<Value> apply(ExecutionState&, std::span<const Value> args) const override {
    if (args.size() != 2) throw corvane::InternalError("wrong number of arguments");
    return compare_values(kind_, args[0], args[1]);
  }

  std::optional<ValueComparison> comparison() const override { return kind_; }

 private:
  ValueComparison kind_;
  SortPtr output_;
};

// The inequality on terms: hash-consed terms are equal exactly when their
// ids are.
class InequalityValidator final : public PrimitiveValidator {
 public:
  explicit InequalityValidator(bool boolean) : boolean_(boolean) {}
  std::optional<std::size_t> validate(TermDag& termdag, std::span<const std::size_t> args) const override {
    if (args.size() != 2) throw corvane::InternalError("wrong number of arguments");
    const bool differ = args[0] != args[1];
    if (boolean_) return termdag.lit(Literal::boolean(differ));
    if (!differ) return std::nullopt;
    return termdag.lit(Literal::unit());
  }

 private:
  bool boolean_;
};

}  // namespace

void register_comparison_primitives(FrontEndHost& host, const SortPtr& unit, const SortPtr& boolean) {
  host.add_primitive(std::make_shared<ComparisonPrimitive>(ValueComparison::NotEqual, unit),
                     std::make_shared<InequalityValidator>(false));
  host.add_primitive(std::make_shared<ComparisonPrimitive>(ValueComparison::BoolNotEqual, boolean),
                     std::make_shared<InequalityValidator>(true));
  host.add_primitive(std::make_shared<ComparisonPrimitive>(ValueComparison::Equal, unit), std::nullopt);
  host.add_primitive(std::make_shared<ComparisonPrimitive>(ValueComparison::Min, nullptr), std::nullopt);
  host.add_primitive(std::make_shared<ComparisonPrimitive>(ValueComparison::Max, nullptr), std::nullopt);
}

}  // namespace sarvik
