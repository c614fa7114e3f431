// The host the front end's tests and benchmark check against: no backend,
// stand-in sorts "Unit", "String", "bool", "i64", "f64" (each with its
// value type) plus EqSort, the five presorts with their reserved names,
// the primitives "+" on i64 and then on f64, "<" on i64 giving Unit and
// "value-eq", a strict switch and a record of the warnings.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

#include "sarvik/front_end/desugar.h"
#include "sarvik/front_end/front_end_host.h"
#include "sarvik/front_end/type_constraint.h"
#include "sarvik/sarvik-ast/parser.h"
#include "support/internal_error.h"

namespace front_end_test_host {

// A sort that is nothing but the name and the optional value type it was given.
class StandInSort : public sarvik::Sort {
 public:
  StandInSort(std::string name, std::optional<std::type_index> value_type)
      : name_(std::move(name)), value_type_(value_type) {}
  std::string name() const override { return name_; }
  bool is_eq_sort() const override { return false; }
  std::optional<std::type_index> value_type() const override { return value_type_; }

 private:
  std::string name_;
  std::optional<std::type_index> value_type_;
};

// A sort a presort made; the kind tells the presorts apart.
class ContainerSort : public sarvik::Sort {
 public:
  // Keeps the presort's name beside the sort's own, so a test can ask which presort built it. The
  // value type is left to the base class.
  ContainerSort(std::string name, std::string presort) : name_(std::move(name)), presort_(std::move(presort)) {}
  std::string name() const override { return name_; }
  bool is_eq_sort() const override { return false; }
  const std::string& presort() const { return presort_; }

 private:
  std::string name_;
  std::string presort_;
};
// Adds no state; its separate type lets a cast tell a vector sort from the other containers. The
// host's presort factory builds it when the kind is "Vec".
class VecSort final : public ContainerSort {
 public:
  using ContainerSort::ContainerSort;
};

// A primitive with one fixed signature, listing the input sorts first and the output sort last:
// i64, i64, Unit describes "<" with two inputs and a Unit result.
class SignaturePrimitive final : public sarvik::Primitive {
 public:
  SignaturePrimitive(std::string name, std::vector<sarvik::SortPtr> signature)
      : name_(std::move(name)), signature_(std::move(signature)) {}
  std::string name() const override { return name_; }
  // Builds a new constraint on each call because the span belongs to the use being checked, while
  // the name and signature stay with the primitive.
  std::unique_ptr<sarvik::TypeConstraint> get_type_constraints(const sarvik::Span& span) const override {
    return sarvik::SimpleTypeConstraint(name_, signature_, span).into_box();
  }
  // The host serves type checking only, so reaching this call means a test went past the front
  // end, and it throws rather than return a made-up value.
  std::optional<sarvik::Value> apply(sarvik::ExecutionState&, std::span<const sarvik::Value>) const override {
    throw corvane::InternalError("the front end's test host runs no primitive");
  }

 private:
  std::string name_;
  std::vector<sarvik::SortPtr> signature_;
};

class ValueEq final : public sarvik::Primitive {
 public:
  explicit ValueEq(sarvik::SortPtr unit) : unit_(std::move(unit)) {}
  std::string name() const override { return "value-eq"; }
  std::unique_ptr<sarvik::TypeConstraint> get_type_constraints(const sarvik::Span& span) const override {
    // The length of three counts both inputs and the output. The output is pinned to the unit
    // sort, and the inputs may have any sort as long as they agree.
    return sarvik::SameSortTypeConstraint("value-eq", span).with_exact_length(3).with_output_sort(unit_).into_box();
  }
  std::optional<sarvik::Value> apply(sarvik::ExecutionState&, std::span<const sarvik::Value>) const override {
    throw corvane::InternalError("the front end's test host runs no primitive");
  }

 private:
  sarvik::SortPtr unit_;
};

class TestHost : public sarvik::FrontEndHost {
 public:
  // Members are initialised before this body runs, so the type info and the id counter are ready
  // for the registrations below. The base sorts go in first because the later lookups of "i64",
  // "f64" and "Unit" throw when a sort is missing.
  TestHost() {
    using I = std::type_index;
    const std::pair<const char*, I> base[] = {{"Unit", I(typeid(sarvik::UnitLiteral))},
                                              {"String", I(typeid(std::string))},
                                              {"bool", I(typeid(bool))},
                                              {"i64", I(typeid(std::int64_t))},
                                              {"f64", I(typeid(double))}};
    for (const auto& [name, type] : base) must(add_arcsort(std::make_shared<StandInSort>(name, type), sarvik::Span()));
    must(type_info_.add_presort("Map", presort("Map"), sarvik::map_reserved_primitives, sarvik::Span()));
    must(type_info_.add_presort("Set", presort("Set"), sarvik::set_reserved_primitives, sarvik::Span()));
    must(type_info_.add_presort("Vec", presort("Vec"), sarvik::vec_reserved_primitives, sarvik::Span()));
    must(type_info_.add_presort("UnstableFn", presort("UnstableFn"), sarvik::fn_reserved_primitives, sarvik::Span()));
    must(type_info_.add_presort("MultiSet", presort("MultiSet"), sarvik::multiset_reserved_primitives,
                                sarvik::Span()));
    sarvik::SortPtr i64 = sort("i64");
    sarvik::SortPtr f64 = sort("f64");
    // The order of the two "+" entries matters: primitive() finds them by index, and the inference
    // tests expect failed alternatives to be listed with i64 before f64.
    add_primitive(std::make_shared<SignaturePrimitive>("+", std::vector{i64, i64, i64}));
    add_primitive(std::make_shared<SignaturePrimitive>("+", std::vector{f64, f64, f64}));
    add_primitive(std::make_shared<SignaturePrimitive>("<", std::vector{i64, i64, sort("Unit")}));
    add_primitive(std::make_shared<ValueEq>(sort("Unit")));
  }

