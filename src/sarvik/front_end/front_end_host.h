// FrontEndHost: what checking needs of the e-graph that runs it: the
// registry, the generator of fresh names, adding a sort with its backend
// hooks, the two prefix checks of variable names (strict mode and the
// once-only warning sit behind them) and how unions of a constructor call
// lower, adding a primitive, and the backend the sorts register their
// value and container types with. The driver's e-graph implements it;
// front-end tests use a host without a backend.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sarvik/core-relations/ids.h"
#include "sarvik/front_end/primitive.h"
#include "sarvik/front_end/resolved.h"
#include "sarvik/front_end/type_error.h"
#include "sarvik/front_end/type_info.h"
#include "sarvik/sarvik-ast/span.h"
#include "sarvik/sarvik-ast/symbol_gen.h"
#include "sarvik/sort.h"
#include "support/result.h"

namespace sarvik {

class Database;

// The backend ids a container type is registered with: the counter that
// numbers e-classes and containers, the timestamp counter and the
// union-find table (container merges stage their unions there).
struct ContainerBackendIds {
  CounterId id_counter;
  CounterId timestamp_counter;
  TableId union_find;
};

class FrontEndHost {
 public:
  virtual ~FrontEndHost() = default;

  virtual TypeInfo& type_info() = 0;
  virtual SymbolGen& symbol_gen() = 0;

  // The sort's backend hook, then TypeInfo::add_sort, then (when the name
  // was new) the sort's primitives.
  virtual corvane::Result<corvane::Unit, TypeError> add_arcsort(SortPtr sort, const Span& span) = 0;
  // A global's name must start with "$".
  virtual corvane::Result<corvane::Unit, TypeError> check_global_prefix(const Span& span,
                                                                        const std::string& name) = 0;
  // A variable that is not a global must not start with "$".
  virtual corvane::Result<corvane::Unit, TypeError> check_non_global_prefix(const Span& span,
                                                                            const ResolvedVar& var) = 0;
  // Whether (union x (C y)) with C a constructor lowers to a set of C.
  virtual bool constructor_unions_as_sets() const = 0;

  // Registers the primitive's backend copy, then appends its entry under
  // its name (after any registered before it; duplicates are kept).
  virtual void add_primitive(std::shared_ptr<const Primitive> primitive,
                             std::optional<std::shared_ptr<const PrimitiveValidator>> validator) = 0;
  // The backend's database, or null for a host without one.
  virtual Database* backend_database() = 0;
  // None for a host without a backend.
  virtual std::optional<ContainerBackendIds> container_backend_ids() const = 0;
  // The external function that fails the current run with `message`: it
  // records the message unless one is recorded already (the first wins),
  // stops the run and yields no value. None for a host without a backend;
  // a primitive then stops with the message as an internal error.
  virtual std::optional<ExternalFunctionId> new_panic(const std::string&) { return std::nullopt; }
};

// The add_arcsort steps that need no backend: the two hooks around the
// registry's insert.
corvane::Result<corvane::Unit, TypeError> add_sort_with_hooks(FrontEndHost& host, const SortPtr& sort,
                                                              const Span& span);

// The add_primitive steps over a backend: the backend copy into `db`,
// whose id the entry in `type_info` carries.
void add_primitive_to_backend(Database& db, TypeInfo& type_info, std::shared_ptr<const Primitive> primitive,
                              std::optional<std::shared_ptr<const PrimitiveValidator>> validator);

// The rule of the two prefix checks. A violation is an error in strict
// mode; otherwise the first violation of either kind returns the warning
// to log (target "sarvik") and every later one passes silently.
class PrefixRule {
 public:
  explicit PrefixRule(bool strict = false) : strict_(strict) {}

  bool strict() const { return strict_; }
  void set_strict(bool strict) { strict_ = strict; }

  // Success holds the warning to log, if any.
  corvane::Result<std::optional<std::string>, TypeError> check_global(const Span& span, const std::string& name);
  corvane::Result<std::optional<std::string>, TypeError> check_non_global(const Span& span, const ResolvedVar& var);

 private:
  corvane::Result<std::optional<std::string>, TypeError> violation(TypeError::Kind kind, const Span& span,
                                                                   const std::string& name);
  bool strict_;
  bool warned_ = false;
};

}  // namespace sarvik
