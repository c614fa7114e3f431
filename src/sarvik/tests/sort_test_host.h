// A front-end host over a real Database with the real sorts: the seven
// base sorts in engine order (base-value ids 0-6), the presorts, a
// union-find table and the id and timestamp counters that container types
// register with. Primitives are registered with the database exactly as
// the engine does it.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "sarvik/core-relations/database.h"
#include "sarvik/core-relations/displaced_table.h"
#include "sarvik/front_end/front_end_host.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sort/base_sort.h"
#include "support/internal_error.h"

namespace sort_test_host {

// Connects front-end sort registration to a real database so that tests can declare sorts and run
// their primitives. Registering a sort passes through the host's own hooks, which put each
// primitive into both the type information and the database. Container sorts also need the
// union-find table and two counters, which are created with the host and handed out as ids. A
// primitive that must fail the run uses a panic function, whose clones all write to a single
// message slot that the host can read afterwards.
class SortTestHost : public sarvik::FrontEndHost {
  struct FailureSlot {
    mutable std::mutex mutex;
    // Empty until a panic runs. Later panics do not replace it and nothing clears it, so a test
    // that needs a fresh slot needs a fresh host.
    std::optional<std::string> message;
  };
  // Records its message unless one is there, stops the run, no value.
  class Panic final : public sarvik::ExternalFunction {
   public:
    Panic(std::string message, std::shared_ptr<FailureSlot> slot) : message_(std::move(message)), slot_(std::move(slot)) {}
    // The clone shares the slot pointer. A copied slot would keep its message where the host could
    // not see it.
    std::unique_ptr<sarvik::ExternalFunction> clone() const override { return std::make_unique<Panic>(message_, slot_); }
    std::optional<sarvik::Value> invoke(sarvik::ExecutionState& state, std::span<const sarvik::Value>) override {
      {
        // Clones may run on several threads, so the test for an earlier message and the write
        // happen under one lock.
        std::lock_guard<std::mutex> lock(slot_->mutex);
        if (!slot_->message) slot_->message = message_;
      }
      state.trigger_early_stop();
      return std::nullopt;
    }

   private:
    std::string message_;
    std::shared_ptr<FailureSlot> slot_;
  };

 public:
  // Without the built-in sorts when `builtins` is false.
  explicit SortTestHost(bool builtins = true) {
    // Returning here also skips the presorts, so declare throws on such a host until they are
    // added.
    if (!builtins) return;
    // The base-value ids follow the order of this list, so the loop must keep it.
    for (const sarvik::SortPtr& sort : sarvik::builtin_base_sorts()) must(add_arcsort(sort, sarvik::Span()));
    must(type_info_.add_presort_map(sarvik::Span()));
    must(type_info_.add_presort_set(sarvik::Span()));
    must(type_info_.add_presort_vec(sarvik::Span()));
    must(type_info_.add_presort_multiset(sarvik::Span()));
  }

  // Declares (sort <name> (<presort> <argument names>...)).
  corvane::Result<corvane::Unit, sarvik::TypeError> declare(const std::string& name, const std::string& presort,
                                                            const std::vector<std::string>& arguments) {
    std::vector<sarvik::Expr> args;
    // Each argument becomes a variable expression. A test that needs a literal argument has to
    // call the presort constructor itself.
    for (const std::string& a : arguments) args.push_back(sarvik::Expr::var(sarvik::Span(), a));
    const sarvik::PresortConstructor* make = type_info_.get_presort(presort);
    // An unknown presort is a mistake in the test and throws, while bad arguments come back as an
    // error the caller can inspect.
    if (make == nullptr) throw corvane::InternalError("no presort " + presort);
    auto made = (*make)(type_info_, name, args);
    // Leaves before the sort is registered, so the name stays free after a failed declaration.
    if (!made.ok()) return corvane::err(std::move(made).error());
    return add_arcsort(made.value(), sarvik::Span());
  }

  sarvik::TypeInfo& type_info() override { return type_info_; }
  sarvik::SymbolGen& symbol_gen() override { return symbol_gen_; }
  corvane::Result<corvane::Unit, sarvik::TypeError> add_arcsort(sarvik::SortPtr sort,
                                                                const sarvik::Span& span) override {
    return sarvik::add_sort_with_hooks(*this, sort, span);
  }
  // Accepts any name, so prefix rules play no part in tests on this host.
  corvane::Result<corvane::Unit, sarvik::TypeError> check_global_prefix(const sarvik::Span&,
                                                                        const std::string&) override {
    return corvane::Unit{};
  }
  corvane::Result<corvane::Unit, sarvik::TypeError> check_non_global_prefix(const sarvik::Span&,
                                                                            const sarvik::ResolvedVar&) override {
    return corvane::Unit{};
  }
  bool constructor_unions_as_sets() const override { return false; }
  void add_primitive(std::shared_ptr<const sarvik::Primitive> primitive,
                     std::optional<std::shared_ptr<const sarvik::PrimitiveValidator>> validator) override {
    // Database and type information are passed together because an entry the type checker can find
    // must also be callable in the database.
    sarvik::add_primitive_to_backend(db_, type_info_, std::move(primitive), std::move(validator));
  }
  sarvik::Database* backend_database() override { return &db_; }
  std::optional<sarvik::ContainerBackendIds> container_backend_ids() const override {
    return sarvik::ContainerBackendIds{ids_, clock_, uf_};
  }

  std::optional<sarvik::ExternalFunctionId> new_panic(const std::string& message) override {
    // Each call registers another function, but all of them hold the same slot.
    return db_.add_external_function(std::make_unique<Panic>(message, failure_));
  }
  // The first failure message a panic recorded.
  std::optional<std::string> failure() const {
    std::lock_guard<std::mutex> lock(failure_->mutex);
    return failure_->message;
  }

  sarvik::Database& db() { return db_; }
  sarvik::SortPtr sort(const std::string& name) const {
    sarvik::SortPtr found = type_info_.get_sort_by_name(name);
    // Throws instead of returning null so that callers can dereference at once. To check that a
    // sort is absent, ask type_info() directly.
    if (!found) throw corvane::InternalError("the sort test host has no sort " + name);
    return found;
  }

  static void must(const corvane::Result<corvane::Unit, sarvik::TypeError>& result) {
    if (!result.ok()) throw corvane::InternalError("the sort test host's set-up failed: " + result.error().to_string());
  }

 private:
  // Must stay ahead of uf_, ids_ and clock_, whose initializers call it; members are initialized
  // in the order of their declaration.
  sarvik::Database db_;
  sarvik::TableId uf_ = db_.add_table(std::make_unique<sarvik::DisplacedTable>(), "$uf", {}, {});
  sarvik::CounterId ids_ = db_.add_counter();
  sarvik::CounterId clock_ = db_.add_counter();
  sarvik::TypeInfo type_info_;
  sarvik::SymbolGen symbol_gen_;
  // Exists before the constructor body registers any sort, so a primitive may ask for a panic
  // during its own registration.
  std::shared_ptr<FailureSlot> failure_ = std::make_shared<FailureSlot>();
};

}  // namespace sort_test_host
