// Conversion walks: the lazy streams that turn a named expression of tensor
// or dictionary value into one instance function per element, and a
// constraint family into one instance constraint per instance.
//
// Every walk is pulled one item at a time. The first failure is written
// into an error slot that the collecting caller owns (a failure already
// there is replaced) and ends the walk; the caller then reports it and
// drops what it collected. The collect_* helpers do exactly that.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "corvane_model/array_shape.h"
#include "corvane_model/constraint_sense.h"
#include "corvane_zelqa_compiler/domains/constraint_id.h"
#include "corvane_zelqa_compiler/domains/subscript.h"
#include "corvane_zelqa_compiler/functions/normalize_comparison.h"
#include "corvane_zelqa_compiler/namespaces/constraint_namespace.h"
#include "corvane_zelqa_compiler/operations/family_row_kernel.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/subscript_items.h"
#include "corvane_zelqa_compiler/operations/value_conversions.h"
#include "zelqa/function.h"
#include "zelqa/instance.h"

namespace corvane::compiler {

// Where a walk leaves its failure.
using ErrorSlot = std::optional<CompileError>;

// ---------------------------------------------------------------------------
// Named functions

// One element of a named expression of tensor value: its index, the index
// as integer subscripts, and the element as an instance function.
struct NamedTensorFunctionItem {
  model::ArrayIndex position;
  Subscript subscripts;
  zelqa::Function function;
};

// One entry of a named expression of dictionary value: the key's
// components as subscripts and the value as an instance function.
struct NamedDictFunctionItem {
  Subscript subscripts;
  zelqa::Function function;
};

// The elements in row-major order (none when an axis is 0). Each is taken
// as an arithmetic function (an Error element fails with its own error)
// and converted; a conversion failure is the ConversionError variant.
class NamedTensorFunctions {
 public:
  NamedTensorFunctions(TensorValue tensor, ErrorSlot& slot);
  std::optional<NamedTensorFunctionItem> next();

 private:
  TensorValue tensor_;
  model::IndexCursor cursor_;
  ErrorSlot* slot_;
  bool ended_ = false;
};

// The entries in the order of the dictionary's keys array; each key's
// subscripts are its components, its value is converted as above.
class NamedDictFunctions {
 public:
  NamedDictFunctions(DictValue dict, ErrorSlot& slot);
  std::optional<NamedDictFunctionItem> next();

 private:
  DictValue dict_;
  std::uint64_t position_ = 0;
  ErrorSlot* slot_;
  bool ended_ = false;
};

inline NamedTensorFunctions named_tensor_functions(TensorValue tensor, ErrorSlot& slot) {
  return NamedTensorFunctions(std::move(tensor), slot);
}
inline NamedDictFunctions named_dict_functions(DictValue dict, ErrorSlot& slot) {
  return NamedDictFunctions(std::move(dict), slot);
}

EvalResult<std::vector<NamedTensorFunctionItem>> collect_named_tensor_functions(TensorValue tensor);
EvalResult<std::vector<NamedDictFunctionItem>> collect_named_dict_functions(DictValue dict);

// ---------------------------------------------------------------------------
// Constraint families

// One instance of a constraint family: the values that identify it (one
// subscript item per position), both sides, the family's sense and the
// text the family carries along (its description).
struct FamilyInstance {
  ConstraintSubscript subscripts;
  ArithmeticFunction lhs;
  ArithmeticFunction rhs;
  model::ConstraintSense sense;
  std::optional<std::string> description;
};

// A stream of family instances; nothing after the end or after a failure.
class FamilyInstanceStream {
 public:
  virtual ~FamilyInstanceStream() = default;
  virtual std::optional<FamilyInstance> next() = 0;
};

using SidePair = std::pair<ArithmeticFunction, ArithmeticFunction>;
// The two sides at an index; nothing ends the family; a failure ends it
// with that failure.
using SidesFn = std::function<EvalResult<std::optional<SidePair>>(model::IndexView)>;

// A family over the positions of a shape (a comparison of arrays): the
// instance at an index is identified by the index (one integer per axis).
class ShapeFamilyInstances final : public FamilyInstanceStream {
 public:
  ShapeFamilyInstances(model::ArrayDims shape, SidesFn sides, model::ConstraintSense sense,
                       std::optional<std::string> description, ErrorSlot& slot);
  std::optional<FamilyInstance> next() override;
  // Passes over n positions without computing their sides, then next();
  // nothing when fewer than n positions remain.
  std::optional<FamilyInstance> skip_then_next(std::uint64_t n);

