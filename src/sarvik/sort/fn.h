// FunctionSort: a declared sort of first-class functions, from a list of
// input sorts to an output sort. A function value names a declared
// function (through its table action) or a primitive (through its external
// id) with leading arguments captured when "unstable-fn" made it; applying
// it appends the remaining arguments. Its values are interned
// FunctionContents; a value's term is (unstable-fn "name" captured...).
//
// ResolvedFunction is the base value that stands for the name literal of
// one "unstable-fn" call once lowering has resolved it: the target, the
// sorts of the call's leading arguments and the name as written.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "sarvik/core-relations/base_values/intern_traits.h"
#include "sarvik/core-relations/containers/container_kinds.h"
#include "sarvik/front_end/type_error.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-bridge/table_action.h"
#include "sarvik/sort.h"

namespace sarvik {

class ExecutionState;
class FrontEndHost;

// What a function value calls: a declared function's table, or a primitive.
class FunctionTarget {
 public:
  // The external function 0, for containers that default-construct.
  FunctionTarget() = default;
  static FunctionTarget table(sarvik_bridge::TableAction action) { return FunctionTarget(std::move(action)); }
  static FunctionTarget external(ExternalFunctionId id) { return FunctionTarget(id); }

  bool is_table() const { return std::holds_alternative<sarvik_bridge::TableAction>(target_); }
  // Only for a table target.
  const sarvik_bridge::TableAction& table_action() const { return std::get<sarvik_bridge::TableAction>(target_); }
  // Only for a primitive target.
  ExternalFunctionId external_id() const { return std::get<ExternalFunctionId>(target_); }

  friend bool operator==(const FunctionTarget&, const FunctionTarget&) = default;
  // The variant first (table 0, primitive 1), then its contents.
  void hash_into(ValueHasher& h) const;
  // Lookup(TableAction { ... }) or Prim(ExternalFunctionId(3))
  std::string debug_string() const;

 private:
  explicit FunctionTarget(std::variant<ExternalFunctionId, sarvik_bridge::TableAction> target)
      : target_(std::move(target)) {}
  std::variant<ExternalFunctionId, sarvik_bridge::TableAction> target_;
};

struct ResolvedFunction {
  FunctionTarget id;
  std::vector<SortPtr> partial_arcsorts;
  std::string name;

  // The target and the names of the captured sorts; the name takes no part.
  friend bool operator==(const ResolvedFunction& a, const ResolvedFunction& b);
  std::string debug_string() const;
};

template <>
struct InternTraits<ResolvedFunction> {
  static std::uint64_t hash(const ResolvedFunction& f);
  static bool equal(const ResolvedFunction& a, const ResolvedFunction& b) { return a == b; }
  static std::string fmt(const ResolvedFunction& f) { return f.debug_string(); }
};

// The function that function contents hold: the target, compared and
// hashed, and the sorts of the captured arguments, which take no part (a
// target fixes them in a typed program) but give extraction their sorts.
class CapturedTarget final : public AppliedFunction {
 public:
  CapturedTarget(FunctionTarget target, std::vector<SortPtr> arg_sorts)
      : target_(std::move(target)), arg_sorts_(std::move(arg_sorts)) {}

  const FunctionTarget& target() const { return target_; }
  const std::vector<SortPtr>& arg_sorts() const { return arg_sorts_; }

  void hash_into(ValueHasher& h) const override { target_.hash_into(h); }
  bool equals(const AppliedFunction& other) const override;

 private:
  FunctionTarget target_;
  std::vector<SortPtr> arg_sorts_;
};

// Applies a function value: its captured arguments, then `args`, go to a
// primitive through the state, or are looked up as a key in the
// function's table (a missing key yields none, or a new default row). No
// argument count is checked: type checking fixed it.
std::optional<Value> apply_function_value(const FunctionContents& fn, ExecutionState& state,
                                          std::span<const Value> args);

// The function value behind a Value, copied out of the registry.
FunctionContents function_value_of(ExecutionState& state, Value v);

class FunctionSort final : public FunctionSortBase {
 public:
  FunctionSort(std::string name, std::vector<SortPtr> inputs, SortPtr output)
      : name_(std::move(name)),
        inputs_(std::move(inputs)),
        output_(std::move(output)),
        partial_arcsorts_(std::make_shared<PartialArcsorts>()) {}

  const std::vector<SortPtr>& inputs() const override { return inputs_; }
  const SortPtr& output() const override { return output_; }

  std::string name() const override { return name_; }
  // The captured sorts seen so far.
  std::vector<SortPtr> inner_sorts() const override;
  void register_backend_type(FrontEndHost& host) const override;
  bool is_eq_sort() const override { return false; }
  bool is_container_sort() const override { return true; }
  // Whether an input sort is or holds e-classes; the output and the
  // captured sorts are not asked, as each captured argument carries its
  // own rebuild flag in the contents.
  bool contains_eq_sort() const override;
  std::string value_head_name(const ContainerValues& containers, Value v) const override;
  void for_each_inner_value(const ContainerValues& containers, Value v, InnerValueVisitor visit) const override;
  std::optional<std::type_index> value_type() const override { return std::type_index(typeid(FunctionContents)); }
  // "unstable-fn", "unstable-app", then the vector and multiset maps this
  // sort completes.
  void register_primitives(FrontEndHost& host) const override;
  TermId reconstruct_termdag_container(const ContainerValues& containers, Value v, TermDag& termdag,
                                       const std::vector<TermId>& elements) const override;
  std::string debug_string() const override;

  // Adds the sorts not yet listed (by name), first seen first.
  void note_partial_arcsorts(const std::vector<SortPtr>& sorts) const;

  // (sort F (UnstableFn (I...) O)), the input list possibly the unit
  // literal (); an unknown sort is UndefinedSort at the output's span.
  static corvane::Result<SortPtr, TypeError> make_sort(TypeInfo& type_info, std::string name,
                                                       const std::vector<Expr>& args);
  // The message of a malformed declaration, which the engine reports as
  // a parse error of the declaring command; none when well formed or when
  // an unknown sort is met first.
  static std::optional<std::string> malformed_declaration(const TypeInfo& type_info, const std::vector<Expr>& args);

 private:
  // Every sort a call of this sort captured, each name once; the list is
  // shared by the sort's "unstable-fn" primitive.
  struct PartialArcsorts {
    std::mutex mutex;
    std::vector<SortPtr> sorts;
  };

  std::string name_;
  std::vector<SortPtr> inputs_;
  SortPtr output_;
  std::shared_ptr<PartialArcsorts> partial_arcsorts_;
};

}  // namespace sarvik