  sarvik::TypeInfo& type_info() override { return type_info_; }
  sarvik::SymbolGen& symbol_gen() override { return symbol_gen_; }
  corvane::Result<corvane::Unit, sarvik::TypeError> add_arcsort(sarvik::SortPtr sort,
                                                                const sarvik::Span& span) override {
    // Passes this host along, so whatever the shared routine registers lands in the same type info
    // the tests read.
    return sarvik::add_sort_with_hooks(*this, sort, span);
  }
  corvane::Result<corvane::Unit, sarvik::TypeError> check_global_prefix(const sarvik::Span& span,
                                                                        const std::string& name) override {
    // The rule's answer may be an error, a warning text or nothing; record() keeps the warning and
    // reduces the rest to success or error.
    return record(prefix_rule_.check_global(span, name));
  }
  corvane::Result<corvane::Unit, sarvik::TypeError> check_non_global_prefix(const sarvik::Span& span,
                                                                            const sarvik::ResolvedVar& var) override {
    return record(prefix_rule_.check_non_global(span, var));
  }
  bool constructor_unions_as_sets() const override { return constructor_unions_as_sets_; }
  void add_primitive(std::shared_ptr<const sarvik::Primitive> primitive,
                     std::optional<std::shared_ptr<const sarvik::PrimitiveValidator>> validator) override {
    // The counter rises with every registration, so two primitives of one name still get different
    // ids.
    type_info_.add_primitive({std::move(primitive), std::move(validator), sarvik::ExternalFunctionId(next_id_++)});
  }
  sarvik::Database* backend_database() override { return nullptr; }
  std::optional<sarvik::ContainerBackendIds> container_backend_ids() const override { return std::nullopt; }

  void set_strict(bool strict) { prefix_rule_.set_strict(strict); }
  void set_constructor_unions_as_sets(bool on) { constructor_unions_as_sets_ = on; }
  const std::vector<std::string>& warnings() const { return warnings_; }

  // Throws on an unknown name, so a misspelt sort in a test fails at the lookup and callers never
  // receive a null pointer.
  sarvik::SortPtr sort(const std::string& name) const {
    sarvik::SortPtr found = type_info_.get_sort_by_name(name);
    if (!found) throw corvane::InternalError("the test host has no sort " + name);
    return found;
  }
  // The index-th primitive registered under `name`: "+" 0 on i64, 1 on f64.
  const sarvik::PrimitiveEntry& primitive(const std::string& name, std::size_t index = 0) const {
    // Both an unknown name and an index past the last entry throw. The returned reference points
    // to the registry's own entry, so it must not outlive the host.
    const auto* entries = type_info_.get_prims(name);
    if (entries == nullptr || index >= entries->size()) throw corvane::InternalError("the test host has no " + name);
    return (*entries)[index];
  }
  // Shorthand for registering without a validator; the override above does the work.
  void add_primitive(std::shared_ptr<const sarvik::Primitive> primitive) { add_primitive(std::move(primitive), std::nullopt); }

 private:
  // Turns a failed set-up step into an exception, so no test runs against a half-built host.
  static void must(const corvane::Result<corvane::Unit, sarvik::TypeError>& result) {
    if (!result.ok()) throw corvane::InternalError("the test host's set-up failed: " + result.error().to_string());
  }
  static sarvik::PresortConstructor presort(std::string kind) {
    // The lambda holds its own copy of the kind because the type info keeps calling it after this
    // function has returned. The argument expressions are ignored, so a container sort is made
    // whatever elements it is declared with.
    return [kind](sarvik::TypeInfo&, std::string name,
                  const std::vector<sarvik::Expr>&) -> corvane::Result<sarvik::SortPtr, sarvik::TypeError> {
      if (kind == "Vec") return sarvik::SortPtr(std::make_shared<VecSort>(std::move(name), kind));
      return sarvik::SortPtr(std::make_shared<ContainerSort>(std::move(name), kind));
    };
  }
  corvane::Result<corvane::Unit, sarvik::TypeError> record(
      corvane::Result<std::optional<std::string>, sarvik::TypeError> checked) {
    // An error goes back to the caller and leaves the warnings untouched. A text inside a
    // successful result is appended to the warnings, and the call still succeeds; an empty
    // optional records nothing.
    if (!checked.ok()) return corvane::err(std::move(checked).error());
    if (checked.value()) warnings_.push_back(*checked.value());
    return corvane::Unit{};
  }

  sarvik::TypeInfo type_info_;
  sarvik::SymbolGen symbol_gen_;
  sarvik::PrefixRule prefix_rule_;
  bool constructor_unions_as_sets_ = true;
  std::vector<std::string> warnings_;
  std::uint32_t next_id_ = 0;
};

// The rule one rule command desugars to, names drawn from the host.
inline sarvik::DesugaredCommand::Rule desugared_rule(TestHost& host, std::string_view text) {
  sarvik::Parser parser;
  // Expects text that parses to at least one command; only the first is used.
  auto commands = sarvik::parse_program(parser, std::nullopt, text).value();
  auto desugared = sarvik::desugar_command(commands.front(), host.symbol_gen(), false).value();
  // Only the first desugared command is taken, and std::get throws if it is not a rule. The rule
  // is returned by value because the list it sits in ends with this function.
  return std::get<sarvik::DesugaredCommand::Rule>(desugared.front().node());
}

}  // namespace front_end_test_host