 private:
  model::IndexCursor cursor_;
  SidesFn sides_;
  model::ConstraintSense sense_;
  std::optional<std::string> description_;
  ErrorSlot* slot_;
  bool ended_ = false;
};

inline std::optional<FamilyInstance> family_instance_next(ShapeFamilyInstances& family) { return family.next(); }
inline std::optional<FamilyInstance> family_instance_skip_next(ShapeFamilyInstances& family, std::uint64_t n) {
  return family.skip_then_next(n);
}

// Tensor elements against one scalar side (a copy for every instance), the
// tensor on the left or on the right. Elements are converted when reached;
// an Error element ends the family with its own error.
ShapeFamilyInstances tensor_vs_scalar_instances(TensorValue tensor, ArithmeticFunction scalar, bool tensor_on_left,
                                                model::ConstraintSense sense, std::optional<std::string> description,
                                                ErrorSlot& slot);
// Two tensors element by element; shapes that differ fail at once with
// TensorError (ShapeMismatch of both shapes).
EvalResult<ShapeFamilyInstances> tensor_vs_tensor_instances(TensorValue lhs, TensorValue rhs,
                                                            model::ConstraintSense sense,
                                                            std::optional<std::string> description, ErrorSlot& slot);

// A family written as a body over the elements of a set, in the set's
// order. For each element: its subscript (the components of a tuple item,
// else the one item; a value without a subscript form fails), the body
// applied to it must give a comparison, and both sides must be functions
// of decision variables. The first failure ends the family.
class PreparedInstances;

class SetFamilyInstances final : public FamilyInstanceStream {
 public:
  SetFamilyInstances(SetIterator domain, Lambda body, model::ConstraintSense sense,
                     std::optional<std::string> description, ErrorSlot& slot);
  std::optional<FamilyInstance> next() override;
  // The same instance, added to `into` straight from the comparison's
  // sides (nothing of them is copied); false at the end, or after the same
  // failure next() meets.
  bool next_prepared(PreparedInstances& into);

 private:
  struct Row {
    ConstraintSubscript subscripts;
    ComparisonValue comparison;
  };
  // The element's subscript and the body's comparison; a failure goes into
  // the slot and ends the family.
  std::optional<Row> next_row();
  // The row of an element, its subscripts made already when
  // `have_subscripts`.
  std::optional<Row> element_row(EvalValue x, ConstraintSubscript subscripts, bool have_subscripts);
  // The row of a product's next element, read from its items.
  std::optional<Row> next_items_row();
  // The row of items that are all numbers, whose subscripts are made.
  std::optional<Row> numbers_row(const std::vector<EvalValue>& items, ConstraintSubscript subscripts);
  std::nullopt_t fail(CompileError e);

  SetIterator domain_;
  Lambda body_;
  model::ConstraintSense sense_;
  std::optional<std::string> description_;
  ErrorSlot* slot_;
  bool ended_ = false;
  // The domain is a product read by its items (never under the reference
  // evaluation).
  bool items_ = false;
  // The body's steps as a row read from the items, when it has them.
  std::optional<FamilyRowKernel> row_kernel_;
  // The row kernel's subscripts are made here and moved on item by item,
  // so the rows share one buffer; integer items go as integers.
  ConstraintSubscript scratch_;
  std::vector<std::int64_t> integers_;
};

inline std::optional<FamilyInstance> next_family_instance(SetFamilyInstances& family) { return family.next(); }

// ---------------------------------------------------------------------------
// Instance constraints

// What registering an instance gave it: its identifier (the one the
// instance constraint carries) and its integer subscripts.
struct ConstraintSlot {
  ConstraintId id;
  std::vector<std::int64_t> subscripts;
};

// Pulls one instance, then one slot, per constraint; ends when either runs
// out (an instance pulled without a slot is dropped). The constraint is
// the normalised comparison (`a >= b` is `b - a <= 0`) converted into an
// instance function, with the slot's id and subscripts, the family's name,
// the instance's description and one parameter "forall.i" per subscript
// position holding the item's compact JSON text. A conversion failure is
// the ConversionError variant, a JSON failure JsonSerializeError.
class FamilyConstraints {
 public:
  FamilyConstraints(FamilyInstanceStream& instances, std::vector<ConstraintSlot> slots, std::string name,
                    ErrorSlot& slot);
  std::optional<zelqa::Constraint> next();

 private:
  FamilyInstanceStream* instances_;
  std::vector<ConstraintSlot> slots_;
  std::size_t next_slot_ = 0;
  std::string name_;
  ErrorSlot* slot_;
  bool ended_ = false;
};

inline FamilyConstraints constraint_instances(FamilyInstanceStream& instances, std::vector<ConstraintSlot> slots,
                                              std::string name, ErrorSlot& slot) {
  return FamilyConstraints(instances, std::move(slots), std::move(name), slot);
}

// Every constraint, or the failure left in `slot` by the instances or the
// constraints (the slot the instance stream was made with).
EvalResult<std::vector<zelqa::Constraint>> collect_constraints(FamilyInstanceStream& instances,
                                                               std::vector<ConstraintSlot> slots, std::string name,
                                                               ErrorSlot& slot);

// The instances of one constraint definition as the constraints they
// become, made before registration: each instance's subscripts (which
// registration takes) and its constraint record with the normalised
// comparison converted, the equality, the "forall.i" parameters and the
// description; registration's ids and instance subscripts and the name
// complete the records in place. The first instance that fails to convert
// or to write its parameters keeps its failure for the end, so the
// constraints fail exactly where FamilyConstraints would: after
// registration, at the first failing instance, a conversion failure before
// a JSON failure. After it, instances keep only their subscripts.
class PreparedInstances {
 public:
  using Records = std::vector<std::pair<zelqa::ConstraintID, zelqa::Constraint>>;

  PreparedInstances() = default;
  // The records are made after those of `front`, which stay as they are.
  explicit PreparedInstances(Records front) : records_(std::move(front)), first_(records_.size()) {}
  // Room for n instances; when the records must grow, also for
  // `later_definitions` more runs of n records (within a bound), which the
  // caller appends after these.
  void reserve(std::size_t n, std::size_t later_definitions = 0);
  // The subscript's items are moved out; the vector is left empty with its
  // room.
  void add(ConstraintSubscript&& subscripts, model::ConstraintSense sense, const ArithmeticFunction& lhs,
           const ArithmeticFunction& rhs, const std::optional<std::string>& description);
  // The same for the sides a family's row kernel read.
  void add(ConstraintSubscript&& subscripts, model::ConstraintSense sense, const RowSide& lhs, const RowSide& rhs,
           const std::optional<std::string>& description);
  // The same for a row kernel's row whose items are integers.
  void add_integers(std::span<const std::int64_t> subscripts, model::ConstraintSense sense, const RowSide& lhs,
                    const RowSide& rhs, const std::optional<std::string>& description);
  void add(FamilyInstance instance);
  std::size_t size() const { return subscripts_.size(); }
  // The subscripts, moved out for registration.
  SubscriptRows take_subscripts() { return std::move(subscripts_); }
  // The records, front first, the instances' completed with the ids and
  // instance subscripts registration answered (one per instance, in
  // order), or the kept failure. `integer_rows`: the subscripts registered
  // were held as integers.
  EvalResult<Records> finish(std::vector<RegisteredConstraint> registered, const std::string& name,
                             bool integer_rows = false) &&;
  // The answers registration is expected to give, for a name without
  // entries: ids from `start` in row order, and integer items as their own
  // instance subscript. Rows of integers then get their ids, name and
  // instance subscript where their records are written, and finish checks
  // registration's answers against the expectation instead of walking
  // every record again; it completes them as usual when they differ.
  void expect_registration(std::uint64_t start, std::string name);

 private:
  // Room for `needed` records, and ahead for the later definitions.
  void grow_records(std::size_t needed, std::size_t n, std::size_t later_definitions);
  // The record of an instance whose normalised comparison is converted,
  // or the first failure kept.
  template <class Subscripts>
  void add_record(const Subscripts& subscripts, std::pair<Equality, FunctionConversionResult> normalized,
                  const std::optional<std::string>& description);
  // The same for a row's sides, whose function is written into the record.
  template <class Subscripts>
  void add_row_record(const Subscripts& subscripts, model::ConstraintSense sense, const RowSide& lhs,
                      const RowSide& rhs, const std::optional<std::string>& description);
  // A new record with its parameters written, or null with the failure kept.
  template <class Subscripts>
  zelqa::Constraint* start_record(const Subscripts& subscripts);

  SubscriptRows subscripts_;
  Records records_;
  std::size_t first_ = 0;
  std::optional<CompileError> failure_;
  struct Expected {
    std::uint64_t start;
    std::string name;
    bool every_row = true;  // every row was completed where it was written
  };
  std::optional<Expected> expected_;
};

// The parameters of an instance: "forall.i" to the JSON text of item i.
// A value the JSON writer refuses fails with JsonSerializeError.
EvalResult<zelqa::Parameters> forall_parameters(const ConstraintSubscript& subscripts);
// The same entries added to `out`, in place.
EvalResult<Unit> write_forall_parameters(const ConstraintSubscript& subscripts, zelqa::Parameters& out);
// The same for integer items, whose texts are their digits.
EvalResult<Unit> write_forall_parameters(std::span<const std::int64_t> subscripts, zelqa::Parameters& out);

}  // namespace corvane::compiler
